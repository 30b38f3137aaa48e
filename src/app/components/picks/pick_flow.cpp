// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/picks/pick_flow.h"

#include "support/log.h"
#include "support/off_main.h"

namespace quillmoor {

// Takes picked files from an open sheet to the Trash and back. request fills the sheet, move hands
// its picks to runMove, undo starts runUndo, and both tasks end by rebuilding the outcome strip in
// refresh. Session signals call refresh too, so the strip follows the session's current batch plus
// the flow's own notice, dismissed id and lost record. A task may outlive the flow, so it holds
// its route and guarded pointers as locals and leaves the members alone once the flow is gone.
PickFlow::PickFlow(std::function<std::string()> home, std::unique_ptr<PickRoute> route, QObject* parent)
    : QObject(parent), home_(std::move(home)), route_(route ? std::move(route) : std::make_unique<UserPicksRoute>()) {
    connect(&progress_, &ActionProgress::changed, this, &PickFlow::changed);
}

PickFlow::~PickFlow() = default;

void PickFlow::setSession(QuillmoorSession* session) {
    if (session == session_) return;
    for (const auto& connection : sessionConnections_) disconnect(connection);
    sessionConnections_.clear();
    session_ = session;
    if (session_) {
        // Every batch of the session a route may undo, and what its strip says of it.
        for (auto signal : {&QuillmoorSession::lastPickChanged, &QuillmoorSession::lastUninstallChanged,
                            &QuillmoorSession::lastLeftoversBatchChanged, &QuillmoorSession::lastBatchChanged,
                            &QuillmoorSession::lastBatchTrashedBytesChanged})
            sessionConnections_ << connect(session_, signal, this, &PickFlow::refresh);
        sessionConnections_ << connect(session_, &QuillmoorSession::phaseChanged, this, &PickFlow::refresh);
        // Only busy() depends on the number of running actions, so the strip is not rebuilt; the
        // QML busy property is notified by changed, not by busyChanged.
        sessionConnections_ << connect(session_, &QuillmoorSession::actionsRunningChanged, this, [this] {
            emit busyChanged();
            emit changed();
        });
    }
    refresh();
}

QString PickFlow::state() const {
    // Running alone is not enough: until the session holds progress under this flow's action, as
    // during the refusal check, the state still follows the strip.
    if (running_ && !progress_.action().isNull() && session_ && session_->cleanProgressOf(progress_.action()))
        return QStringLiteral("progress");
    return shown_ ? QStringLiteral("pick") : QString();
}

QString PickFlow::progressText() const {
    std::optional<std::string> current;
    if (session_ && !progress_.action().isNull())
        if (const auto progress = session_->cleanProgressOf(progress_.action())) current = progress->current;
    return route_->progressText(current);
}

void PickFlow::request(std::vector<Pick> picks, Refusal refuse) {
    if (picks.empty() || busy()) return;
    std::vector<TrashConfirmItem> rows;
    rows.reserve(picks.size());
    for (const auto& pick : picks) rows.push_back(pick.row);
    picks_ = std::move(picks);
    refuse_ = std::move(refuse);
    confirm_.setItems(std::move(rows), home_ ? home_() : std::string());
    confirming_ = true;
    emit confirmChanged();
}

void PickFlow::cancel() {
    if (!confirming_ && picks_.empty()) return;
    // A sheet closed without moving forgets what it listed: a later move never takes it.
    picks_.clear();
    refuse_ = {};
    // Closed first, then emptied: the sheet goes while it still says what it said, so a screen
    // reader never hears it renamed ("Move 0 items…") as it goes.
    if (std::exchange(confirming_, false)) emit confirmChanged();
    confirm_.setItems({}, {});
}

void PickFlow::move() {
    // Busy (another screen's move or undo, the clean's undo): the sheet stays open until it ends.
    if (!confirming_ || !session_ || busy()) return;
    // Both are taken out before cancel(), which clears the members; it closes the sheet and
    // empties its list while these locals go on to the task.
    std::vector<Pick> picks = std::exchange(picks_, {});
    Refusal refuse = std::exchange(refuse_, {});
    cancel();
    if (picks.empty()) return;
    setRunning(true);
    runMove(std::move(picks), std::move(refuse));
}

QCoro::Task<> PickFlow::runMove(std::vector<Pick> picks, Refusal refuse) {
    const QPointer guard(this);
    QPointer<QuillmoorSession> session = session_;
    QPointer<TrashSoundPlayer> sound = sound_;
    const std::shared_ptr<PickRoute> route = route_;
    std::map<std::string, std::string> refused;
    if (refuse && session) {
        auto checking = offMain(session->pickQueue(), std::move(refuse));
        refused = co_await checking;
    }
    std::vector<FindingItem> items;
    std::vector<std::string> submitted;
    for (auto& pick : picks) {
        // The path is copied before the item may be moved from. With /a, /b and /c on the sheet
        // and /b refused, submitted holds three paths and items two.
        submitted.push_back(pick.item.path);
        if (!refused.contains(pick.item.path)) items.push_back(std::move(pick.item));
    }
    CleanReport report;
    // If every pick was refused, or the session went during the check, nothing moves and the
    // report carries only the refusals.
    if (!items.empty() && session) {
        // If the flow went during the check, the move still runs, under a null id, because there
        // is no progress_ left to follow it.
        const QUuid action = guard ? progress_.begin(session) : QUuid();
        auto moving = route->move(*session, std::move(items), action);
        report = co_await moving;
    }
    // The move's own reason stays where it has one.
    for (auto& [path, reason] : refused) report.failures.emplace(path, std::move(reason));
    if (!report.failures.empty()) qCInfo(logApp) << "picks: not moved to the Trash:" << report.failures.size();
    // The sound is the app's: it plays for a move that ended after the screen went too.
    if (!report.cleanedIDs.empty() && sound) sound->play();
    if (!guard) co_return;
    // Keeps the sheet's order and only the paths the report counts as cleaned. If /a moved and /c
    // failed, done is just /a and noteRefusals hears that something moved.
    std::vector<std::string> done;
    for (const auto& path : submitted)
        if (report.cleanedIDs.contains(path)) done.push_back(path);
    lostRecord_.reset();
    if (report.ledgerError && !done.empty())
        lostRecord_ = LostRecord{report.batch, *report.ledgerError, report.ledgerFile};
    route_->moved(report);
    noteRefusals(report.failures, !done.empty());
    progress_.end();
    setRunning(false);
    emit moveEnded(submitted, done);
    refresh();
}

void PickFlow::undo() {
    if (!session_ || busy()) return;
    if (!route_->undoable(*session_)) {
        // Another kind of batch came after: undoing now would put back its items instead.
        qCWarning(logApp) << "picks: undo refused, the session's last batch is not this screen's";
        refresh();
        return;
    }
    setRunning(true);
    runUndo();
}

QCoro::Task<> PickFlow::runUndo() {
    const QPointer guard(this);
    QPointer<QuillmoorSession> session = session_;
    const std::shared_ptr<PickRoute> route = route_;
    // QCoro starts a task at once, so this part runs inside undo(), right after its check that the
    // session exists and the route has a batch to undo.
    auto undoing = route->undo(*session);
    const RestoreReport report = co_await undoing;
    if (!guard) co_return;
    route_->restored(report);
    lostRecord_.reset();
    notice_ = PickNotice::restored(report);
    setRunning(false);
    emit undoEnded();
    refresh();
}

void PickFlow::setRunning(bool running) {
    running_ = running;
    emit busyChanged();
    emit changed();
}

void PickFlow::noteRefusals(const std::map<std::string, std::string>& failures, bool movedAny) {
    if (failures.empty())
        notice_.reset();
    else
        notice_ = PickNotice::refused(failures, movedAny);
}

void PickFlow::dismiss() {
    notice_.reset();
    lostRecord_.reset();
    // An id is kept, not a flag: the same batch stays hidden through later refreshes, while a new
    // batch has another id and shows.
    dismissedPick_ = session_ ? route_->undoable(*session_) : std::nullopt;
    route_->dismissed();
    refresh();
}

void PickFlow::refresh() {
    std::optional<OutcomeStrip> strip;
    const std::string home = home_ ? home_() : std::string();
    if (session_) strip = route_->strip(*session_, dismissedPick_, notice_, home);
    // An empty optional never equals a batch id, so the warning is added only while that very
    // batch is the undoable one and goes when a later batch takes its place.
    if (strip && lostRecord_ && session_ && route_->undoable(*session_) == lostRecord_->batch) {
        strip->tone = OutcomeStrip::Tone::warning;
        strip->lines.prepend(
            OutcomeStrip::ledgerLine(QStringLiteral("move"), lostRecord_->error, lostRecord_->file, home));
    }
    shown_ = strip.has_value();
    outcome_.setContent(strip.value_or(OutcomeStrip{}));
    emit changed();
}

}  // namespace quillmoor
