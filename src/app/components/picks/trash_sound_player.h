// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The move-to-Trash sound as a service of the app (one in AppContext): the desktop's sound
// (platform::TrashSound, made at the first play and stopped with this player) unless a test sets a
// player of its own, so tests can tell that a screen gave the sound without a sound server.
//
// Thread: GUI thread.

#include <QObject>
#include <functional>
#include <memory>

namespace quillmoor::platform {
class TrashSound;
}

namespace quillmoor {

class TrashSoundPlayer : public QObject {
    Q_OBJECT
public:
    using Play = std::function<void()>;

    // Without a player, the desktop's sound plays.
    explicit TrashSoundPlayer(Play play = {}, QObject* parent = nullptr);
    ~TrashSoundPlayer() override;

    // Stops the sound if it still plays and starts it again.
    void play();
    // How many times play() was called.
    int played() const { return played_; }
    void setPlayer(Play play);

    // The sound of the app context of the engine that made `viewModel`; none (logged) for an object
    // no engine with a context made.
    static void playFor(QObject* viewModel);

private:
    Play play_;
    std::unique_ptr<platform::TrashSound> desktopSound_;
    int played_ = 0;
};

}  // namespace quillmoor
