// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/strips/pick_strip.h"

#include "app/components/strips/pick_move.h"
#include "core/session/quillmoor_session.h"

namespace quillmoor {

// Combines the session's last pick, the notice a move or undo leaves and the progress of a running
// action into what the strip shows. noteMove() and undo() change only the notice, so a refresh()
// must follow them before the outcome tells it; dismiss() refreshes by itself. Progress steps are
// passed on as changed() without the outcome being worked out again.
PickStrip::PickStrip(std::function<std::string()> home, QObject* parent) : QObject(parent), home_(std::move(home)) {
    connect(&progress_, &ActionProgress::changed, this, &PickStrip::changed);
}

QString PickStrip::state(bool busy) const {
    // Progress wins over an outcome, but a busy screen falls back to the outcome while the session
    // holds no progress for the action.
    if (busy && !progress_.action().isNull() && session_ && session_->cleanProgressOf(progress_.action()))
        return QStringLiteral("progress");
    return shown_ ? QStringLiteral("pick") : QString();
}

std::optional<std::string> PickStrip::movingItem() const {
    if (!session_ || progress_.action().isNull()) return std::nullopt;
    const auto progress = session_->cleanProgressOf(progress_.action());
    return progress ? progress->current : std::nullopt;
}

void PickStrip::noteMove(const std::map<std::string, std::string>& failures, bool movedAny) {
    if (failures.empty())
        notice_.reset();
    else
        notice_ = PickNotice::refused(failures, movedAny);
}

QCoro::Task<bool> PickStrip::undo(QPointer<RecentlyMoved> moved, std::function<void(const RestoreReport&)> cameBack) {
    // Taken before the await, since `this` may be destroyed by the time the report arrives and
    // notice_ would then be written into freed memory.
    const QPointer guard(this);
    auto undoing = PickMove::undo(session_, std::move(moved), std::move(cameBack));
    const RestoreReport report = co_await undoing;
    if (!guard) co_return false;
    notice_ = PickNotice::restored(report);
    co_return true;
}

void PickStrip::dismiss() {
    notice_.reset();
    dismissedPick_.reset();
    if (session_ && session_->lastPick()) dismissedPick_ = session_->lastPick()->id;
    refresh();
}

void PickStrip::refresh() {
    std::optional<QuillmoorSession::PickBatch> pick;
    // An empty dismissedPick_ differs from every id, so with nothing dismissed the last pick
    // shows.
    if (session_ && session_->lastPick() && session_->lastPick()->id != dismissedPick_) pick = session_->lastPick();
    shown_ = pick || notice_;
    outcome_.setContent(PickOutcomeStrip::content(pick, notice_, home_ ? home_() : std::string()));
    emit changed();
}

}  // namespace quillmoor
