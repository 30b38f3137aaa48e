// SPDX-License-Identifier: GPL-3.0-or-later
#include "held_text.h"

#include "app/components/text/formatters.h"

namespace quillmoor {

QString heldReason(const platform::Hold& hold) {
    platform::Hold shown = hold;
    if (shown.cause == platform::HoldCause::none) shown.cause = platform::HoldCause::lockedFolder;
    return QString::fromStdString(platform::holdReason(shown));
}

QString heldText(std::int64_t bytes, const platform::Hold& hold) {
    // Held with no blocks of its own to count (a file system mounted there): only why.
    if (bytes < 1)
        return hold.cause == platform::HoldCause::none ? QString()
                                                       : QStringLiteral("Can't be removed: %1").arg(heldReason(hold));
    return QStringLiteral("%1 can't be removed: %2").arg(formatBytes(bytes), heldReason(hold));
}

}  // namespace quillmoor
