// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What uninstalling one app would move to the Trash: its bundle, then each of its data locations,
// one row each with a label, a size and a tick the user may change. A value; nothing here reads
// the disk.
//
// A Flatpak app is never moved or deleted by us (that would break its installation): its plan
// carries a refusal, its bundle row is never ticked, and an uninstall must stop before moving
// anything. Its data rows stay, so its data can be cleared once it is removed.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/apps/app_info.h"
#include "support/enum_names.h"

namespace quillmoor {

struct UninstallItem {
    std::string label;
    std::string path;        // the bundle or data location; the row's identity
    std::int64_t bytes = 0;  // 0 when not measured
    bool selected = false;
    bool isBundle = false;
    bool measured = true;  // false when the location could not be read

    const std::string& id() const { return path; }
    bool operator==(const UninstallItem&) const = default;
};

enum class UninstallError { running, appleApp, needsPermission };
template <>
struct EnumNames<UninstallError> {
    static constexpr std::array<std::string_view, 3> names{"running", "appleApp", "needsPermission"};
};

struct UninstallPlan {
    AppInfo app;
    std::vector<UninstallItem> items;    // the bundle first, then one row per data location in order
    std::optional<std::string> refusal;  // why the app itself cannot be uninstalled here

    explicit UninstallPlan(AppInfo app);

    const std::string& id() const { return app.bundle.path; }
    // Bytes of the rows both ticked and measured.
    std::int64_t selectedBytes() const;

    // The refusal for a Flatpak app ("Remove <name> with your software manager — its data can be
    // cleaned here afterwards"); none for other apps.
    static std::optional<std::string> refusalFor(const AppInfo& app);

    bool operator==(const UninstallPlan&) const = default;
};

}  // namespace quillmoor
