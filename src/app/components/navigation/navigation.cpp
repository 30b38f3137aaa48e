// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/navigation/navigation.h"

namespace quillmoor {

// Stores what the shell tells the screens and emits a signal only when a value differs, so pushing
// the same state again wakes no listener.
void Navigation::setAccess(nav::Access access, bool card) {
    if (access == access_ && card == accessCard_) return;
    access_ = access;
    accessCard_ = card;
    emit accessChanged();
}

void Navigation::setLeftoverFocus(std::optional<nav::LeftoverFocus> focus) {
    if (focus == leftoverFocus_) return;
    leftoverFocus_ = std::move(focus);
    emit leftoverFocusChanged();
}

}  // namespace quillmoor
