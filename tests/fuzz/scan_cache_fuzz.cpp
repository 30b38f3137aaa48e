// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the scan-cache decoder must refuse a damaged or hostile cache with nullopt,
// never crash, and whatever it accepts must encode and decode to the same contents.
// Built by tests/fuzz/build.sh, not part of the normal build.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/store/scan_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillmoor;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto contents = ScanCache::decode(text);
    if (!contents) return 0;
    std::string encoded;
    try {
        encoded = ScanCache::encode(*contents);
    } catch (const std::exception&) {
        return 0;  // a value JSON cannot hold (text that is not UTF-8) is refused on saving
    }
    const auto again = ScanCache::decode(encoded);
    if (!again || ScanCache::encode(*again) != encoded) std::abort();
    return 0;
}
