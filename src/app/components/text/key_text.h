// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Bytes as a text that is never shown: an id, a row key, a symbol's name, a stored setting, a path
// handed back to C++ or to Qt's file classes. What a screen shows goes through `displayText`
// (support/path_text.h) instead, alone or inside a sentence. In src/app these are the only two
// ways from bytes to text: `scripts/check-shown-names.sh` (ctest app.shown-names) fails on any
// other conversion, and on a key text joined with words, so no name reaches a sentence raw.

#include <QString>
#include <string_view>

namespace quillmoor {

inline QString keyText(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

}  // namespace quillmoor
