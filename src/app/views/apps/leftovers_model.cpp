// SPDX-License-Identifier: GPL-3.0-or-later
#include "leftovers_model.h"

#include <QQmlEngine>
#include <algorithm>

#include "app/app_context.h"
#include "app/components/lists/list_cursor.h"
#include "app/components/tasks/guarded_task.h"
#include "app/components/text/formatters.h"
#include "leftover_rows.h"
#include "support/byte_math.h"
#include "support/log.h"

namespace quillmoor {

using namespace LeftoverRules;

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

bool matchesQuery(const LeftoverGroup& group, const QString& query) {
    if (query.isEmpty()) return true;
    return qs(group.displayName.value_or(group.id)).contains(query, Qt::CaseInsensitive);
}

}  // namespace

LeftoversModel::LeftoversModel(QObject* parent)
    : QObject(parent), groups_(std::make_shared<const std::vector<LeftoverGroup>>()) {
    connect(&progress_, &ActionProgress::changed, this, &LeftoversModel::stripChanged);
}

LeftoversModel::~LeftoversModel() = default;

void LeftoversModel::classBegin() {
    if (files_) return;
    if (auto* engine = qmlEngine(this))
        if (auto* context = AppContext::of(engine)) files_ = context->fileManager();
}

void LeftoversModel::setSession(QObject* object) {
    auto* session = qobject_cast<QuillmoorSession*>(object);
    if (session == session_) return;
    if (session_) disconnect(session_, nullptr, this, nullptr);
    session_ = session;
    if (session_) {
        for (auto signal :
             {&QuillmoorSession::findingsChanged, &QuillmoorSession::appInventoryChanged,
              &QuillmoorSession::appInventoryReadyChanged, &QuillmoorSession::trashedAppsChanged,
              &QuillmoorSession::inventoryScanStartedChanged, &QuillmoorSession::inventoryIsCurrentChanged,
              &QuillmoorSession::checkingAppsChanged, &QuillmoorSession::summaryChanged,
              &QuillmoorSession::lastLeftoversBatchChanged, &QuillmoorSession::lastBatchChanged,
              &QuillmoorSession::lastBatchTrashedBytesChanged, &QuillmoorSession::cleanProgressChanged})
            connect(session_, signal, this, &LeftoversModel::scheduleRefresh);
        connect(session_, &QuillmoorSession::phaseChanged, this, &LeftoversModel::scheduleRefresh);
    }
    emit sessionChanged();
    scheduleRefresh();
}

QObject* LeftoversModel::shellObject() const {
    return shell_;
}

void LeftoversModel::setShell(QObject* object) {
    auto* shell = qobject_cast<LeftoverFocusSource*>(object);
    if (shell == shell_) return;
    if (shell_) disconnect(shell_, nullptr, this, nullptr);
    shell_ = shell;
    const auto take = [this] {
        if (!shell_) return;
        const auto& focus = shell_->leftoverFocus();
        focus_ = focus ? std::optional(Focus{focus->id.toStdString(), focus->asked}) : std::nullopt;
        scheduleRefresh();
    };
    if (shell_) connect(shell_, &LeftoverFocusSource::leftoverFocusChanged, this, take);
    take();
    emit sessionChanged();
}

void LeftoversModel::setQuery(const QString& query) {
    if (query == query_) return;
    query_ = query;
    emit sessionChanged();
    scheduleRefresh();
}

void LeftoversModel::setFocusRequest(std::optional<Focus> focus) {
    focus_ = std::move(focus);
    scheduleRefresh();
}

void LeftoversModel::clearFocusRequest() {
    focus_.reset();
    if (shell_) shell_->clearLeftoverFocus();
}

// ---- derived state

void LeftoversModel::scheduleRefresh() {
    refreshCall_.schedule();
}

void LeftoversModel::refreshIfPending() {
    refreshCall_.flush();
}

void LeftoversModel::settle() {
    refreshIfPending();
}

