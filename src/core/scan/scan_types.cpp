// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/scan/scan_types.h"

#include <array>
#include <utility>

#include "platform/system_info.h"
#include "support/path_text.h"

namespace quillmoor {

// Converts scan results to JSON and back, recognises version pin names and asks the platform for a
// volume's size. Each encoder has a decoder that must use the same keys. Optional parts are
// written only when they differ from their defaults, and the decoders leave the default in place
// when the key is missing. A hit carries its hold as a nested object, encoded and decoded by the
// hold functions here.
DiskInfo DiskInfo::current(const std::string& path) {
    const auto capacity = platform::volumeCapacity(path);
    if (!capacity) return {};
    return {capacity->total, capacity->available};
}

bool isToolchainPinName(std::string_view name) {
    // The whole name must match, case included: "rust-toolchain.toml.bak" is not a pin file.
    return name == ".python-version" || name == "rust-toolchain.toml" || name == "rust-toolchain";
}

Json toJson(const Hit& hit) {
    Json out = Json::object();
    out["ruleID"] = hit.ruleID;
    out["path"] = pathToJson(hit.path);
    out["bytes"] = hit.bytes;
    out["inode"] = hit.inode;
    out["modified"] = hit.modified.sinceReference();
    out["isDirectory"] = hit.isDirectory;
    if (hit.unremovableBytes != 0) out["unremovableBytes"] = hit.unremovableBytes;
    // A hold without a cause is skipped entirely; holdFromJson requires "cause", and the table of
    // names has no entry for none.
    if (hit.hold.cause != platform::HoldCause::none) out["hold"] = toJson(hit.hold);
    return out;
}

Json toJson(const ScanSummary& s) {
    Json out = Json::object();
    out["files"] = s.files;
    out["bytes"] = s.bytes;
    out["inaccessible"] = s.inaccessible;
    out["duration"] = s.duration;
    return out;
}

Json toJson(const DiskInfo& d) {
    Json out = Json::object();
    out["total"] = d.total;
    out["available"] = d.available;
    return out;
}

Hit hitFromJson(const Json& v) {
    Hit h;
    h.ruleID = json::stringAt(v, "ruleID");
    h.path = pathAt(v, "path");
    h.bytes = json::int64At(v, "bytes");
    h.inode = json::uint64At(v, "inode");
    h.modified = Date::fromReference(json::doubleAt(v, "modified"));
    h.isDirectory = json::boolAt(v, "isDirectory");
    if (const Json* rest = json::optional(v, "unremovableBytes"))
        h.unremovableBytes = json::asInt64(*rest, "unremovableBytes");
    if (const Json* hold = json::optional(v, "hold")) h.hold = holdFromJson(*hold);
    return h;
}

namespace {
// Used in both directions, so a cause added here can be written and read at once. Changing a name
// makes data stored under the old one read as lockedFolder.
constexpr std::array<std::pair<platform::HoldCause, std::string_view>, 4> holdNames{{
    {platform::HoldCause::lockedFolder, "lockedFolder"},
    {platform::HoldCause::unreadable, "unreadable"},
    {platform::HoldCause::special, "special"},
    {platform::HoldCause::mount, "mount"},
}};
}  // namespace

Json toJson(const platform::Hold& hold) {
    Json out = Json::object();
    for (const auto& [cause, name] : holdNames) {
        if (cause == hold.cause) out["cause"] = std::string(name);
    }
    if (!hold.at.empty()) out["at"] = pathToJson(hold.at);
    if (hold.mode != 0) out["mode"] = hold.mode;
    if (hold.specials != 0) out["specials"] = hold.specials;
    return out;
}

platform::Hold holdFromJson(const Json& value) {
    platform::Hold hold;
    // Set before the lookup so that it survives when no name matches. A missing "cause" key is
    // different: stringAt throws.
    hold.cause = platform::HoldCause::lockedFolder;
    const std::string cause = json::stringAt(value, "cause");
    for (const auto& [known, name] : holdNames) {
        if (cause == name) hold.cause = known;
    }
    if (const Json* at = json::optional(value, "at")) hold.at = pathFromJson(*at, "at");
    if (const Json* mode = json::optional(value, "mode"))
        hold.mode = static_cast<unsigned>(json::asInt64(*mode, "mode"));
    if (const Json* count = json::optional(value, "specials")) hold.specials = json::asInt64(*count, "specials");
    return hold;
}

ScanSummary scanSummaryFromJson(const Json& v) {
    // The values fill ScanSummary by position, so they must follow the order of its fields. The
    // first three share a type, and swapping two of them would still compile.
    return {json::int64At(v, "files"), json::int64At(v, "bytes"), json::int64At(v, "inaccessible"),
            json::doubleAt(v, "duration")};
}

DiskInfo diskInfoFromJson(const Json& v) {
    // Also by position: total first, then available.
    return {json::int64At(v, "total"), json::int64At(v, "available")};
}

}  // namespace quillmoor
