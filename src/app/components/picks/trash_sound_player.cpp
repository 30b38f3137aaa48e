// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/picks/trash_sound_player.h"

#include <QQmlEngine>

#include "app/app_context.h"
#include "platform/trash_sound.h"

namespace quillmoor {

TrashSoundPlayer::TrashSoundPlayer(Play play, QObject* parent) : QObject(parent) {
    setPlayer(std::move(play));
}

void TrashSoundPlayer::setPlayer(Play play) {
    play_ = play ? std::move(play) : Play([] { platform::TrashSound::shared().play(); });
}

void TrashSoundPlayer::play() {
    ++played_;
    play_();
}

void TrashSoundPlayer::playFor(QObject* viewModel) {
    auto* engine = viewModel ? qmlEngine(viewModel) : nullptr;
    if (auto* context = engine ? AppContext::of(engine) : nullptr) {
        context->trashSound()->play();
        return;
    }
    platform::TrashSound::shared().play();
}

}  // namespace quillmoor
