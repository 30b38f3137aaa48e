// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/text/shown_name.h"

namespace quillmoor {

QString markupEscaped(const QString& text) {
    return text.toHtmlEscaped();
}

}  // namespace quillmoor
