// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/backend/device_info.h"

#include <vector>

#include "platform/device_sources.h"
#include "support/path_text.h"
#include "support/shown_text.h"

namespace quillmoor {

// Scanning stops at the first character that is neither a digit nor a dot, so "0.2.0-dev" gives
// "0.2.0" and "v1.2" gives "0".
std::string DeviceInfo::cleanVersion(std::string_view raw) {
    std::size_t length = 0;
    while (length < raw.size() && ((raw[length] >= '0' && raw[length] <= '9') || raw[length] == '.')) ++length;
    std::string cleaned;
    int pieces = 0;
    std::string_view run = raw.substr(0, length);
    while (!run.empty() && pieces < 4) {
        const auto dot = run.find('.');
        const std::string_view piece = run.substr(0, dot);
        // The last piece has no dot after it and must empty the run by hand: npos + 1 wraps to 0,
        // which would take the same piece again.
        run = dot == std::string_view::npos ? std::string_view() : run.substr(dot + 1);
        if (piece.empty()) continue;
        if (pieces++ > 0) cleaned += '.';
        cleaned += piece;
    }
    return cleaned.empty() ? std::string("0") : cleaned;
}

std::string DeviceInfo::hardwareModel() {
    const auto model = platform::hardwareModel();
    if (!model) return "unknown";
    // Decoding and re-encoding replaces invalid UTF-8, which would otherwise make
    // BackendClient::call fail to encode the whole body.
    return pathBytes(decodedText(*model));
}

DeviceInfo DeviceInfo::current(std::string_view appVersion) {
    const platform::OsVersion os = platform::osVersion().value_or(platform::OsVersion{});
    return DeviceInfo{cleanVersion(appVersion),
                      std::to_string(os.major) + "." + std::to_string(os.minor) + "." + std::to_string(os.patch),
                      hardwareModel()};
}

Json DeviceInfo::toJson() const {
    Json json = Json::object();
    json["appVersion"] = appVersion;
    json["osVersion"] = osVersion;
    json["model"] = model;
    return json;
}

// The keys must stay the same as those toJson writes.
DeviceInfo DeviceInfo::fromJson(const Json& json) {
    return DeviceInfo{json::stringAt(json, "appVersion"), json::stringAt(json, "osVersion"),
                      json::stringAt(json, "model")};
}

}  // namespace quillmoor
