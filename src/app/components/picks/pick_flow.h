// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one way a screen moves picked files to the Trash and puts them back (explore, large files,
// duplicates, leftovers, apps): the confirmation sheet's items, the move, its progress, the strip
// of its outcome with Undo, and the sound. The screen hands in its picks with their sheet rows
// and, when it has one, its refusal rule; everything else is here. What kind of batch moves (the
// user's picks unless the screen hands another `PickRoute`) is the route's (`pick_route.h`).
//
//     request(picks, refuse)  the sheet opens over these picks                 confirming
//     cancel()                the sheet closes and drops its picks
//     move()                  the sheet's picks go to the Trash; nothing while busy (this flow's or
//                             any other action of the session runs): the sheet stays
//     undo()                  the route's batch comes back (nothing when the session has none)
//     dismiss()               the strip hides until a later batch
//
// A move whose undo record could not be saved says so, and why, on its strip (every route).
//
//     state   "progress"  this flow's move runs and reports progress
//             "pick"      a batch can still be undone (and was not dismissed), or a notice is held
//             ""          otherwise
//
// What moved or came back reaches every screen through the session's `trashChanged`, not through
// here, so a screen gone meanwhile, or another screen, is right too. The screen hears `moveEnded`
// only while the flow (its member) exists, and the strip shows the outcome after that, so it never
// tells a state the screen has not reached.
//
// QML: one object, the screen's `pick` (`vm.pick.state`, `vm.pick.undo()`, ...).
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QUuid>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/components/picks/pick_route.h"
#include "app/components/picks/trash_sound_player.h"
#include "app/components/strips/action_progress.h"
#include "app/components/strips/outcome_model.h"
#include "app/components/strips/pick_outcome.h"
#include "app/components/strips/trash_confirm.h"

#ifndef Q_MOC_RUN
#include "core/session/quillmoor_session.h"
#endif

namespace quillmoor {

class PickFlow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A screen's view model holds its pick flow")
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    Q_PROPERTY(quillmoor::ActionProgress* progress READ progress CONSTANT)
    Q_PROPERTY(quillmoor::OutcomeModel* outcome READ outcome CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool confirming READ confirming NOTIFY confirmChanged)
    Q_PROPERTY(quillmoor::TrashConfirm* confirm READ confirm CONSTANT)

public:
    struct Pick {
        FindingItem item;
        TrashConfirmItem row;  // how the sheet lists it
    };
    // The screen's last word on its picks, run off the GUI thread right before the move: the
    // paths it refuses now, with the reason each is told by. It holds what it reads by value.
    using Refusal = std::function<std::map<std::string, std::string>()>;

    // `home` is the screen's home folder, asked when needed (rows and failure lines shorten by it).
    // `route` says what kind of batch moves; the user's picks when none.
    explicit PickFlow(std::function<std::string()> home, std::unique_ptr<PickRoute> route = {},
                      QObject* parent = nullptr);
    ~PickFlow() override;

    void setSession(QuillmoorSession* session);
    // The app's move-to-Trash sound (AppContext's); none plays without one.
    void setSound(TrashSoundPlayer* sound) { sound_ = sound; }
    // The app's steady clock (AppContext's), which paces what a screen reader hears of the progress.
    void setClock(ReadingPace::Clock clock) { progress_.setClock(std::move(clock)); }

    QString state() const;
    QString progressText() const;
    ActionProgress* progress() { return &progress_; }
    OutcomeModel* outcome() { return &outcome_; }
    // This flow's move or undo, or any other action of the session, runs.
    bool busy() const { return running_ || (session_ && session_->actionsRunning() > 0); }
    bool confirming() const { return confirming_; }
    TrashConfirm* confirm() { return &confirm_; }
    const std::optional<PickNotice>& notice() const { return notice_; }

    // Opens the sheet over `picks` (replacing any open one); nothing when busy or with no picks.
    void request(std::vector<Pick> picks, Refusal refuse = {});
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void move();
    Q_INVOKABLE void undo();
    Q_INVOKABLE void dismiss();

    // What a check before the sheet refused, and whether anything moved; nothing refused leaves
    // no notice. Shown at the next refresh().
    void noteRefusals(const std::map<std::string, std::string>& failures, bool movedAny);
    void clearNotice() { notice_.reset(); }
    // Works out the strip again from the session's last pick and the notice.
    void refresh();

signals:
    void changed();
    // busy() may have changed (the screen's buttons follow it).
    void busyChanged();
    void confirmChanged();
    // The screen's move ended: `submitted` the paths the sheet listed, `done` those now in the Trash.
    void moveEnded(const std::vector<std::string>& submitted, const std::vector<std::string>& done);
    // The screen's undo ended.
    void undoEnded();

private:
    QCoro::Task<> runMove(std::vector<Pick> picks, Refusal refuse);
    QCoro::Task<> runUndo();
    void setRunning(bool running);

    std::function<std::string()> home_;
    QPointer<QuillmoorSession> session_;
    QList<QMetaObject::Connection> sessionConnections_;
    QPointer<TrashSoundPlayer> sound_;
    std::vector<Pick> picks_;  // what the open sheet lists
    Refusal refuse_;
    bool confirming_ = false;
    bool running_ = false;
    std::optional<PickNotice> notice_;
    std::optional<QUuid> dismissedPick_;
    // The last move's batch whose undo record could not be saved, with the save error and the
    // ledger's file: said on the strip while that batch is the one its Undo puts back.
    struct LostRecord {
        QUuid batch;
        std::string error;
        std::string file;
    };
    std::optional<LostRecord> lostRecord_;
    std::shared_ptr<PickRoute> route_;  // a move or undo still running keeps it
    bool shown_ = false;                // a batch or a notice
    ActionProgress progress_;
    OutcomeModel outcome_;
    TrashConfirm confirm_;
};

}  // namespace quillmoor
