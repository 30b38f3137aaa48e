// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A name that comes from outside (a file's, a folder's, an app's, a rule's) as a screen shows it,
// so what the user reads is the name itself and nothing it could do to the text around it:
// - a line feed reads "↵" and a tab "⇥"; every other control character (C0, DEL, C1, the line
//   and paragraph separators) and every explicit direction control (embeddings, overrides,
//   isolates: U+202A-U+202E, U+2066-U+2069) shows as its code ("[U+202E]"), so a name can neither
//   break the line nor reverse itself or its neighbours;
// - a name with right-to-left letters is isolated (U+2068 ... U+2069), so it keeps its own order
//   inside a sentence without moving the words around it.
// Anything else, letters of every script and the U+FFFD that stands for bytes that are not UTF-8,
// is left as it is. Show the result as plain text; `markupEscaped` for a styled sentence.

#include <QString>

namespace quillmoor {

QString shownName(const QString& name);

// `text` with the characters markup reads (<, >, &, ") escaped, for a sentence shown as styled text.
QString markupEscaped(const QString& text);

}  // namespace quillmoor
