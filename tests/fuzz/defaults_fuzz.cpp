// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the defaults decoder must keep what decodes and refuse the rest, never crash
// (deep nesting included), and what it keeps must encode and decode to the same file text.
// Built by tests/fuzz/build.sh, not part of the normal build.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/user_defaults.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using quillmoor::platform::UserDefaults;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    bool damaged = false;
    const auto values = UserDefaults::decodeEntries(text, damaged);
    const std::string encoded = UserDefaults::encodeEntries(values);
    bool again = false;
    const auto reread = UserDefaults::decodeEntries(encoded, again);
    if (again || UserDefaults::encodeEntries(reread) != encoded) std::abort();
    return 0;
}
