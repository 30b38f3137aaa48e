// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The values a scan produces: rule hits, running counts, the final summary, the events the
// walker streams, and the size figures of a volume.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/scan/scan_extras.h"
#include "platform/take_rule.h"
#include "support/date.h"
#include "support/json.h"

namespace quillmoor {

struct Hit {
    std::string ruleID;
    std::string path;        // absolute, as the walk reached it, no trailing "/"
    std::int64_t bytes = 0;  // a folder's bytes include everything counted below it
    std::uint64_t inode = 0;
    Date modified;  // the path's own modification time
    bool isDirectory = false;
    // Of `bytes`, what a clean could not take (see take_rule.h), and why.
    std::int64_t unremovableBytes = 0;
    platform::Hold hold = {};
    bool operator==(const Hit&) const = default;
};

// Running totals since the scan began; they never decrease.
struct ScanProgress {
    std::int64_t files = 0;         // non-folder entries, each hard-linked file once
    std::int64_t bytes = 0;         // allocated bytes of counted files and walked folders
    std::int64_t inaccessible = 0;  // what the walk could not look at
    bool operator==(const ScanProgress&) const = default;
};

struct ScanSummary {
    std::int64_t files = 0;
    std::int64_t bytes = 0;
    std::int64_t inaccessible = 0;
    double duration = 0;  // seconds, monotonic clock
    bool operator==(const ScanSummary&) const = default;
};

struct DiskInfo {
    std::int64_t total = 0;
    std::int64_t available = 0;
    // The volume holding `path`; total 0 and available 0 when it cannot be queried. Blocks while
    // the file system answers: call it off the GUI thread.
    static DiskInfo current(const std::string& path);
    bool operator==(const DiskInfo&) const = default;
};

// What the walker's stream delivers: batches, then one final batch and one finished event.
struct ScanBatch {
    std::vector<Hit> hits;
    ScanProgress progress;
};
struct ScanFinished {
    ScanSummary summary;
    ScanExtras extras;
    // The version pin files the walk met (".python-version", "rust-toolchain.toml",
    // "rust-toolchain"), at most maxToolchainPins, in no set order. Not stored with the extras:
    // they only decide the tags of this scan's toolchain findings.
    std::vector<std::string> toolchainPins{};
};

// Pin files beyond this many are not collected (each costs a small read at the scan's end).
inline constexpr std::size_t maxToolchainPins = 4096;

// True for the names of the files that choose a language version for the folder they are in.
bool isToolchainPinName(std::string_view name);
using ScanEvent = std::variant<ScanBatch, ScanFinished>;

Json toJson(const Hit& hit);
Json toJson(const ScanSummary& summary);
Json toJson(const DiskInfo& disk);
// Decoders throw DecodingError on a missing key or a wrong type.
Hit hitFromJson(const Json& value);
// {"cause", "at" (left out when empty), "mode" and "specials" (left out when 0)}; a cause this
// version does not know reads as a folder that can't be changed. Throws DecodingError.
Json toJson(const platform::Hold& hold);
platform::Hold holdFromJson(const Json& value);
ScanSummary scanSummaryFromJson(const Json& value);
DiskInfo diskInfoFromJson(const Json& value);

}  // namespace quillmoor
