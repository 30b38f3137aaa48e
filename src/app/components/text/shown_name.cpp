// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/text/shown_name.h"

namespace quillmoor {

QString markupEscaped(const QString& text) {
    // Styled text folds every space into a plain one, a no-break space too; only the entity keeps
    // a size's number and unit on one line.
    return text.toHtmlEscaped().replace(QChar(0x00A0), QStringLiteral("&nbsp;"));
}

}  // namespace quillmoor
