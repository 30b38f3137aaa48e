// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/alerts/alert_router.h"

namespace quillmoor {

// Holds the one destination waiting for the main window and signals only real changes.
void AlertRouter::setPending(std::optional<Destination> destination) {
    if (destination == pending_) return;
    pending_ = std::move(destination);
    emit pendingChanged();
}

}  // namespace quillmoor