void LeftoversModel::refresh() {
    refreshCall_.cancel();
    all_ = session_ ? session_->leftovers() : std::nullopt;
    std::vector<LeftoverGroup> shown;
    if (all_)
        for (const auto& group : *all_)
            if (matchesQuery(group, query_)) shown.push_back(group);
    // Unchanged groups keep their snapshot, so the rows know them unchanged without comparing.
    if (shown != *groups_) groups_ = std::make_shared<const std::vector<LeftoverGroup>>(std::move(shown));
    folding_ = fold(*groups_, smallExpanded_);

    const std::optional<Date> started = session_ ? session_->inventoryScanStarted() : std::nullopt;
    if (seenInventoryStart_ != std::optional(started)) {
        seenInventoryStart_ = started;
        dropFocusIfNothingLeft();
    }
    applyFocusRequest();
    rebuildRows();
    rebuildStrip();
    emitChanges();
}

void LeftoversModel::emitChanges() {
    const auto tell = [this](QStringList& told, QStringList now, void (LeftoversModel::*notify)()) {
        if (told == now) return;
        told = std::move(now);
        emit(this->*notify)();
    };
    const auto flag = [](bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); };
    tell(toldList_, {state(), flag(smallExpanded_)}, &LeftoversModel::listChanged);
    tell(toldHeader_, {totalText(), countText(), clearText(), clearHelp(), flag(canClear()), flag(checkingApps())},
         &LeftoversModel::headerChanged);
    tell(toldCursor_, {cursor(), flag(listFocused_)}, &LeftoversModel::cursorChanged);
    tell(toldStrip_,
         {flag(showsProgress()), progressText(), flag(showsOutcome()), flag(outcomeBusy()), nothingLeft(), flag(busy_)},
         &LeftoversModel::stripChanged);
}

void LeftoversModel::applyFocusRequest() {
    if (groups_->empty()) return;
    QStringList key{focus_ ? qs(focus_->id) : QString()};
    for (const auto& group : *groups_) key << qs(group.id);
    if (focusKey_ == key) return;
    focusKey_ = key;
    if (!focus_) return;
    const auto index = findGroup(*groups_, focus_->id);
    if (!index) return;  // the list may not hold it yet: the request waits
    clearFocusRequest();
    const LeftoverGroup& group = (*groups_)[*index];
    if (std::find(folding_.small.begin(), folding_.small.end(), *index) != folding_.small.end() && !smallExpanded_) {
        smallExpanded_ = true;
        folding_ = fold(*groups_, smallExpanded_);
    }
    choice_[group.id] = true;
    cursor_ = group.id;
    listFocused_ = true;
    emit focusList();
    QMetaObject::invokeMethod(
        this, [this, id = group.id] { emit scrollToRow(rows_.indexOf(qs(id))); }, Qt::QueuedConnection);
}

void LeftoversModel::dropFocusIfNothingLeft() {
    if (!session_) return;
    if (!dropsFocus(focus_, session_->checkingApps(), session_->inventoryScanStarted(),
                    all_.value_or(std::vector<LeftoverGroup>{})))
        return;
    const std::string id = focus_->id;
    clearFocusRequest();
    nothingLeft_ = nothingLeftName(id, session_->trashedApps());
    qCInfo(logApps) << "leftovers: nothing left behind by" << qs(id);
}

void LeftoversModel::rebuildRows() {
    rows_.build(groups_, folding_, choice_, smallExpanded_, session_ ? session_->home() : std::string(), now_());
}

void LeftoversModel::rebuildStrip() {
    StripInput in;
    in.notice = notice_;
    in.busy = busy_;
    if (session_) {
        in.lastLeftoversBatch = session_->lastLeftoversBatch();
        in.lastBatch = session_->lastBatch();
        in.lastBatchTrashedBytes = session_->lastBatchTrashedBytes();
        in.ready = session_->phase().is(QuillmoorSession::Phase::Kind::ready);
        in.home = session_->home();
    }
    in.dismissedBatch = dismissedBatch_;
    strip_ = LeftoverRules::outcome(in);
    undoBatch_ = strip_ && strip_->content.action ? in.lastLeftoversBatch : std::nullopt;
    if (strip_) outcome_.setContent(strip_->content);
}

