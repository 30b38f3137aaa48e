// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/shown_text.h"

#include <algorithm>
#include <iterator>

namespace quillmoor {

namespace {

// Turns names into text for the screen in which control characters can be seen and right-to-left
// letters do not reorder what stands around them. shownName returns printable ASCII untouched and
// passes other names, as whole code points, through appendShown, which calls itself for the text
// inside an isolate pair. If a right-to-left letter stood outside such a pair, the whole result is
// wrapped in an isolate of its own.
constexpr char32_t firstIsolate = 0x2068;  // FIRST STRONG ISOLATE
constexpr char32_t popIsolate = 0x2069;

bool directionControl(char32_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool otherControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

bool rightToLeft(char32_t c) {
    const auto direction = QChar::direction(c);
    return direction == QChar::DirR || direction == QChar::DirAL;
}

// Appends `text`'s characters with the controls made visible; returns whether a right-to-left
// letter stood outside a kept isolate.
bool appendShown(const std::u32string& text, QString& shown) {
    bool foundRightToLeft = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c == firstIsolate) {
            // An isolate is kept only when the next direction control is its closing mark.
            // Otherwise the opening mark falls through and is spelled out as [U+2068].
            const auto end = std::find_if(text.begin() + std::ptrdiff_t(i) + 1, text.end(), directionControl);
            if (end != text.end() && *end == popIsolate) {
                const auto close = std::size_t(std::distance(text.begin(), end));
                shown += QChar(char16_t(firstIsolate));
                // The returned flag is not used: letters in a kept isolate are already contained
                // and do not call for the outer wrapping.
                appendShown(text.substr(i + 1, close - i - 1), shown);
                shown += QChar(char16_t(popIsolate));
                i = close;
                continue;
            }
        }
        if (c == U'\n') {
            shown += QChar(u'\u21B5');  // ↵
        } else if (c == U'\t') {
            shown += QChar(u'\u21E5');  // ⇥
        } else if (otherControl(c) || directionControl(c)) {
            // Padded to at least four hex digits, so the bell character shows as [U+0007].
            shown += QStringLiteral("[U+%1]").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
        } else {
            foundRightToLeft = foundRightToLeft || rightToLeft(c);
            if (QChar::requiresSurrogates(c))
                shown += QString::fromUcs4(&c, 1);
            else
                shown += QChar(char16_t(c));
        }
    }
    return foundRightToLeft;
}

}  // namespace

QString decodedText(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString shownName(const QString& name) {
    // Most names are printable ASCII, which this leaves as it is.
    if (std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; }))
        return name;
    QString shown;
    shown.reserve(name.size() + 2);
    if (!appendShown(name.toStdU32String(), shown)) return shown;
    return QChar(char16_t(firstIsolate)) + shown + QChar(char16_t(popIsolate));
}

}  // namespace quillmoor
