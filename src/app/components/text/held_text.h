// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one line that says what of an item a clean can't take, and why, wherever the item is shown:
// "8 KB can't be removed: “bus” inside is a socket a program may be listening on". A hold whose
// cause is not known (stored by an older version) reads as a folder that can't be changed.

#include <QString>
#include <cstdint>

#include "platform/take_rule.h"

namespace quillmoor {

// Why an item stays, without its size: "“bus” inside is a socket a program may be listening on".
QString heldReason(const platform::Hold& hold);

// "Can't be removed: <why>" for a hold of no bytes (a mount whose folder takes none); "" when
// nothing stays.
QString heldText(std::int64_t bytes, const platform::Hold& hold);

}  // namespace quillmoor
