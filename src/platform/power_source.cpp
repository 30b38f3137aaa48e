// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/power_source.h"

#include <cstdio>
#include <string_view>

#include "platform/folder_listing.h"
#include "support/path_text.h"

namespace quillmoor::platform {

namespace {

// The first line of a small sysfs attribute; empty when unreadable. Sysfs entries are links, so
// they are read through them.
std::string attribute(const std::string& supply, const char* name) {
    std::string value;
    if (FILE* file = std::fopen(joinPath(supply, name).c_str(), "re")) {
        char buffer[64] = {};
        if (std::fgets(buffer, sizeof buffer, file)) value = buffer;
        std::fclose(file);
    }
    while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
    return value;
}

}  // namespace

bool onACPower(const std::string& supplies) {
    bool battery = false;
    for (const auto& name : sortedEntryNames(supplies)) {
        const std::string supply = joinPath(supplies, name);
        const std::string type = attribute(supply, "type");
        if ((type == "Mains" || type == "USB") && attribute(supply, "online") == "1") return true;
        if (type == "Battery" && attribute(supply, "scope") != "Device") battery = true;
    }
    return !battery;
}

}  // namespace quillmoor::platform
