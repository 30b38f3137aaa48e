// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the property-list reader and its pre-checks (nesting depth, node count, shared
// values expanded per reference) must refuse hostile input, never crash, recurse without bound or
// run out of memory. Built by tests/fuzz/build.sh, not part of the normal build.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/property_list.h"

namespace {

// Walks what the reader returned, as callers do, and checks the limits it promises.
std::size_t count(const quillmoor::platform::PlistValue& value, std::size_t depth) {
    if (depth > quillmoor::platform::plistMaxDepth + 1) std::abort();
    if (value.kind == quillmoor::platform::PlistValue::Kind::dictionary && value.keys.size() != value.items.size())
        std::abort();
    std::size_t nodes = 1;
    for (const auto& item : value.items) nodes += count(item, depth + 1);
    return nodes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillmoor::platform;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto value = parsePropertyList(bytes)) {
        if (count(*value, 0) > plistMaxNodes) std::abort();
        value->string("CFBundleIdentifier");
    }
    return 0;
}
