// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A sentence that must keep its byte counts whole in a narrow line: its words give way, each cut
// in its middle with "…" (so both the start of the sentence and the name beside a figure keep
// something), the longest first, while every figure stays as it is. Only when the
// figures alone are wider than the line is the sentence cut like any other.

#include <QFont>
#include <QString>

namespace quillmoor {

// `text` as it fits in `width` pixels of `font`.
QString fitKeepingFigures(const QString& text, const QFont& font, qreal width);

}  // namespace quillmoor
