// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/picks/trash_sound_player.h"

#include <QQmlEngine>

#include "app/app_context.h"
#include "platform/trash_sound.h"
#include "support/log.h"

namespace quillmoor {

// Runs a replaceable callable for each sound request. An empty one passed in is swapped for the
// desktop sound, so there is something to call from construction on.
TrashSoundPlayer::TrashSoundPlayer(Play play, QObject* parent) : QObject(parent) {
    setPlayer(std::move(play));
}

TrashSoundPlayer::~TrashSoundPlayer() = default;

void TrashSoundPlayer::setPlayer(Play play) {
    play_ = play ? std::move(play) : Play([this] {
        // Made inside the callable, so a player set from outside never creates the desktop sound.
        if (!desktopSound_) desktopSound_ = std::make_unique<platform::TrashSound>();
        desktopSound_->play();
    });
}

void TrashSoundPlayer::play() {
    // Counted before the call, so the player already sees itself included.
    ++played_;
    play_();
}

void TrashSoundPlayer::playFor(QObject* viewModel) {
    auto* engine = viewModel ? qmlEngine(viewModel) : nullptr;
    if (auto* context = engine ? AppContext::of(engine) : nullptr) {
        context->trashSound()->play();
        return;
    }
    qCWarning(logApp) << "the Trash sound was asked for by an object no app context made; silent";
}

}  // namespace quillmoor
