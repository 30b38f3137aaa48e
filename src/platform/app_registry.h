// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The installed applications the engine asks about by bundle identifier: which copies exist, what
// an app is called, and whether it is running. It stands in for the desktop's workspace lookups.
//
// The Linux registry knows two kinds of app:
//   - ".app" bundles directly inside the app roots ("/Applications", "~/Applications") whose
//     "Contents/Info.plist" names a "CFBundleIdentifier"; such an app runs when a process's
//     "/proc/<pid>/exe" lies inside the bundle;
//   - installed Flatpak apps (platform::flatpakApps: "<flatpak root>/app/<id>/current" exists and
//     the id is a valid app id), whose reverse-DNS id is their bundle identifier and whose name is
//     the "Name=" of their exported desktop file (the id when it is missing or not UTF-8); such
//     an app runs when a live instance of it is recorded under "$XDG_RUNTIME_DIR/.flatpak/".
// Bundle identifiers are compared ASCII case-insensitively. Every call may come from any thread
// and reads the disk as it is at that moment (the list of bundles is re-read when an app root or
// Flatpak folder changes). Unreadable folders and malformed files are skipped, never reported.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillmoor::platform {

class AppRegistry {
public:
    virtual ~AppRegistry() = default;

    // Absolute paths of every installed copy of the app: the bundle folder of each ".app" (app
    // roots in order, names in byte order), then the Flatpak app folder(s). Empty when none.
    virtual std::vector<std::string> copies(const std::string& bundleID) const = 0;
    // Display name of the first copy: a bundle's folder name as it stands (such as "Notes.app"),
    // or a Flatpak app's "Name=" (its id when the desktop file gives none). nullopt when no copy.
    virtual std::optional<std::string> displayName(const std::string& bundleID) const = 0;
    // True when a process of any copy of the app is running.
    virtual bool isRunning(const std::string& bundleID) const = 0;
};

class LinuxAppRegistry final : public AppRegistry {
public:
    struct Places {
        std::vector<std::string> appRoots;      // folders holding ".app" bundles
        std::vector<std::string> flatpakRoots;  // folders holding "<id>/current" (".../flatpak/app")
        std::string procRoot = "/proc";
        std::string runtimeDir;  // $XDG_RUNTIME_DIR; empty: no Flatpak instance runs

        // "/Applications", "$HOME/Applications"; "$XDG_DATA_HOME/flatpak/app",
        // "/var/lib/flatpak/app"; "/proc"; $XDG_RUNTIME_DIR.
        static Places system();
    };

    explicit LinuxAppRegistry(Places places);
    ~LinuxAppRegistry() override;

    std::vector<std::string> copies(const std::string& bundleID) const override;
    std::optional<std::string> displayName(const std::string& bundleID) const override;
    bool isRunning(const std::string& bundleID) const override;

private:
    struct Index;
    std::shared_ptr<const Index> index() const;

    Places places_;
    struct Cache;
    std::unique_ptr<Cache> cache_;
};

}  // namespace quillmoor::platform
