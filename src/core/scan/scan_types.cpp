// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/scan/scan_types.h"

#include "platform/system_info.h"
#include "support/path_text.h"

namespace quillmoor {

DiskInfo DiskInfo::current(const std::string& path) {
    const auto capacity = platform::volumeCapacity(path);
    if (!capacity) return {};
    return {capacity->total, capacity->available};
}

bool isToolchainPinName(std::string_view name) {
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
    return h;
}

ScanSummary scanSummaryFromJson(const Json& v) {
    return {json::int64At(v, "files"), json::int64At(v, "bytes"), json::int64At(v, "inaccessible"),
            json::doubleAt(v, "duration")};
}

DiskInfo diskInfoFromJson(const Json& v) {
    return {json::int64At(v, "total"), json::int64At(v, "available")};
}

}  // namespace quillmoor
