// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/apps/uninstall_plan.h"

#include "platform/flatpak.h"
#include "support/byte_math.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

const char* baseLabel(DataLocationKind kind) {
    switch (kind) {
        case DataLocationKind::applicationSupport:
            return "Application Support";
        case DataLocationKind::caches:
            return "Caches";
        case DataLocationKind::containers:
            return "Containers";
        case DataLocationKind::groupContainers:
            return "Group Containers";
        case DataLocationKind::preferences:
            return "Settings";
        case DataLocationKind::savedState:
        case DataLocationKind::logs:
            return "Saved state & logs";
        case DataLocationKind::httpStorages:
        case DataLocationKind::webKit:
            return "Web data";
    }
    return "";
}

}  // namespace

UninstallPlan::UninstallPlan(AppInfo info) : app(std::move(info)), refusal(refusalFor(app)) {
    items.push_back(
        {std::string(lastComponent(app.bundle.path)), app.bundle.path, app.bundle.bytes, !refusal, true, true});
    for (const auto& location : app.data) {
        std::optional<std::string> note;
        if (location.kind == DataLocationKind::preferences) note = "keep if you might reinstall";
        if (app.sharedID) note = "Another copy of " + app.bundle.name + " still uses this";
        if (!location.bytes) note = "Needs Full Disk Access";
        std::string label = baseLabel(location.kind);
        if (note) label += " \u00B7 " + *note;
        const bool measured = location.bytes.has_value();
        const bool selected = measured && location.kind != DataLocationKind::preferences && !app.sharedID;
        items.push_back({std::move(label), location.path, location.bytes.value_or(0), selected, false, measured});
    }
}

std::int64_t UninstallPlan::selectedBytes() const {
    std::int64_t total = 0;
    for (const auto& item : items) {
        if (item.selected && item.measured) total = bytes::add(total, item.bytes);
    }
    return total;
}

std::optional<std::string> UninstallPlan::refusalFor(const AppInfo& app) {
    if (!platform::isFlatpakAppFolder(app.bundle.path)) return std::nullopt;
    return "Remove " + app.bundle.name + " with your software manager \u2014 its data can be cleaned here afterwards";
}

}  // namespace quillmoor
