// SPDX-License-Identifier: GPL-3.0-or-later
#include "cleanup_model.h"

#include <QQmlEngine>
#include <algorithm>
#include <chrono>
#include <deque>
#include <utility>

#include "app/app_context.h"
#include "app/components/disk/disk_bar_layout.h"
#include "app/components/picks/trash_sound_player.h"
#include "app/components/tasks/guarded_task.h"
#include "app/components/tasks/session_link.h"
#include "app/components/text/encoded_path.h"
#include "app/components/text/formatters.h"
#include "app/components/text/key_text.h"
#include "cleanup_figures.h"
#include "confirm_sheet.h"
#include "support/byte_math.h"
#include "support/log.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

using Kind = QuillmoorSession::Phase::Kind;

// Turns the session's findings, selection and phase into the cleanup screen's rows, disk bar,
// figures, progress texts and results. Session signals schedule refresh, which recomputes the
// figures and calls rebuildRows; that ends in emitChanges, which notifies for the groups of values
// that differ from those last told. User actions go to the session first and then call
// refreshIfPending. A clean is followed through the phase: clean() records the totals at its
// start, refresh grows the figures from them, and onPhaseChanged starts presentDone, whose result
// ends the cleaning state.
constexpr int searchDebounceMs = 150;
constexpr std::chrono::milliseconds resultWait{400};

QString stateName(CheckState state) {
    switch (state) {
        case CheckState::on:
            return QStringLiteral("on");
        case CheckState::mixed:
            return QStringLiteral("mixed");
        case CheckState::off:
            break;
    }
    return QStringLiteral("off");
}

QString safetyName(Safety safety) {
    // Data and length are passed together, so the text does not have to end in a zero byte.
    return QString::fromLatin1(toString(safety).data(), qsizetype(toString(safety).size()));
}

}  // namespace

// The callback given to rows_ reads the selection at the moment it is called, so a tick needs no
// copy in the item rows; without a session it answers false.
CleanupModel::CleanupModel(QObject* parent)
    : QObject(parent),
      rows_([this](const std::string& path) { return session_ && session_->selection().selected.contains(path); }),
      segments_({"share", "colorValue", "selectedFraction"}),
      confirmLines_(ConfirmSheet::roles()) {
    searchDebounce_.setSingleShot(true);
    searchDebounce_.setInterval(searchDebounceMs);
    connect(&searchDebounce_, &QTimer::timeout, this, &CleanupModel::flushSearch);
    progressDue_.setSingleShot(true);
    // Time alone changes no row or figure, so when a held-back text comes due the pace and the
    // notices run without a whole refresh.
    connect(&progressDue_, &QTimer::timeout, this, [this] {
        paceProgress();
        emitChanges();
    });
}

void CleanupModel::setSession(QObject* object) {
    if (!takeSession(object, session_, sessionConnections_)) return;
    // The mark of edits belongs to the session that gave it and says nothing about the ticks of
    // another.
    toldEdits_.reset();
    if (session_) {
        for (auto signal :
             {&QuillmoorSession::findingsChanged, &QuillmoorSession::selectionChanged,
              &QuillmoorSession::headlineBytesChanged, &QuillmoorSession::reviewableBytesChanged,
              &QuillmoorSession::diskChanged, &QuillmoorSession::freedTodayChanged, &QuillmoorSession::progressChanged,
              &QuillmoorSession::summaryChanged, &QuillmoorSession::isBusyChanged, &QuillmoorSession::extrasChanged,
              &QuillmoorSession::lastCleanFreedBytesChanged, &QuillmoorSession::lastBatchTrashedBytesChanged})
            sessionConnections_ << connect(session_, signal, this, &CleanupModel::scheduleRefresh);
        sessionConnections_ << connect(session_, &QuillmoorSession::cleanProgressChanged, this, [this] {
            // Only the clean's own progress: a pick running at the same time has its own strip.
            if (auto own = session_->cleanProgressOf(session_->cleaningAction())) lastProgress_ = std::move(own);
            scheduleRefresh();
        });
        // The phase has a handler of its own, because a result is taken up or dropped at the
        // change itself and not in the scheduled refresh.
        sessionConnections_ << connect(session_, &QuillmoorSession::phaseChanged, this, &CleanupModel::onPhaseChanged);
        // Shown while a result is pending: the result at once, from the session, never a progress.
        if (session_->phase().is(Kind::done)) showResult(session_->phase().report);
        // Shown mid-clean: the clean's figures grow from the session's totals, which it refreshes
        // only once the clean ends, not from the zeros of a screen that did not start it.
        if (session_->phase().is(Kind::cleaning)) {
            startDisk_ = session_->disk();
            startFreed_ = session_->freedToday();
            cleaningTotal_ = session_->headlineBytes();
            lastProgress_ = session_->cleanProgress();
        }
    }
    emit sessionChanged();
    refresh();
}

