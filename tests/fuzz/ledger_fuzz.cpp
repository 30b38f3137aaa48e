// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the undo ledger's file decoder must refuse a bad document with DecodingError and
// count a bad entry without throwing, never crash; every entry it keeps survives a round trip.
// Built by tests/fuzz/build.sh, not part of the normal build.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/clean/ledger_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillmoor;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const LedgerDocument document = decodeLedger(text);
        Json again = Json::array();
        for (const auto& entry : document.entries) again.push_back(toJson(entry));
        const LedgerDocument reread = decodeLedger(json::dump(again));
        if (reread.dropped != 0 || reread.entries != document.entries) std::abort();
    } catch (const DecodingError&) {
    }
    return 0;
}
