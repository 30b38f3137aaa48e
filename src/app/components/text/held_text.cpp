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
    if (bytes < 1) return {};
    return QStringLiteral("%1 can't be removed: %2").arg(formatBytes(bytes), heldReason(hold));
}

}  // namespace quillmoor