std::vector<const LeftoverGroup*> LeftoversModel::smallGroups() const {
    std::vector<const LeftoverGroup*> out;
    for (std::size_t i : folding_.small) out.push_back(&(*groups_)[i]);
    return out;
}

const LeftoverGroup* LeftoversModel::groupOf(const std::string& id) const {
    for (const auto& group : *groups_)
        if (group.id == id) return &group;
    return nullptr;
}

bool LeftoversModel::isTicked(const std::string& id) const {
    const auto* group = groupOf(id);
    return group && ticked(choice_, *group);
}

QString LeftoversModel::state() const {
    if (!groups_->empty()) return QStringLiteral("list");
    if (!all_ || (session_ && session_->phase().is(QuillmoorSession::Phase::Kind::scanning) && !session_->summary()))
        return QStringLiteral("looking");
    return QStringLiteral("none");
}

QString LeftoversModel::totalText() const {
    std::int64_t total = 0;
    for (const auto& group : *groups_) total = bytes::add(total, group.bytes());
    return formatBytes(total);
}

QString LeftoversModel::countText() const {
    return countLine(groups_->size());
}

QString LeftoversModel::clearText() const {
    std::int64_t total = 0;
    for (const auto& group : *groups_)
        if (ticked(choice_, group)) total = bytes::add(total, group.bytes());
    return clearTitle(total);
}

QString LeftoversModel::clearHelp() const {
    if (!session_) return {};
    return LeftoverRules::clearHelp(session_->phase().is(QuillmoorSession::Phase::Kind::ready),
                                    session_->checkingApps(), session_->inventoryIsCurrent());
}

bool LeftoversModel::canClear() const {
    if (!session_ || busy_) return false;
    if (!session_->phase().is(QuillmoorSession::Phase::Kind::ready) || !session_->inventoryIsCurrent()) return false;
    for (const auto& group : *groups_)
        if (ticked(choice_, group) && !group.items.empty()) return true;
    return false;
}

void LeftoversModel::setListFocused(bool focused) {
    if (focused == listFocused_) return;
    listFocused_ = focused;
    emitChanges();
}

bool LeftoversModel::showsProgress() const {
    return busy_ && session_ && session_->cleanProgressOf(progress_.action()).has_value();
}

QString LeftoversModel::progressText() const {
    const auto progress = session_ ? session_->cleanProgressOf(progress_.action()) : std::nullopt;
    if (progress && progress->current)
        return QStringLiteral("Moving leftovers of ") + qs(*progress->current) + QStringLiteral(" to the Trash");
    return QStringLiteral("Moving leftovers to the Trash");
}

// ---- ticks and keyboard

void LeftoversModel::moveCursor(const std::string& id) {
    cursor_ = id;
    listFocused_ = true;
    emit focusList();
}

void LeftoversModel::toggleGroup(const QString& key) {
    refreshIfPending();
    const auto* group = groupOf(key.toStdString());
    if (!group) return;
    choice_[group->id] = !ticked(choice_, *group);
    refresh();
}

void LeftoversModel::tapGroup(const QString& key) {
    refreshIfPending();
    if (!groupOf(key.toStdString())) return;
    moveCursor(key.toStdString());
    toggleGroup(key);
}

void LeftoversModel::tapSmall() {
    refreshIfPending();
    if (!folding_.folded) return;
    moveCursor(smallRowID());
    smallExpanded_ = !smallExpanded_;
    refresh();
}

void LeftoversModel::toggleSmall() {
    refreshIfPending();
    toggleAll(choice_, smallGroups());
    refresh();
}

