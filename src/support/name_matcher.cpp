// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/name_matcher.h"

#include <algorithm>

#include "support/path_text.h"
#include "support/shown_text.h"

namespace quillmoor {

namespace {

bool isAscii(std::string_view text) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative and pass the
    // test.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

}  // namespace

NameMatcher::NameMatcher(const QString& term) : term_(term), ascii_(isAscii(term.toStdString())) {
    // For any other term lowered_ stays empty, and the call operator then never reads it.
    if (ascii_) {
        for (const QChar c : term) lowered_.push_back(asciiLower(char(c.unicode())));
    }
}

bool NameMatcher::operator()(const std::string& name) const {
    // Both sides must be ASCII, since case folding can match an ASCII letter with a non-ASCII one.
    if (!ascii_ || !isAscii(name)) return decodedText(name).contains(term_, Qt::CaseInsensitive);
    const auto found = std::search(name.begin(), name.end(), lowered_.begin(), lowered_.end(),
                                   [](char a, char b) { return asciiLower(a) == b; });
    // An empty term in an empty name finds begin, which equals end, so it needs its own test.
    return found != name.end() || lowered_.empty();
}

}  // namespace quillmoor
