// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The strip under a screen that moves picked files to the Trash (explore, large files,
// duplicates): the progress of the screen's own move while it runs, then the pick outcome
// (`PickOutcomeStrip::content`) of the session's last pick and of what the last move or undo
// reported, until the user dismisses it.
//
//     state(busy)   "progress"  the screen is busy and its move reports progress
//                   "pick"      a batch can still be undone (and was not dismissed), or a notice is held
//                   ""          otherwise
//
// The screen keeps its busy flag (what counts as busy is its own) and its `stripChanged`, which
// follows `changed`: every refresh() and every progress step. noteMove(), clearNotice() and undo()
// only change the notice; it shows at the next refresh(), which the screen calls once the rest of
// its state is settled, so the strip never tells a state the screen has not reached.
//
//     auto undoing = strip_.undo(moved_);
//     if (!co_await undoing) co_return;  // the screen went meanwhile
//
// Thread: GUI thread.

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QUuid>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/components/strips/action_progress.h"
#include "app/components/strips/outcome_model.h"
#include "app/components/strips/pick_outcome.h"
#include "app/components/strips/recently_moved.h"

namespace quillmoor {

class QuillmoorSession;

class PickStrip : public QObject {
    Q_OBJECT

public:
    // `home` is the screen's home folder, asked at each refresh (the failure lines shorten paths by it).
    explicit PickStrip(std::function<std::string()> home, QObject* parent = nullptr);

    void setSession(QuillmoorSession* session) { session_ = session; }

    ActionProgress* progress() { return &progress_; }
    OutcomeModel* outcome() { return &outcome_; }
    const std::optional<PickNotice>& notice() const { return notice_; }

    QString state(bool busy) const;
    // The display name of the item the screen's move is at, as the session's progress tells it.
    std::optional<std::string> movingItem() const;

    // What a move (or the check before it) refused, and whether it moved anything; nothing refused
    // leaves no notice.
    void noteMove(const std::map<std::string, std::string>& failures, bool movedAny);
    void clearNotice() { notice_.reset(); }

    // Puts the session's last pick back (`PickMove::undo`, `cameBack` as there) and notes what came
    // back. False when the strip, and so its screen, went during the await.
    QCoro::Task<bool> undo(QPointer<RecentlyMoved> moved, std::function<void(const RestoreReport&)> cameBack = {});

    // Hides the notice and the batch shown now; a later batch shows again.
    void dismiss();
    void refresh();

signals:
    void changed();

private:
    std::function<std::string()> home_;
    QPointer<QuillmoorSession> session_;
    std::optional<PickNotice> notice_;
    std::optional<QUuid> dismissedPick_;
    bool shown_ = false;  // a batch or a notice
    ActionProgress progress_;
    OutcomeModel outcome_;
};

}  // namespace quillmoor
