// SPDX-License-Identifier: GPL-3.0-or-later
#include "duplicates_screen_model.h"

#include <algorithm>

#include "app/app_context.h"
#include "app/components/tasks/session_link.h"
#include "app/components/text/encoded_path.h"
#include "app/components/text/row_key.h"
#include "core/scan/scan_extras.h"
#include "support/byte_math.h"
#include "support/log.h"
#include "support/off_main.h"

namespace quillmoor {

// Feeds the duplicates screen from the DuplicatesModel and takes the ticked copies through the
// checks before the Trash. Signals of the model and of pick_ lead to refresh, which works out the
// shown values and tells the screen only of those that differ from the last ones told. Actions go
// the other way: row keys become path bytes again and the model is changed. For a move, prepare
// starts runPrepare, which reads the copies again and hands those that pass to pick_ with a last
// check of the kept ones. The stores must be attached before a search or a move can start.
DuplicatesScreenModel::DuplicatesScreenModel(QObject* parent) : QObject(parent) {
    connect(&pick_, &PickFlow::busyChanged, this, &DuplicatesScreenModel::scheduleRefresh);
    connect(&pick_, &PickFlow::confirmChanged, this, &DuplicatesScreenModel::scheduleRefresh);
}

DuplicatesScreenModel::~DuplicatesScreenModel() = default;

void DuplicatesScreenModel::classBegin() {
    attachStores();
}

void DuplicatesScreenModel::attachStores() {
    // Both classBegin and setSession call this, so whichever runs first attaches the stores and
    // the later call does nothing.
    if (model_) return;  // set by a test (setStores)
    AppContext& context = AppContext::ofViewModel(this);
    pick_.setSound(context.trashSound());
    pick_.setClock(context.steadyClock());
    if (!files_) files_ = context.fileManager();
    setStores(context.store<DuplicatesModel>(), context.recentlyMoved());
}

void DuplicatesScreenModel::setStores(DuplicatesModel* model, RecentlyMoved* moved) {
    if (!model || !moved) return;
    // Cuts this object's connections to the earlier model; otherwise that model would go on
    // driving refresh, and setting the same one twice would run each handler twice.
    if (model_) disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    moved_ = moved;
    // Copies moved or put back from any screen leave the sets or come back.
    connect(moved_, &RecentlyMoved::applied, model_, &DuplicatesModel::follow, Qt::UniqueConnection);
    // For stores that come after the session; setSession follows it when the session comes later.
    if (session_) moved_->follow(session_);
    // These three signals can change which copies are chosen, so they also mark the total as out
    // of date. Progress and the search time can't, and only ask for a refresh.
    const auto ticks = [this] {
        ticksChanged_ = true;
        scheduleRefresh();
    };
    connect(model_, &DuplicatesModel::stateChanged, this, ticks);
    connect(model_, &DuplicatesModel::groupsChanged, this, ticks);
    connect(model_, &DuplicatesModel::selectionChanged, this, ticks);
    connect(model_, &DuplicatesModel::progressChanged, this, &DuplicatesScreenModel::scheduleRefresh);
    connect(model_, &DuplicatesModel::searchedChanged, this, &DuplicatesScreenModel::scheduleRefresh);
    // The model may already hold a result from an earlier visit, for which no signal will come, so
    // the total is counted now.
    ticksChanged_ = true;
    refresh();
}

void DuplicatesScreenModel::setSession(QObject* object) {
    if (!takeSession(object, session_, sessionConnections_)) return;
    // Has to come before moved_ is used below, as setStores is what sets it.
    attachStores();
    if (session_) moved_->follow(session_);
    pick_.setSession(session_);
    emit sessionChanged();
    refresh();
}

std::string DuplicatesScreenModel::homePath() const {
    return session_ ? session_->home() : std::string();
}

// ---- what the screen shows

QString DuplicatesScreenModel::view() const {
    if (!model_) return QStringLiteral("intro");
    switch (model_->phase()) {
        case DuplicatesModel::Phase::idle:
            return QStringLiteral("intro");
        case DuplicatesModel::Phase::searching:
            return QStringLiteral("searching");
        case DuplicatesModel::Phase::found:
            break;
    }
    return model_->groups().empty() ? QStringLiteral("none") : QStringLiteral("results");
}

bool DuplicatesScreenModel::indeterminate() const {
    return !model_ || model_->progress().comparing == 0;
}

double DuplicatesScreenModel::fraction() const {
    // No total yet gives 0, which also avoids dividing by zero. Otherwise 30 compared of 120 gives
    // 0.25.
    if (!model_ || model_->progress().comparing <= 0) return 0;
    const auto& p = model_->progress();
    return std::clamp(double(p.compared) / double(p.comparing), 0.0, 1.0);
}

QString DuplicatesScreenModel::progressLine() const {
    return DuplicatesRules::progressText(model_ ? model_->progress() : Duplicates::Progress{});
}

QString DuplicatesScreenModel::summaryTitle() const {
    return DuplicatesRules::summaryTitle(model_ ? model_->groups().size() : 0);
}

QString DuplicatesScreenModel::summaryAmount() const {
    std::int64_t total = 0;
    if (model_)
        for (const auto& group : model_->groups()) total = bytes::addCount(total, group.reclaimable());
    return DuplicatesRules::summaryAmount(total);
}

QString DuplicatesScreenModel::leftOutText() const {
    // The model's list is that of the latest finished search, so it is held back while another
    // search runs or after one was cancelled.
    if (!model_ || model_->phase() != DuplicatesModel::Phase::found) return {};
    return DuplicatesRules::leftOutText(model_->leftOut(), homePath());
}

QString DuplicatesScreenModel::searchedText() const {
    return DuplicatesRules::searchedText(model_ ? model_->searchedAt() : std::nullopt, QDateTime::currentDateTime());
}

KeyedListModel* DuplicatesScreenModel::sets() const {
    return model_ ? model_->sets() : nullptr;
}

bool DuplicatesScreenModel::allOpen() const {
    // With up to 3 sets every card shows its copies.
    return model_ && model_->groups().size() < 4;
}

bool DuplicatesScreenModel::isExpanded(const QString& setKey) const {
    // expanded_ is left as it is while all cards are open, so the earlier choices show again if
    // copies put back bring the sets to 4 or more.
    return allOpen() || expanded_.contains(setKey.toStdString());
}

void DuplicatesScreenModel::toggleExpanded(const QString& setKey) {
    if (allOpen()) return;
    const std::string id = setKey.toStdString();
    if (!expanded_.erase(id)) expanded_.insert(id);
    ++expandedRevision_;
    emit expandedChanged();
}

bool DuplicatesScreenModel::isSelected(const QString& copyKey) const {
    return model_ && model_->selected().contains(rowPath(copyKey));
}

QVariantList DuplicatesScreenModel::copiesOf(const QString& setKey) const {
    return model_ ? model_->copies(setKey.toStdString()) : QVariantList{};
}

QVariantMap DuplicatesScreenModel::cardTextsOf(const QString& setKey) const {
    return model_ ? model_->cardTexts(setKey.toStdString()) : QVariantMap{};
}

void DuplicatesScreenModel::toggle(const QString& setKey, const QString& copyKey) {
    if (!model_ || busy()) return;
    // The set may have left the screen since the row was made; group then gives nullptr and the
    // tick is ignored.
    if (const auto* group = model_->group(setKey.toStdString())) model_->toggle(rowPath(copyKey), *group);
    applyPendingRefresh();
}

void DuplicatesScreenModel::keep(const QString& setKey, const QString& copyKey) {
    if (!model_ || busy()) return;
    const auto* group = model_->group(setKey.toStdString());
    if (!group) return;
    const DuplicateGroup held = *group;  // the model's list is rebuilt by the call
    model_->keepCopy(rowPath(copyKey), held);
    applyPendingRefresh();
}

void DuplicatesScreenModel::look(const QString& copyKey) {
    const std::string path = rowPath(copyKey);
    const QString encoded = encodedPath(path);
    if (encoded == previewPath_) return;
    previewPath_ = encoded;
    emit previewChanged();
}

void DuplicatesScreenModel::closePreview() {
    if (previewPath_.isEmpty()) return;
    previewPath_.clear();
    emit previewChanged();
}

void DuplicatesScreenModel::reveal(const QString& copyKey) {
    if (!files_) return;
    revealNotice_.reveal(files_.data(), rowPath(copyKey));
}

// Takes the place of a scheduled pass, so that one is cancelled. The total is counted before
// anything is told, because the footer, the move text and canMove read it from chosen_.
void DuplicatesScreenModel::refresh() {
    refreshCall_.cancel();
    if (ticksChanged_) {
        ticksChanged_ = false;
        chosen_ = model_ ? DuplicatesRules::chosenTotal(model_->groups(), model_->selected())
                         : DuplicatesRules::ChosenTotal{};
        // Part of what toldSelection_ compares. Unticking one copy and ticking another of the same
        // size leaves every text as it was, and only this number makes selectionChanged go out.
        ++selectionRevision_;
    }
    const auto tell = [this](QVariantList& told, QVariantList now, void (DuplicatesScreenModel::*notify)()) {
        if (told == now) return;
        // Stored before the signal, so a refresh started by one of its handlers compares with the
        // new values and doesn't tell them again.
        told = std::move(now);
        emit(this->*notify)();
    };
    tell(toldView_, {view()}, &DuplicatesScreenModel::viewChanged);
    tell(toldProgress_, {indeterminate(), fraction(), progressLine()}, &DuplicatesScreenModel::progressChanged);
    tell(toldSets_, {summaryTitle(), summaryAmount(), allOpen()}, &DuplicatesScreenModel::setsChanged);
    tell(toldSearched_, {searchedText(), leftOutText()}, &DuplicatesScreenModel::searchedChanged);
    tell(toldSelection_, {selectionRevision_, footerText(), moveText(), canMove(), canSearch(), busy()},
         &DuplicatesScreenModel::selectionChanged);
}

QString DuplicatesScreenModel::footerText() const {
    return DuplicatesRules::footerText(chosen_);
}

QString DuplicatesScreenModel::moveText() const {
    return DuplicatesRules::moveText(chosen_.count);
}

bool DuplicatesScreenModel::canMove() const {
    return chosen_.count > 0 && !busy() && !confirming();
}

bool DuplicatesScreenModel::canSearch() const {
    // A search started during a check would let the old result's sheet open over the new search.
    return session_ && model_ && !busy() && !confirming();
}

// ---- search

void DuplicatesScreenModel::search() {
    if (!canSearch()) return;
    pick_.clearNotice();
    // The opened ids belong to the sets of the old result, so they go before the new search
    // begins.
    expanded_.clear();
    ++expandedRevision_;
    emit expandedChanged();
    model_->search(homePath(), session_->excludedFolders());
    pick_.refresh();
    applyPendingRefresh();
}

void DuplicatesScreenModel::cancelSearch() {
    if (model_) model_->cancel();
}

// ---- the trash flow

void DuplicatesScreenModel::prepare() {
    // The chosen copies as they are now, not as the last pass counted them: a result that came in
    // this turn has not been counted yet.
    applyPendingRefresh();
    // canMove doesn't look at the session, which the check needs, so it is tested here as well.
    if (!canMove() || !session_) return;
    setChecking(true);
    // The search number is taken before the first wait; runPrepare compares it afterwards to
    // notice a newer search.
    runPrepare(model_->generation());
}

QCoro::Task<> DuplicatesScreenModel::runPrepare(std::int64_t generation) {
    const QPointer guard(this);
    QPointer<QuillmoorSession> session = session_;
    QPointer<DuplicatesModel> model = model_;
    struct Entry {
        DuplicateFile kept;
        std::vector<DuplicateFile> copies;
    };
    // Copied by value before the first wait: the pointers from chosen lead into the model's
    // groups, which a move, another kept copy or a new search can change while this is suspended.
    std::vector<Entry> entries;
    for (const auto& set : DuplicatesRules::chosen(model->groups(), model->selected())) {
        const auto& files = set.group->files;
        const auto kept =
            std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.path == set.group->keep; });
        // Without its kept copy among the shown files a set has nothing to check the others
        // against, so none of its copies goes on.
        if (kept == files.end()) continue;
        Entry entry{*kept, {}};
        for (const auto* copy : set.copies) entry.copies.push_back(*copy);
        entries.push_back(std::move(entry));
    }

    DuplicatesRules::ConfirmBatch batch;
    std::map<std::string, std::string> failures;
    for (auto& entry : entries) {
        std::vector<FindingItem> picks;
        std::map<std::string, DuplicateFile> copies;
        for (const auto& copy : entry.copies) {
            picks.push_back(copy.pick());
            copies.emplace(copy.path, copy);
        }
        // One trip off the GUI thread per set: the kept copy, then each copy, then the gate.
        QuillmoorSession::PickPrecheck precheck =
            [kept = entry.kept, copies = std::move(copies),
             keptUnchanged = std::optional<bool>()](const FindingItem& item) mutable -> std::optional<std::string> {
            // Read at the first pick and remembered for the set: with 5 copies the kept one is
            // read once, and if it changed all 5 are refused without being read here.
            if (!keptUnchanged) keptUnchanged = kept.isUnchanged();
            if (!*keptUnchanged) return DuplicatesRules::keptChangedSinceSearch;
            const auto it = copies.find(item.path);
            if (it == copies.end() || !it->second.isUnchanged()) return DuplicatesRules::copyChangedSinceSearch;
            return std::nullopt;
        };
        // If the session is gone, the sets not yet checked never enter the batch.
        if (!session) break;
        auto checking = session->checkPicks(picks, std::move(precheck));
        const auto answers = co_await checking;
        // The screen went: its sheet is never opened, and nothing else here is needed.
        if (!guard) co_return;
        // Answers belong to picks by index: a text is a refusal, an empty answer lets the pick
        // through. A pick without an answer goes into neither list.
        for (std::size_t i = 0; i < picks.size() && i < answers.size(); ++i) {
            if (answers[i]) {
                failures[picks[i].path] = *answers[i];
            } else {
                // Has to come before the pick is moved from, as its path is the key.
                batch.keeps[picks[i].path] = entry.kept;
                batch.items.push_back(std::move(picks[i]));
            }
        }
    }
    setChecking(false);
    // Refusals are noted before the search number is compared, so they are reported even when the
    // batch itself is dropped.
    if (!failures.empty()) {
        qCInfo(logApp) << "duplicates: refused before the confirmation:" << failures.size();
        pick_.noteRefusals(failures, false);
        pick_.refresh();
    }
    // A search begun meanwhile replaced the sets this batch was made from.
    if (!model || model->generation() != generation || model->phase() != DuplicatesModel::Phase::found) co_return;
    if (batch.items.empty()) co_return;
    // Right before the move, each kept copy is read again: a copy whose kept one changed stays.
    std::vector<DuplicateFile> keeps;
    // Copies of one set share their kept copy, so 4 picks from one set put a single file in
    // `keeps`, and it is read once.
    std::set<std::string> seen;
    for (const auto& [path, kept] : batch.keeps)
        if (seen.insert(kept.path).second) keeps.push_back(kept);
    // Holds its own copies of the data and nothing of this object or the batch, so it can run
    // after this coroutine has ended. One changed kept copy refuses every item that relies on it:
    // if K changed and B and C were its picks, both stay.
    PickFlow::Refusal refuse = [keeps = std::move(keeps), byItem = batch.keeps] {
        std::set<std::string> changed;
        for (const auto& kept : keeps)
            if (!kept.isUnchanged()) changed.insert(kept.path);
        std::map<std::string, std::string> refused;
        for (const auto& [path, kept] : byItem)
            if (changed.contains(kept.path)) refused.emplace(path, DuplicatesRules::keptChanged);
        return refused;
    };
    std::vector<PickFlow::Pick> picks;
    picks.reserve(batch.items.size());
    for (auto& item : batch.items) {
        // The row is filled first, because the next line moves the item away.
        TrashConfirmItem row{item.path, item.bytes, false, fileKindOf(item.name), false, false};
        picks.push_back({std::move(item), std::move(row)});
    }
    pick_.request(std::move(picks), std::move(refuse));
}

void DuplicatesScreenModel::setChecking(bool checking) {
    if (checking_ == checking) return;
    checking_ = checking;
    scheduleRefresh();
    applyPendingRefresh();
}

}  // namespace quillmoor
