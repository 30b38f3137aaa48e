// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The move-to-Trash sound as a service of the app (one in AppContext): the desktop's sound
// (platform::TrashSound) unless a test sets a player of its own, so tests can tell that a screen
// gave the sound without a sound server.
//
// Thread: GUI thread.

#include <QObject>
#include <functional>

namespace quillmoor {

class TrashSoundPlayer : public QObject {
    Q_OBJECT
public:
    using Play = std::function<void()>;

    // Without a player, the process's TrashSound plays.
    explicit TrashSoundPlayer(Play play = {}, QObject* parent = nullptr);

    // Stops the sound if it still plays and starts it again.
    void play();
    // How many times play() was called.
    int played() const { return played_; }
    void setPlayer(Play play);

    // The sound of the app context of the engine that made `viewModel`; the process's TrashSound
    // for an object no engine made.
    static void playFor(QObject* viewModel);

private:
    Play play_;
    int played_ = 0;
};

}  // namespace quillmoor
