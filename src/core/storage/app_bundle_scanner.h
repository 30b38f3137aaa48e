// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// AppBundleScanner: finds the ".app" bundles in the application folders, the installed Flatpak
// apps and the apps of the desktop's launcher, and measures each. Stateless; one size walk per folder measures all the
// bundles in it, and only a bundle the walk's tree does not cover is measured on its own.
//
// Blocking file work runs on the serial utility queue "quillmoor.apps"; the size walks run on the
// walker's queues at the given priority. Await scan() from a thread with a Qt event loop. Nothing
// fails outward: what cannot be read contributes nothing.

#include <QCoro/QCoroTask>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/scan/scan_extras.h"
#include "core/scan/scan_queues.h"
#include "core/storage/app_bundle.h"
#include "platform/desktop_apps.h"
#include "platform/property_list.h"
#include "support/dispatch_queue.h"

namespace quillmoor {

struct AppBundleScanner {
    AppBundleScanner() = delete;

    // The bundles directly in each of `roots` and one folder below, then the Flatpak apps of each
    // of `flatpakRoots` (an installation's ".../flatpak/app" folder, as platform::flatpakAppRoots()
    // gives them: the folder shape is how a Flatpak app is told from a bundle later on), largest
    // first, equal sizes by path. Roots are handled one after another; a root without bundles is
    // never walked. Listing runs on `queues.apps`, walks on the queues' walker jobs.
    // With `desktop`, the apps of the desktop's launcher join them (platform::desktopApps): a
    // package's or snap's size as its installer gives it, an AppImage's or program's file size, a
    // user-local app folder walked.
    static QCoro::Task<std::vector<AppBundle>> scan(std::shared_ptr<ScanQueues> queues, std::vector<std::string> roots,
                                                    QualityOfService priority,
                                                    std::vector<std::string> flatpakRoots = {},
                                                    std::optional<platform::DesktopPlaces> desktop = std::nullopt);

    // The launcher's apps of `places` as bundles: the path is what installed the app (see
    // platform::DesktopApp::installPath), the identifier its desktop id, the name its "Name=".
    // A folder's size is walked here, so call it off the GUI thread.
    static std::vector<AppBundle> desktopBundles(const platform::DesktopPlaces& places);

    // Children of `root` whose name ends in ".app" (exact case; a file counts too), then, for each
    // other child that is a real folder, its children ending in ".app", in listing order. Never
    // looks deeper. Names that are nothing but ".app", "..app" or "...app" are skipped: their app
    // name would be empty, "." or "..", which names a folder rather than an app.
    static std::vector<std::string> bundlePaths(const std::string& root);

    // The app folders ("<root>/<id>") of the Flatpak apps installed under one app root.
    static std::vector<std::string> flatpakPaths(const std::string& flatpakRoot);

    // The size tree of `root`, six levels deep; a single empty node when the walk gives none.
    static QCoro::Task<SizeNode> sizeTree(std::shared_ptr<ScanQueues> queues, std::string root,
                                          QualityOfService priority);

    // One bundle: sized from `tree` (keyed by the path below `root`, else the last component) when
    // it holds a node of at least 1 byte there, else by its own walk. A Flatpak app folder takes
    // its id as bundle identifier and its desktop file's name (the id when unreadable); a ".app"
    // bundleID(info(path)) and its folder name less ".app".
    static AppBundle bundle(const std::string& path, const std::string& root, const SizeNode& tree);

    // The parsed "Contents/Info.plist" of the bundle; an empty dictionary when it is missing, is
    // not a regular file, is larger than 1 MiB, cannot be parsed or is not a dictionary.
    static platform::PlistValue info(const std::string& bundlePath);

    // The value of "CFBundleIdentifier" when it is a string other than "." and "..", which would
    // name a folder rather than an app's data.
    static std::optional<std::string> bundleID(const platform::PlistValue& info);
};

}  // namespace quillmoor
