// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// `shownName` (support/shown_text.h) is the one rule for a name from outside on a screen; show its
// result as plain text, or `markupEscaped` inside a styled sentence.

#include <QString>

#include "support/shown_text.h"

namespace quillmoor {

// `text` with the characters markup reads (<, >, &, ") escaped and a no-break space as its entity
// (which styled text keeps), for a sentence shown as styled text.
QString markupEscaped(const QString& text);

}  // namespace quillmoor