bool LeftoversModel::listKey(int key) {
    refreshIfPending();
    if (key == KeySpace || key == KeyReturn) {
        if (!cursor_) return false;
        if (*cursor_ == smallRowID()) {
            toggleSmall();
            return true;
        }
        const auto* group = groupOf(*cursor_);
        if (!group) return false;
        choice_[group->id] = !ticked(choice_, *group);
        refresh();
        return true;
    }
    if (key != KeyUp && key != KeyDown) return false;
    const auto next = ListCursor::step(cursor_, folding_.ring, key == KeyDown);
    if (!next) return false;
    cursor_ = *next;
    emitChanges();
    emit scrollToRow(rows_.indexOf(qs(*next)));
    return true;
}

void LeftoversModel::reveal(const QString& key) {
    const auto* group = groupOf(key.toStdString());
    if (!files_ || !group) return;
    for (const auto& item : group->items)
        whenAlive(files_.data(), files_->reveal(item.path), [](platform::FileManager::Shown) {});
}

// ---- clear and undo

void LeftoversModel::requestClear() {
    refreshIfPending();
    if (!canClear()) return;
    // What the sheet lists is what moves: later changes of the groups never reach it.
    confirmed_.clear();
    std::vector<TrashConfirmItem> items;
    for (const auto& group : *groups_) {
        if (!ticked(choice_, group)) continue;
        confirmed_.push_back(group);
        for (const auto& item : group.items)
            items.push_back({item.path, item.bytes, item.isDirectory, std::nullopt, false, false});
    }
    confirm_.setItems(std::move(items), session_->home());
    confirming_ = true;
    emit confirmChanged();
}

void LeftoversModel::cancelClear() {
    if (!confirming_) return;
    confirming_ = false;
    confirmed_.clear();
    emit confirmChanged();
}

void LeftoversModel::confirmClear() {
    if (!confirming_ || !session_) return;
    confirming_ = false;
    emit confirmChanged();
    clear(std::exchange(confirmed_, {}));
}

QCoro::Task<> LeftoversModel::clear(std::vector<LeftoverGroup> groups) {
    const QPointer guard(this);
    QPointer<QuillmoorSession> session = session_;
    busy_ = true;
    refresh();
    std::set<std::string> ids;
    for (const auto& group : groups)
        for (const auto& item : group.items) ids.insert(item.path);
    auto clearing = session->clearLeftovers(std::move(ids), progress_.begin(session));
    const CleanReport report = co_await clearing;
    if (!guard) co_return;
    progress_.end();
    const int apps = appsCleared(groups, report.cleanedIDs);
    if (apps < 1) qCWarning(logApps) << "leftovers: nothing was moved;" << report.failures.size() << "failures";
    notice_ = Notice{Notice::Cleared{apps, report.failures}, std::nullopt};
    dismissedBatch_.reset();
    busy_ = false;
    refresh();
}

void LeftoversModel::undo() {
    refreshIfPending();
    if (!session_ || busy_) return;
    if (!mayUndo(undoBatch_, session_->lastLeftoversBatch(), session_->lastBatch())) {
        // Another clean came after: undoing now would put back its items instead.
        qCWarning(logApps) << "leftovers: undo refused, the session's last batch is no longer the leftovers batch";
        refresh();
        return;
    }
    runUndo();
}

QCoro::Task<> LeftoversModel::runUndo() {
    const QPointer guard(this);
    QPointer<QuillmoorSession> session = session_;
    busy_ = true;
    refresh();
    auto undoing = session->undo();
    const RestoreReport report = co_await undoing;
    if (!guard) co_return;
    notice_ = Notice{std::nullopt, Notice::Restored{int(report.restored.size()), report.skipped, report.reasons}};
    busy_ = false;
    refresh();
}

void LeftoversModel::dismissOutcome() {
    notice_.reset();
    if (session_) dismissedBatch_ = session_->lastLeftoversBatch();
    refresh();
}

void LeftoversModel::dismissNothingLeft() {
    nothingLeft_.reset();
    refresh();
}

}  // namespace quillmoor
