// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/text/shown_name.h"

#include <QList>
#include <algorithm>

namespace quillmoor {

namespace {

constexpr char16_t firstIsolate = u'\u2068';  // FIRST STRONG ISOLATE
constexpr char16_t popIsolate = u'\u2069';

bool directionControl(char32_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

QString shownName(const QString& name) {
    // Already shown: an isolated name holds no other direction control.
    if (name.size() >= 2 && name.front() == QChar(firstIsolate) && name.back() == QChar(popIsolate)) {
        const auto inner = QStringView(name).mid(1, name.size() - 2);
        if (std::none_of(inner.begin(), inner.end(), [](QChar c) { return directionControl(c.unicode()); }))
            return name;
    }
    QString shown;
    shown.reserve(name.size() + 2);
    bool rightToLeft = false;
    for (const char32_t c : name.toUcs4()) {
        if (c == u'\n') {
            shown += QChar(u'\u21B5');  // ↵
        } else if (c == u'\t') {
            shown += QChar(u'\u21E5');  // ⇥
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || directionControl(c)) {
            shown += QStringLiteral("[U+%1]").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
        } else {
            const auto direction = QChar::direction(c);
            if (direction == QChar::DirR || direction == QChar::DirAL) rightToLeft = true;
            shown += QString::fromUcs4(&c, 1);
        }
    }
    if (rightToLeft) return QChar(firstIsolate) + shown + QChar(popIsolate);
    return shown;
}

QString markupEscaped(const QString& text) {
    return text.toHtmlEscaped();
}

}  // namespace quillmoor
