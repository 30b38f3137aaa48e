// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/error_text.h"

#include <cstring>

namespace quillmoor {

namespace {

// strerror_r comes in two forms: GNU returns the text (maybe not in `buffer`), XSI fills `buffer`.
[[maybe_unused]] const char* pick(const char* text, const char*) {
    return text;
}
[[maybe_unused]] const char* pick(int failed, const char* buffer) {
    return failed == 0 ? buffer : nullptr;
}

}  // namespace

std::string errorText(int code) {
    char buffer[256] = {};
    const char* text = pick(::strerror_r(code, buffer, sizeof buffer), buffer);
    if (!text || !*text) return "Unknown error " + std::to_string(code);
    return text;
}

}  // namespace quillmoor