bool CleanupModel::scanning() const {
    // Before the session is loaded the header stands in its scanning state, at zero.
    return !session_ || session_->phase().is(Kind::scanning);
}
bool CleanupModel::cleaning() const {
    // A finished clean whose results are not on screen yet still shows the clean's figures: the
    // header's headline would otherwise drop to the "0 bytes" left for a moment.
    return session_ && (session_->phase().is(Kind::cleaning) || (session_->phase().is(Kind::done) && !doneReport_));
}
bool CleanupModel::confirming() const {
    return session_ && session_->phase().is(Kind::confirming);
}

// Moves allCleanShown_ to what allClean() wants, unless a hold applies. If the headline falls to 0
// during a hold in the ready phase, allClean() is true while the old screen stays; when the hold
// ends, setScreenHeld schedules a refresh, rebuildRows comes here again and the screen changes.
// Confirming, cleaning, a missing summary or a missing session overrides the hold.
void CleanupModel::settleScreen() {
    const bool wanted = allClean();
    if (wanted == allCleanShown_) return;
    // Held only while both screens stand for the same thing: a scan's findings, nothing running.
    const auto held = [this] {
        if (!screenHeld_ || !session_ || !session_->summary()) return false;
        const auto& phase = session_->phase();
        return phase.is(Kind::ready) || phase.is(Kind::scanning);
    };
    if (!held()) allCleanShown_ = wanted;
}

void CleanupModel::setScreenHeld(bool held) {
    if (held == screenHeld_) return;
    screenHeld_ = held;
    // Told on the next turn: the screen it ends goes with the pointer's own notice.
    scheduleRefresh();
}

// A zero headline counts only together with a summary, so a session without scan results does not
// pass as clean. The phases leave out a confirmation, a running clean and its results, which have
// screens of their own.
bool CleanupModel::allClean() const {
    if (!session_) return false;
    const auto& phase = session_->phase();
    return session_->headlineBytes() == 0 && session_->summary().has_value() &&
           (phase.is(Kind::ready) || phase.is(Kind::scanning));
}

QString CleanupModel::headlineText() const {
    return formatBytes(shownHeadline_);
}

QString CleanupModel::captionText() const {
    return scanning() ? QStringLiteral("Looking for space you can get back…")
                      : QStringLiteral("You can safely get back");
}

