// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/views/apps/app_icon_source.h"

#include <sys/stat.h>

#include <array>
#include <vector>

#include "core/storage/app_bundle_scanner.h"
#include "platform/desktop_entry.h"
#include "platform/flatpak.h"
#include "platform/property_list.h"
#include "support/atomic_file.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

// Finds the icon file of an app by the form of its path: a Flatpak folder, a desktop entry or a
// bundle. Each branch reads the icon's name from the app's own metadata, checks that it is a plain
// file name, and probes fixed places on disk in order of preference; the first regular file wins.
// It keeps no state between calls, and a missing step ends in nullopt, not an error.
bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A name with "/" or equal to ".." could lead out of the folder it is appended to: "../../x" is
// refused, "org.app.Icon" passes.
bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// Size decides before format: "512x512/apps/a.png" is found ahead of "256x256/apps/a.svg". Within
// one size the SVG comes first.
std::optional<std::string> inHicolor(const std::string& icons, const std::string& name) {
    static constexpr std::array<const char*, 9> sizes{"scalable", "512x512", "256x256", "128x128", "96x96",
                                                      "64x64",    "48x48",   "32x32",   "16x16"};
    for (const char* size : sizes) {
        for (const char* ext : {".svg", ".png"}) {
            const std::string file = icons + "/hicolor/" + size + "/apps/" + name + ext;
            if (isRegularFile(file)) return file;
        }
    }
    return std::nullopt;
}

std::optional<std::string> flatpakIcon(const std::string& folder) {
    const std::string id(lastComponent(folder));
    const auto text = readSmallFile(folder + "/current/active/export/share/applications/" + id + ".desktop", 64 * 1024);
    if (!text) return std::nullopt;
    const auto name = platform::keyFileValue(*text, "Desktop Entry", "Icon");
    if (!name || !isPlainName(*name)) return std::nullopt;
    // "<installation>/app/<id>": the installation exports every app's icons.
    const std::string installation(parentPath(parentPath(folder)));
    if (auto found = inHicolor(installation + "/exports/share/icons", *name)) return found;
    return inHicolor(folder + "/current/active/export/share/icons", *name);
}

// An icon named by a desktop entry: an absolute file as it is, else the name in the hicolor theme
// of each data folder (the user's first), else in "pixmaps".
std::optional<std::string> desktopIcon(const std::string& entryFile) {
    const auto text = readSmallFile(entryFile, 256 * 1024, FollowLinks::yes);
    if (!text) return std::nullopt;
    const auto entry = platform::parseDesktopEntry(*text, {});
    if (!entry || entry->icon.empty()) return std::nullopt;
    const std::string& name = entry->icon;
    // stat, unlike isRegularFile's lstat, follows links here, so an absolute icon path may be a
    // link to a regular file.
    if (name.front() == '/') {
        struct stat st {};
        return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? std::optional(name) : std::nullopt;
    }
    if (!isPlainName(name)) return std::nullopt;
    std::vector<std::string> shares;
    // The icons lie beside the applications folder: "/usr/share/applications" gives "/usr/share".
    for (const auto& folder : platform::applicationFolders()) shares.emplace_back(parentPath(folder));
    // The entry's own data folder first: an app installed in an odd prefix keeps its icon there.
    shares.insert(shares.begin(), std::string(parentPath(parentPath(entryFile))));
    for (const auto& share : shares)
        if (auto found = inHicolor(share + "/icons", name)) return found;
    // A second pass, so a theme icon in the last data folder still beats a pixmap in the first.
    for (const auto& share : shares)
        for (const char* ext : {".svg", ".png"})
            if (isRegularFile(share + "/pixmaps/" + name + ext)) return share + "/pixmaps/" + name + ext;
    return std::nullopt;
}

std::optional<std::string> bundleIcon(const std::string& bundle) {
    auto name = AppBundleScanner::info(bundle).string("CFBundleIconFile");
    if (!name || !isPlainName(*name)) return std::nullopt;
    // "AppIcon" becomes "AppIcon.icns"; a name with a dot anywhere stays as it is.
    if (name->find('.') == std::string::npos) *name += ".icns";
    const std::string file = bundle + "/Contents/Resources/" + *name;
    return isRegularFile(file) ? std::optional(file) : std::nullopt;
}

}  // namespace

std::optional<std::string> appIconFile(const std::string& appPath) {
    if (platform::isFlatpakAppFolder(appPath)) return flatpakIcon(appPath);
    if (appPath.ends_with(".desktop")) return desktopIcon(appPath);
    return bundleIcon(appPath);
}

}  // namespace quillmoor