QString CleanupModel::subtitleText() const {
    if (scanning())
        return QStringLiteral("Scanning… ") + formatCount(session_ ? session_->progress().files : 0) +
               QStringLiteral(" files");
    QString out;
    // At 999,999,999 bytes the review clause is left out; from 1,000,000,000 it stands before the
    // count. The session is not null here, since scanning() is true without one and has returned
    // already.
    if (session_->reviewableBytes() >= 1'000'000'000)
        out =
            QStringLiteral("+ ") + formatBytes(session_->reviewableBytes()) + QStringLiteral(" more you can review · ");
    const auto count = std::int64_t(session_->findings().size());
    return out + (count == 1 ? QStringLiteral("1 finding") : QString::number(count) + QStringLiteral(" findings"));
}

QString CleanupModel::cleanButtonText() const {
    if (cleaning()) return QStringLiteral("Cleaning…");
    return QStringLiteral("Clean ") + formatBytes(shownHeadline_) + QStringLiteral("…");
}

bool CleanupModel::canClean() const {
    // Busy follows the session's running actions too: no clean while another operation runs.
    return session_ && !session_->isBusy() && session_->phase().is(Kind::ready) && session_->headlineBytes() > 0;
}

QString CleanupModel::confirmTitle() const {
    return QStringLiteral("Clean ") + formatBytes(session_ ? session_->headlineBytes() : 0) + QStringLiteral("?");
}

QString CleanupModel::freeText() const {
    return formatBytes(shownDisk_.available) + QStringLiteral(" free");
}
QString CleanupModel::totalText() const {
    return formatBytes(shownDisk_.total);
}
// With 40 GB free and a headline of 5 GB this reads 45 GB. During a clean the shown headline is 0,
// so the text is empty.
QString CleanupModel::afterText() const {
    return shownHeadline_ >= 1 ? formatBytes(shownDisk_.available + shownHeadline_) : QString();
}

// Each filter's figure is what its list holds, whatever is ticked.
QString CleanupModel::safeFilterText() const {
    const auto bytes = session_ ? FindingStats::listedBytes(session_->findings(), stats_, Safety::safe) : 0;
    return QStringLiteral("Safe · ") + formatBytes(bytes);
}
QString CleanupModel::reviewFilterText() const {
    const auto bytes = session_ ? FindingStats::listedBytes(session_->findings(), stats_, Safety::review) : 0;
    return QStringLiteral("Review · ") + formatBytes(bytes);
}

// Empty when there are no findings at all, since then nothing was filtered out. A search goes
// before the filter as the reason, and one of spaces alone counts as no search. The hint and the
// symbol ask this text first, so the three appear and vanish together.
QString CleanupModel::noMatchesText() const {
    if (!session_ || session_->findings().empty() || rows_.count() > 0) return {};
    const QString search = searchText_.trimmed();
    if (!search.isEmpty()) return QStringLiteral("No Results for “") + search + QStringLiteral("”");
    return query_.filter == FindingQuery::Filter::safe ? QStringLiteral("Nothing safe to clean")
                                                       : QStringLiteral("Nothing to review");
}

QString CleanupModel::noMatchesHint() const {
    if (noMatchesText().isEmpty()) return {};
    return searchText_.trimmed().isEmpty() ? QStringLiteral("Choose All to see every finding.")
                                           : QStringLiteral("Check the spelling or try a new search.");
}

QString CleanupModel::noMatchesSymbol() const {
    if (noMatchesText().isEmpty()) return {};
    return searchText_.trimmed().isEmpty() ? QStringLiteral("checkmark.circle") : QStringLiteral("magnifyingglass");
}

void CleanupModel::setFilter(int filter) {
    // A number out of range lands on the nearest end before the cast: -1 becomes 0 and 7 becomes
    // 2.
    const auto value = FindingQuery::Filter(std::clamp(filter, 0, 2));
    if (value == query_.filter) return;
    query_.filter = value;
    rebuildRows();
}

void CleanupModel::setSort(int sort) {
    const auto value = FindingQuery::Sort(std::clamp(sort, 0, 1));
    if (value == query_.sort) return;
    query_.sort = value;
    rebuildRows();
}

// The text changes at once, while the query waits for a pause: each keystroke starts the 150 ms
// again, so a quickly typed word rebuilds the rows once. Clearing the field skips the wait and
// brings the whole list back immediately.
void CleanupModel::setSearchText(const QString& typed) {
    if (typed == searchText_) return;
    searchText_ = typed;
    emit searchTextChanged();
    if (typed.isEmpty()) {
        flushSearch();
    } else {
        searchDebounce_.start();
    }
}

void CleanupModel::flushSearch() {
    searchDebounce_.stop();
    const std::string search = searchText_.toStdString();
    // Text that is back at the current query by the end of the wait leaves the rows and the closed
    // findings as they are.
    if (search == query_.search) return;
    query_.search = search;
    // These findings were closed against the old search's matches; a new search may open them
    // again.
    collapsedInSearch_.clear();
    rebuildRows();
}

void CleanupModel::setHovered(const QString& id) {
    if (id == hovered_) return;
    hovered_ = id;
    emit hoveredChanged();
}

void CleanupModel::toggleAll(const QString& findingID) {
    // cleaning() also covers the moment between the end of a clean and its results, so ticks stand
    // still then too.
    if (!session_ || cleaning()) return;
    const std::string id = findingID.toStdString();
    const auto& findings = session_->findings();
    session_->changeSelection([&](Selection& s) { s.toggleAll(id, findings); });
    refreshIfPending();
}

void CleanupModel::toggleItem(const QString& itemKey) {
    if (!session_ || cleaning()) return;
    // The key has to belong to an item row of the current list; a key left from a row that has
    // gone changes nothing.
    const auto path = shownItemPath(itemKey);
    if (!path) return;
    const auto& findings = session_->findings();
    session_->changeSelection([&](Selection& s) { s.toggle(*path, findings); }, {*path});
    refreshIfPending();
}

// A finding is open because the user opened it or because the query did, and a close during a
// search overrides both. For one the query opened, the first call puts it in collapsedInSearch_
// and it closes. The second takes it out again and adds it to expanded_, so it stays open after
// the search is cleared.
void CleanupModel::toggleExpanded(const QString& findingID) {
    const std::string id = findingID.toStdString();
    const auto& opened = memo_(session_ ? session_->findingsSnapshot() : nullptr, query_)->picks.expand;
    const bool open = (expanded_.contains(id) || opened.contains(id)) && !collapsedInSearch_.contains(id);
    if (open) {
        expanded_.erase(id);
        if (opened.contains(id)) collapsedInSearch_.insert(id);
    } else {
        collapsedInSearch_.erase(id);
        expanded_.insert(id);
    }
    rebuildRows();
}

void CleanupModel::requestClean() {
    if (session_) session_->requestClean();
    refreshIfPending();
}

void CleanupModel::cancelClean() {
    if (session_) session_->cancelClean();
    refreshIfPending();
}

void CleanupModel::clean() {
    if (!session_ || !confirming()) return;
    // The order, the totals and the disk are read before confirmClean, because they describe the
    // state the clean starts from: the figures grow from these totals, and undo() ranks its
    // findings by this order.
    cleanOrder_ = cleanOrder(session_->findings(), session_->selection());
    staggerRank_.clear();
    cleaningTotal_ = session_->headlineBytes();
    startDisk_ = session_->disk();
    startFreed_ = session_->freedToday();
    // Otherwise the last clean's progress would show until the first of this one arrives;
    // CleanupFigures puts an empty progress in its place.
    lastProgress_.reset();
    // The clean runs to its end whether or not the screen is still there; its end shows through
    // the phase (presentDone).
    whenAlive(this, session_->confirmClean(), [] {});
    refreshIfPending();
}

void CleanupModel::undo() {
    if (!session_) return;
    staggerRank_.clear();
    int rank = 0;
    // Ranks run against the clean's order: for A, B, C they are C 0, B 1 and A 2, so the finding
    // cleaned last has the shortest delay.
    for (auto it = cleanOrder_.rbegin(); it != cleanOrder_.rend(); ++it) staggerRank_[*it] = rank++;
    whenAlive(this, session_->undo(), [this](const RestoreReport& report) {
        if (report.skipped.empty()) return;
        qCInfo(logApp) << "undo left" << report.skipped.size() << "items in the Trash";
        undoSkippedLines_ = undoSkippedLines(report, rootPath());
        emit undoAlertChanged();
    });
    refreshIfPending();
}

void CleanupModel::emptyTrashed() {
    if (!session_) return;
    // The figures are the session's to publish and arrive through its properties; what stayed in
    // the Trash, and why, is told on the results of the clean it was asked for.
    const QUuid batch = done_.inputs().report.batch;
    // Both checks count: done_ keeps its inputs after doneReport_ is reset, so the batch alone
    // would still match a result that has been dismissed. The batch is captured by value, since
    // done_ may hold another clean's report when the answer comes.
    whenAlive(this, session_->emptyTrashedFromLastClean(), [this, batch](const EmptyReport& outcome) {
        if (doneReport_ && done_.inputs().report.batch == batch) done_.setEmptied(outcome);
    });
}

void CleanupModel::dismissDone() {
    if (session_) session_->dismissDone();
    refreshIfPending();
}

void CleanupModel::dismissUndoAlert() {
    if (undoSkippedLines_.isEmpty()) return;
    undoSkippedLines_.clear();
    emit undoAlertChanged();
}

void CleanupModel::reveal(const QString& itemKey) {
    const auto path = shownItemPath(itemKey);
    if (!path) return;
    // A file manager set on the model goes before the context's. A model without a QML engine has
    // no context to ask, and with neither the call does nothing.
    platform::FileManager* files = fileManager_;
    if (!files) {
        auto* engine = qmlEngine(this);
        if (auto* context = engine ? AppContext::of(engine) : nullptr) files = context->fileManager();
    }
    if (!files) return;
    revealNotice_.reveal(files, *path);
}

QString CleanupModel::previewPath() const {
    if (previewKey_.isEmpty()) return {};
    // Decoded from the key itself, so this needs no lookup in the rows; rebuildRows is what closes
    // the preview once its row has gone.
    return encodedPath(itemPath(previewKey_).value_or(""));
}

void CleanupModel::look(const QString& itemKey) {
    if (!shownItemPath(itemKey) || itemKey == previewKey_) return;
    previewKey_ = itemKey;
    emit previewChanged();
}

// Only the sign of `delta` counts: the preview goes to the nearest item row that way, passing
// group and finding rows. With rows group, finding, item a, finding, item b, a step of 3 from a
// shows b. Past either end the preview stays where it is.
void CleanupModel::stepPreview(int delta) {
    const int at = rows_.indexOf(previewKey_);
    if (at < 0 || delta == 0) return;
    for (int i = at + (delta > 0 ? 1 : -1); i >= 0 && i < rows_.count(); i += (delta > 0 ? 1 : -1)) {
        if (!rows_.row(i).item) continue;
        look(rows_.row(i).key);
        return;
    }
}

void CleanupModel::closePreview() {
    if (previewKey_.isEmpty()) return;
    previewKey_.clear();
    emit previewChanged();
}

// Rank 0 gives 120, rank 1 gives 160 and rank 2 gives 200; -1 marks a finding without a rank, as
// after a clean has started.
int CleanupModel::staggerDelay(const std::string& findingID) const {
    const auto it = staggerRank_.find(findingID);
    return it == staggerRank_.end() ? -1 : 120 + 40 * it->second;
}

// The values are positional: they follow the order of CleanupRows' roles, and the group row in
// rebuildRows is filled in that same order, so a new role has to be placed alike in both. Being
// static and free of the session, this also makes the rows of AllCleanModel.
KeyedListModel::Row CleanupModel::findingRow(const Finding& finding, const FindingStats& s, bool open, int delay) {
    // With 3 of 8 GB ticked the row reads "3 GB" and "of 8 GB"; fully ticked or not ticked at all,
    // it shows the 8 GB alone.
    const bool mixed = s.state == CheckState::mixed;
    // The chip names the rule's own level: a finding whose items are locked for a while (app
    // leftovers while a scan checks the apps) loses its tick and colour, never its safety.
    return {QStringLiteral("f:") + keyText(finding.id()),
            {QStringLiteral("finding"),
             keyText(finding.id()),
             displayText(finding.rule.name),
             displayText(rowExplanation(finding.rule)),
             formatBytes(mixed ? s.selectedBytes : s.shownBytes),
             mixed ? QStringLiteral("of ") + formatBytes(s.shownBytes) : QString(),
             stateName(s.state),
             s.selectable,
             open,
             s.color,
             s.inkLight,
             s.keep,
             safetyName(finding.rule.safety),
             QString(),
             QString(),
             false,
             false,
             delay,
             false,
             keyText(finding.rule.symbol)}};
}

QString CleanupModel::itemKey(const std::string& path) {
    // One character per byte: cheap for 10,000 rows, and exact whatever the encoding.
    QString key(qsizetype(path.size()) + 2, Qt::Uninitialized);
    QChar* out = key.data();
    *out++ = QLatin1Char('i');
    *out++ = QLatin1Char(':');
    // Byte 0xC3 becomes the single character U+00C3 and is not decoded as UTF-8, so itemPath can
    // turn each character back into its byte.
    for (const char byte : path) *out++ = QLatin1Char(byte);
    return key;
}

// The lookup for actions: it answers only when the key stands in the list now and its row is an
// item. itemPath, by contrast, decodes a key without asking whether it is shown.
std::optional<std::string> CleanupModel::shownItemPath(const QString& key) const {
    const int at = rows_.indexOf(key);
    if (at < 0 || !rows_.row(at).item) return std::nullopt;
    return rows_.row(at).item->path;
}

std::optional<std::string> CleanupModel::itemPath(const QString& key) {
    if (!key.startsWith(QLatin1String("i:"))) return std::nullopt;
    const QStringView bytes = QStringView(key).mid(2);
    // itemKey writes no character above 0xFF, and one would not survive toLatin1 as itself, so
    // such a key is refused before it can become another path.
    for (const QChar c : bytes)
        if (c.unicode() > 0xFF) return std::nullopt;
    return bytes.toLatin1().toStdString();
}

void CleanupModel::onPhaseChanged() {
    const auto& phase = session_->phase();
    if (phase.is(Kind::done)) {
        // The task is not awaited, so this handler does not wait for the results to show. Until
        // presentDone sets doneReport_, cleaning() stays true and the clean's last figures remain.
        presentDone(phase.report);
    } else if (doneReport_) {
        // Once the session leaves its done phase the report is dropped, so the coming refresh no
        // longer updates done_ from it.
        doneReport_.reset();
    }
    scheduleRefresh();
}

// The report is taken by value: it is used again after the wait, when the session's phase may have
// changed and a reference into it would no longer hold this result.
QCoro::Task<> CleanupModel::presentDone(CleanReport report) {
    const QPointer guard(this);
    auto* engine = qmlEngine(this);
    const AppContext* context = engine ? AppContext::of(engine) : nullptr;
    // The clean's last figures settle first; with Reduce Motion the results come at once.
    if (!context || !context->motion()->reduced()) {
        const AppContext::Sleep sleep = context ? context->sleep() : AppContext::Sleep(&ContinuousTimer::sleep);
        auto waiting = sleep(resultWait);
        co_await waiting;
        // The model can be destroyed during the wait, so the guard is tested before a member is
        // touched.
        if (!guard) co_return;
    }
    // A result the session has moved on from is never shown, and makes no sound.
    if (!session_ || !(session_->phase() == QuillmoorSession::Phase::done(report))) co_return;
    // Has to come before refresh: setting doneReport_ is what turns cleaning() false, and a
    // refresh made first would draw the clean's figures once more.
    showResult(report);
    refresh();
    if (report.trashedBytes > 0) TrashSoundPlayer::playFor(this);
}

void CleanupModel::showResult(const CleanReport& report) {
    doneReport_ = report;
    // Free space before the clean: what the clean measured it gained, taken off the space now.
    const auto before = bytes::subtract(session_->disk().available, report.measuredFreed);
    auto* engine = qmlEngine(this);
    const AppContext* context = engine ? AppContext::of(engine) : nullptr;
    done_.setInputs({report, session_->disk(), session_->lastCleanFreedBytes(), session_->lastBatchTrashedBytes(),
                     bytes::atLeastZero(before), rootPath(),
                     context ? context->systemName() : QStringLiteral("Linux")});
}

// Decides when the progress texts are handed to a screen reader. refresh calls it with new texts
// and progressDue_ calls it again when a held one is due. Outside a clean it puts both paces back
// to their start, on the first pass of a clean it holds them, and from then on each text is
// offered to its own pace.
void CleanupModel::paceProgress() {
    if (!cleaning()) {
        // Each clean's first figures are said at once, on the app's clock.
        if (const auto* context = qmlEngine(this) ? AppContext::of(qmlEngine(this)) : nullptr)
            for (auto* pace : {&figuresPace_, &valuePace_}) pace->setClock(context->steadyClock());
        figuresPace_.restart();
        valuePace_.restart();
        progressDue_.stop();
        paceHeld_ = false;
    } else if (!paceHeld_) {
        // The clean's first value waits its second, out of all that comes up as the clean starts.
        figuresPace_.hold();
        valuePace_.hold();
        paceHeld_ = true;
    }
    // A progress without items is not taken for the end, though its done and total are equal.
    const bool last = shownProgress_ && shownProgress_->total >= 1 && shownProgress_->done >= shownProgress_->total;
    // A reader fetches a value as it comes to its change, so a value changed again sooner than the
    // pace allows is heard as the newer one, twice. The end too waits until the value said before
    // it has stood its time, and is said then, unless the results have taken the bar's place; with
    // nothing said before it, at once. Any value the pace holds back is offered again when it is
    // due, unless a newer one comes first: a clean whose values all came in its first second, then
    // nothing while a large item goes, would otherwise say nothing until its end.
    std::chrono::milliseconds due(0);
    for (const auto& [pace, value] :
         {std::pair{&figuresPace_, &progressTexts_.figures}, std::pair{&valuePace_, &progressTexts_.value}}) {
        const bool endWaits = last && !pace->ended() && !pace->said().isEmpty() && pace->dueIn() > 0;
        // The longer wait sets the timer, so both texts are due when it fires: waits of 300 and
        // 700 ms start it at 700.
        if (endWaits || !pace->offer(*value, last)) due = std::max(due, pace->heldBackFor(*value));
    }
    if (due.count() > 0) progressDue_.start(due);
}

// What paths are written against: the scanned tree's own path when the session's extras carry one,
// else the home.
QString CleanupModel::rootPath() const {
    if (!session_) return {};
    const auto extras = session_->extras();
    if (extras && !extras->tree.path.empty()) return keyText(extras->tree.path);
    return keyText(session_->home());
}

void CleanupModel::scheduleRefresh() {
    refreshCall_.schedule();
}

// User actions call this last, so a refresh that their change has scheduled need not wait for its
// turn.
void CleanupModel::refreshIfPending() {
    refreshCall_.flush();
}

void CleanupModel::emitChanges() {
    // The new value is stored before the signal goes out, so a handler that leads back into
    // emitChanges compares against what is being told now and does not set off the same signal
    // again.
    const auto tell = [this](auto& told, auto now, void (CleanupModel::*notify)()) {
        if (told == now) return;
        told = std::move(now);
        emit(this->*notify)();
    };
    tell(toldConfirm_, std::optional(ConfirmValues{confirmTitle(), confirmMessage_, confirmCannotBeUndone_}),
         &CleanupModel::confirmChanged);
    tell(toldState_,
         std::optional(StateValues{scanning(), cleaning(), confirming(), busy(), allClean(), allCleanShown(),
                                   screenHeld_, canClean(), resultReady()}),
         &CleanupModel::stateChanged);
    tell(toldFigures_,
         std::optional(FigureValues{headlineText(), captionText(), subtitleText(), cleanButtonText(), elseShare_,
                                    freedShare_, freeShare_, freeText(), totalText(), afterText(), safeFilterText(),
                                    reviewFilterText()}),
         &CleanupModel::figuresChanged);
    // The said texts are compared beside the current ones, so a text the pace lets through later
    // still counts as a change when the progress itself has stood still.
    tell(toldProgress_, std::optional(ProgressValues{progressTexts_, figuresPace_.said(), valuePace_.said()}),
         &CleanupModel::cleanProgressChanged);
    tell(toldQuery_, std::optional(QueryValues{filter(), sort(), noMatchesText(), noMatchesHint(), noMatchesSymbol()}),
         &CleanupModel::queryChanged);
}

void CleanupModel::refresh() {
    // This run does the work of the one still scheduled.
    refreshCall_.cancel();
    if (session_) {
        // First, because the segments, the filter texts and the rows made below all look their
        // findings up in stats_.
        stats_ = FindingStats::all(session_->findings(), *session_->selectionTally());
        std::optional<CleanProgress> progress;
        if (cleaning()) progress = lastProgress_;
        const auto figures = CleanupFigures::of({cleaning(), session_->headlineBytes(), session_->disk(),
                                                 session_->freedToday(), progress, startDisk_, startFreed_});
        shownDisk_ = figures.disk;
        shownHeadline_ = figures.headline;
        shownProgress_ = figures.progress;
        progressTexts_ =
            shownProgress_ ? CleanProgressTexts::of(*shownProgress_, cleaningTotal_) : CleanProgressTexts{};
        // Follows the two assignments above, as it offers these texts and reads from
        // shownProgress_ whether the clean is at its end.
        paceProgress();
        // Made as the confirmation opens, and kept as it closes.
        if (confirming()) {
            confirmLines_.setRows(ConfirmSheet::lines(session_->findings(), session_->selection()));
            confirmMessage_ = ConfirmSheet::message(session_->findings(), session_->selection());
            confirmCannotBeUndone_ = ConfirmSheet::cannotBeUndone(session_->findings(), session_->selection());
        }

        QList<KeyedListModel::Row> segmentRows;
        std::vector<std::int64_t> bytes;
        for (const auto& finding : session_->findings()) {
            const auto it = stats_.find(finding.id());
            // Findings with nothing to tick get no segment; their bytes are not passed to the
            // layout either.
            if (it == stats_.end() || !it->second.selectable) continue;
            const auto& s = it->second;
            // Grows in step with segmentRows: the share at index i is given to the row at index i
            // below, so a finding left out of one has to be left out of both.
            bytes.push_back(s.shownBytes);
            const double selected = s.shownBytes < 1 ? 0.0 : double(s.selectedBytes) / double(s.shownBytes);
            // The share stands at 0.0 for now, since the layout needs the bytes of all segments at
            // once; it is then written to values[0], the place of "share" in segments_. The third
            // value is the ticked part: 2 of 8 GB gives 0.25.
            segmentRows.append({keyText(finding.id()), {0.0, s.color, std::clamp(selected, 0.0, 1.0)}});
        }
        const auto layout = DiskBarLayout::of(bytes, figures.disk, figures.freed);
        for (qsizetype i = 0; i < segmentRows.size(); ++i) segmentRows[i].values[0] = layout.segments[std::size_t(i)];
        segments_.setRows(std::move(segmentRows));
        // Results on screen follow the session's disk, freed and Trash figures, for instance after
        // the Trash was emptied. The report and the free space before the clean stay as showResult
        // set them.
        if (doneReport_) {
            auto in = done_.inputs();
            in.disk = session_->disk();
            in.freed = session_->lastCleanFreedBytes();
            in.trashed = session_->lastBatchTrashedBytes();
            done_.setInputs(std::move(in));
        }
        elseShare_ = layout.elseShare;
        freedShare_ = layout.freedShare;
        freeShare_ = layout.freeShare;
    } else {
        stats_.clear();
        segments_.setRows({});
    }
    // Stands last because it ends in emitChanges, which reads the figures set above.
    rebuildRows();
}

// Builds the list from the memo's picks in one of two ways: all rows anew, or new values for the
// group and finding rows alone while the item rows stay. The filter, the sort, the search and
// opening a finding come here directly, without refresh, as they leave the stats and the figures
// alone.
void CleanupModel::rebuildRows() {
    // What the item rows point into: the picked findings, and each opened finding's shared values.
    struct Shown {
        std::shared_ptr<const FindingQueryMemo::Output> picked;
        std::deque<CleanupRows::FindingContext> findings;  // a deque: rows keep pointers into it
    };
    auto shown = std::make_shared<Shown>();
    QList<CleanupRows::Row> out;
    RowsBasis basis;
    if (session_) {
        shown->picked = memo_(session_->findingsSnapshot(), query_);
        // The root belongs to the basis because each opened finding's context carries it: a new
        // root alone makes the rows anew.
        basis = {shown->picked, expanded_, collapsedInSearch_, staggerRank_, rootPath()};
    }
    // The same picks, opened findings and ranks: the item rows stand as they are (a tick tells views
    // of their "selected" only), and only the few group and finding rows are made again.
    const bool sameItems = session_ && basis == rowsBasis_ && shownRows_;
    if (session_) {
        const auto& picks = shown->picked->picks;
        // The picks hold indexes, so they are read against the findings they were made from, which
        // the memo's output keeps beside them.
        const auto& findings = *shown->picked->findings;
        const QString& root = basis.root;
        const auto isOpen = [&](const std::string& id) {
            // The same test as in toggleExpanded. The two have to agree, or a click would flip a
            // finding from a state the list does not show.
            return (expanded_.contains(id) || picks.expand.contains(id)) && !collapsedInSearch_.contains(id);
        };
        // An upper bound for the reserve, as a group without findings makes no header: two
        // findings, one of them open with 3 items, reserve 2 + 2 + 3 = 7 rows.
        qsizetype rowCount = 2;  // the group headers
        for (const auto& picked : picks.findings)
            rowCount += 1 + (!sameItems && isOpen(findings[picked.finding].id()) ? qsizetype(picked.items.size()) : 0);
        out.reserve(rowCount);
        for (const RuleGroup group : {RuleGroup::everyone, RuleGroup::developer}) {
            const qsizetype headerAt = out.size();
            std::int64_t total = 0;
            bool any = false;
            for (const auto& picked : picks.findings) {
                const Finding& finding = findings[picked.finding];
                if (finding.rule.group != group) continue;
                const auto it = stats_.find(finding.id());
                if (it == stats_.end()) continue;
                if (!any) {
                    // Keeps the header's place above its findings; its total is known only after
                    // the loop, which then fills it in. A group with nothing to list gets no
                    // header.
                    out.append(CleanupRows::Row{});
                    any = true;
                }
                const auto& s = it->second;
                // A finding that cannot be ticked is listed but not counted: beside 3 GB that can,
                // 2 GB that cannot leave the header at 3 GB.
                if (s.selectable) total = bytes::add(total, s.shownBytes);
                const std::string& id = finding.id();
                const bool open = isOpen(id);
                auto row = findingRow(finding, s, open, staggerDelay(id));
                out.append({std::move(row.key), std::move(row.values)});
                if (!open || sameItems) continue;
                const auto& context = shown->findings.emplace_back(
                    CleanupRows::FindingContext{keyText(id), s.selectable, s.color, s.inkLight, s.keep, root});
                // Counts the items shown, not their place in the finding: picked items 4 and 9 get
                // positions 0 and 1.
                int position = 0;
                for (const std::size_t i : picked.items) {
                    const FindingItem& item = finding.items[i];
                    out.append({itemKey(item.path), {}, &item, &context, position++});
                }
            }
            if (any) {
                const QString title =
                    group == RuleGroup::everyone ? QStringLiteral("FOR EVERYONE") : QStringLiteral("DEVELOPER");
                // The prefixes g:, f: and i: keep the keys of groups, findings and items apart in
                // the one list, even where the rest of the text is equal.
                out[headerAt] = {QStringLiteral("g:") +
                                     QString::fromLatin1(toString(group).data(), qsizetype(toString(group).size())),
                                 {QStringLiteral("group"), QString(), title, QString(),
                                  total >= 1 ? formatBytes(total) : QString(), QString(), QString(), false, false, 0u,
                                  0u, false, QString(), QString(), QString(), false, false, -1, false}};
            }
        }
    }
    if (sameItems) {
        QHash<QString, QList<QVariant>> fresh;
        fresh.reserve(out.size());
        for (auto& row : out) fresh.emplace(row.key, std::move(row.values));
        // A tick re-reads the ticks of the rows it flipped, not of every row.
        std::optional<std::vector<std::string>> flipped;
        // Without a mark `flipped` stays nullopt, which says that the flips are unknown and not
        // that there were none.
        if (toldEdits_) flipped = session_->ticksFlippedSince(*toldEdits_);
        rows_.updateValues(fresh, flipped);
    } else {
        // Moved only after the loop, because `root` above refers into it. The rows then go to
        // rows_ together with the holder their pointers lead into, so the findings and contexts
        // live on with them.
        rowsBasis_ = std::move(basis);
        shownRows_ = shown;
        rows_.setRows(std::move(out), std::move(shown));
    }
    toldEdits_.reset();
    // Marked once the rows are up to date, so the next pass asks for the flips made after this
    // one.
    if (session_) toldEdits_ = session_->selectionEdits();
    // Checked against the new rows, so this has to follow their update: a preview or a cursor
    // whose row was filtered out, closed or cleaned away is cleared.
    if (!previewKey_.isEmpty() && !shownItemPath(previewKey_)) closePreview();
    if (!cursor_.isEmpty() && rows_.indexOf(cursor_) < 0) placeCursor(QString());
    // Before emitChanges, which tells allCleanShown() among the state values.
    settleScreen();
    emitChanges();
}

void CleanupModel::placeCursor(const QString& key) {
    if (cursor_ == key) return;
    cursor_ = key;
    emit cursorChanged();
}

QString CleanupModel::cursorFinding() const {
    const int at = cursor_.isEmpty() ? -1 : rows_.indexOf(cursor_);
    return at < 0 ? QString() : rows_.value(at, CleanupRows::findingId).toString();
}

// Answers true for each key it knows, even when that key changes nothing, such as Down on the last
// row, and false for the rest, so the caller can tell which keys are still free to use.
bool CleanupModel::listKey(int key) {
    const int count = rows_.count();
    const int at = cursor_.isEmpty() ? -1 : rows_.indexOf(cursor_);
    const auto kindAt = [this](int i) { return rows_.value(i, CleanupRows::kind).toString(); };
    const QString kind = at >= 0 ? kindAt(at) : QString();
    const QString current = cursor_;  // a copy: an action may rebuild the rows and move the cursor
    switch (key) {
        case KeyUp:
        case KeyDown: {
            const int delta = key == KeyDown ? 1 : -1;
            // Without a cursor, Down starts before the first row and Up after the last. With a
            // group header at 0 and a finding at 1, Down goes from -1 past 0 and lands on 1.
            int i = at >= 0 ? at : (delta > 0 ? -1 : count);
            do {
                i += delta;
            } while (i >= 0 && i < count && kindAt(i) == QLatin1String("group"));
            if (i < 0 || i >= count) return true;  // at an end: stays
            placeCursor(rows_.row(i).key);
            // A move by key says cursorMoved besides placeCursor's cursorChanged; a cursor that
            // rebuildRows clears does not.
            emit cursorMoved(cursor_);
            return true;
        }
        case KeyRight:
        case KeyLeft:
            // toggleExpanded flips whatever it finds, so the direction is checked first: Right on
            // an open finding would otherwise close it. On group and item rows both keys do
            // nothing.
            if (kind == QLatin1String("finding") &&
                rows_.value(at, CleanupRows::expanded).toBool() != (key == KeyRight))
                toggleExpanded(rows_.value(at, CleanupRows::findingId).toString());
            return true;
        case KeySpace:
            if (kind == QLatin1String("finding"))
                toggleAll(rows_.value(at, CleanupRows::findingId).toString());
            else if (kind == QLatin1String("item"))
                toggleItem(current);
            return true;
        case KeyReturn:
            if (kind == QLatin1String("item")) look(current);
            return true;
        default:
            return false;
    }
}

}  // namespace quillmoor
