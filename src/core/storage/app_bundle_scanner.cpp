// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/storage/app_bundle_scanner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "core/scan/size_tree_loader.h"
#include "core/storage/size_node_lookup.h"
#include "platform/flatpak.h"
#include "platform/folder_listing.h"
#include "platform/launch_runner.h"
#include "platform/tree_size.h"
#include "support/error_text.h"
#include "support/log.h"
#include "support/off_main.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

// Finds installed apps and gives each a size, an identifier and a name. scan() starts with the
// desktop's launcher entries when places are given, then takes the app folders and the Flatpak
// roots one after another, and sorts everything by size. For each root it lists the app paths,
// walks the root once with sizeTree() and has bundle() look every app up in that one tree. Listing
// and building run on the apps queue, and each step is awaited before the next begins. An
// unreadable folder or Info.plist is logged and does not end the scan.
constexpr std::size_t infoPlistCap = 1 << 20;

// The part before ".app" must be a real name: ".app" leaves nothing, "..app" leaves "." and
// "...app" leaves "..", so all three are refused.
bool isBundleName(std::string_view name) {
    if (!name.ends_with(".app")) return false;
    name.remove_suffix(4);
    return !name.empty() && name != "." && name != "..";
}

// Stands in for an Info.plist that is missing or unusable, so bundleID() can look into it as usual
// and find no identifier.
platform::PlistValue emptyDictionary() {
    platform::PlistValue value;
    value.kind = platform::PlistValue::Kind::dictionary;
    return value;
}

}  // namespace

namespace {

// One walk of the folder, then every app in it sized from that walk's tree.
QCoro::Task<std::vector<AppBundle>> measured(std::shared_ptr<ScanQueues> queues, std::string root,
                                             std::vector<std::string> paths, QualityOfService priority) {
    if (paths.empty()) co_return std::vector<AppBundle>{};  // a folder without apps is never walked
    auto walk = AppBundleScanner::sizeTree(queues, root, priority);
    const SizeNode tree = co_await walk;
    // The lambda borrows the root, the paths and the tree from this coroutine's frame, so the task
    // has to be awaited before the coroutine returns.
    auto build = offMain(queues->apps, [&root, &paths, &tree] {
        std::vector<AppBundle> out;
        for (const auto& path : paths) out.push_back(AppBundleScanner::bundle(path, root, tree));
        return out;
    });
    co_return co_await build;
}

}  // namespace

QCoro::Task<std::vector<AppBundle>> AppBundleScanner::scan(std::shared_ptr<ScanQueues> queues,
                                                           std::vector<std::string> roots, QualityOfService priority,
                                                           std::vector<std::string> flatpakRoots,
                                                           std::optional<platform::DesktopPlaces> desktop) {
    std::vector<AppBundle> result;
    if (desktop) {
        auto listing = offMain(queues->apps, [&desktop, &queues, priority] {
            // The queue's thread takes on the scan's priority for the listing and gets the queue's
            // own back afterwards; otherwise later work on that thread would run at the wrong one.
            DispatchQueue::applyToCurrentThread(priority);
            auto bundles = desktopBundles(*desktop);
            DispatchQueue::applyToCurrentThread(queues->apps.qos());
            return bundles;
        });
        result = co_await listing;
    }
    // One loop serves both lists, with the Flatpak roots behind the app folders: with two roots
    // and one Flatpak root, index 2 reads flatpakRoots[0].
    for (std::size_t i = 0; i < roots.size() + flatpakRoots.size(); ++i) {
        const bool flatpak = i >= roots.size();
        const std::string root = flatpak ? flatpakRoots[i - roots.size()] : roots[i];
        auto list =
            offMain(queues->apps, [&root, flatpak] { return flatpak ? flatpakPaths(root) : bundlePaths(root); });
        // Awaited within the same pass of the loop, because the lambda holds a reference to this
        // pass's root.
        std::vector<std::string> paths = co_await list;
        auto measure = measured(queues, root, std::move(paths), priority);
        std::vector<AppBundle> bundles = co_await measure;
        for (auto& b : bundles) result.push_back(std::move(b));
    }
    // Equal sizes are ordered by path, so the result doesn't depend on the order in which the
    // roots were read.
    std::sort(result.begin(), result.end(), [](const AppBundle& a, const AppBundle& b) {
        if (a.bytes != b.bytes) return a.bytes > b.bytes;
        return a.path < b.path;
    });
    co_return result;
}

std::vector<AppBundle> AppBundleScanner::desktopBundles(const platform::DesktopPlaces& places) {
    std::vector<AppBundle> out;
    // The install paths taken so far; the first entry for a path gives the record its name,
    // identifier and facts.
    std::set<std::string> paths;
    for (auto& app : platform::desktopApps(places)) {
        // One record per installation: a snap's second entry, or two entries running one program,
        // would otherwise be two apps with one identity.
        if (!paths.insert(app.installPath).second) continue;
        AppBundle bundle;
        bundle.path = app.installPath;
        // The desktop entry's id takes the place that the Info.plist identifier has for a ".app"
        // bundle.
        bundle.bundleID = app.entry.id;
        bundle.name = app.entry.name;
        // A program that is part of a larger install shows the install's size.
        bundle.bytes =
            app.bytes ? *app.bytes
                      : platform::allocatedTreeBytes(app.installFolder.empty() ? app.installPath : app.installFolder);
        DesktopFacts facts;
        facts.source = app.source;
        facts.entry = app.entry.file;
        facts.executable = app.executable;
        facts.version = app.version;
        facts.icon = app.entry.icon;
        facts.owner = app.owner;
        // The program's name stands for the app only when the entry runs the program as itself,
        // not a web app, game or script handed to a browser, launcher or interpreter.
        if (app.executable && platform::runsOwnProgram(platform::execArguments(app.entry.exec)))
            facts.names.emplace_back(lastComponent(*app.executable));
        // An AppImage's own name ("Inkpot" of "Inkpot-2.2-x86_64.AppImage") names its data too.
        if (app.source == AppSource::appImage && app.executable)
            facts.names.push_back(platform::appImageName(lastComponent(*app.executable)).name);
        // The window class is added as it is, even if it repeats a name from above, so the list
        // may hold duplicates.
        if (!app.entry.startupWMClass.empty()) facts.names.push_back(app.entry.startupWMClass);
        facts.system = app.system;
        facts.icons = app.icons;
        facts.installFolder = app.installFolder;
        facts.installManager = app.installManager;
        facts.installOffered = app.installOffered;
        facts.copies = app.copies;
        // The entry of a user's own app moves with it, and its sheet row shows its size.
        if (app.source == AppSource::appImage || app.source == AppSource::userLocal)
            facts.entryBytes = platform::allocatedTreeBytes(app.entry.file);
        bundle.desktop = std::move(facts);
        out.push_back(std::move(bundle));
    }
    return out;
}

std::vector<std::string> AppBundleScanner::bundlePaths(const std::string& root) {
    std::vector<std::string> paths;
    const auto names = platform::entryNames(root);
    // An empty listing alone doesn't tell an empty folder from an unreadable one, so access() is
    // asked. A folder that doesn't exist is passed over without a warning.
    if (names.empty() && ::access(root.c_str(), R_OK | X_OK) != 0 && errno != ENOENT) {
        qCWarning(logApps) << "Skipping the app folder" << displayText(root) << "-" << errorText(errno).c_str();
    }
    for (const auto& name : names) {
        const std::string child = joinPath(root, name);
        if (isBundleName(name)) {
            paths.push_back(child);
            // A bundle is taken whole; its inside is not searched for further apps.
            continue;
        }
        // The search goes one plain folder down: Tools/X.app is found, Tools/More/X.app is not.
        // Names such as "..app", which end like a bundle but were refused above, are not entered
        // either.
        if (name.ends_with(".app") || !platform::isRealFolder(child)) continue;
        for (const auto& inner : platform::entryNames(child)) {
            if (isBundleName(inner)) paths.push_back(joinPath(child, inner));
        }
    }
    return paths;
}

// Returns the app folders only; bundle() reads each app's name again from its folder.
std::vector<std::string> AppBundleScanner::flatpakPaths(const std::string& flatpakRoot) {
    std::vector<std::string> paths;
    for (auto& app : platform::flatpakApps(flatpakRoot)) paths.push_back(std::move(app.folder));
    return paths;
}

QCoro::Task<SizeNode> AppBundleScanner::sizeTree(std::shared_ptr<ScanQueues> queues, std::string root,
                                                 QualityOfService priority) {
    // The folder is passed as its own home, and the tree is asked for at the full
    // SizeNode::maxDepth, since bundle() looks for apps below the top level.
    const std::string home = root;
    co_return co_await SizeTreeLoader::subtree(std::move(queues), root, SizeNode::maxDepth, home, priority);
}

AppBundle AppBundleScanner::bundle(const std::string& path, const std::string& root, const SizeNode& tree) {
    AppBundle out;
    out.path = path;
    const auto below = relativePath(path, root);
    // The lookup key is the path below the root: /Applications/Tools/X.app under /Applications
    // gives "Tools/X.app". A path that isn't below the root falls back to its last component.
    const std::string key = below && !below->empty() ? *below : std::string(lastComponent(path));
    const SizeNode* node = nodeAt(tree, key);
    // An app that the tree lacks or lists with no bytes is measured on its own, so a gap in the
    // walk doesn't show up as an app of size 0.
    out.bytes = node && node->bytes >= 1 ? node->bytes : platform::allocatedTreeBytes(path);

    // Decided before the Info.plist is tried: a Flatpak app takes its identifier from its folder's
    // name, and shows that identifier when no name can be read.
    if (platform::isFlatpakAppFolder(path)) {
        const auto app = platform::flatpakApp(path);
        out.bundleID = std::string(lastComponent(path));
        out.name = app ? app->name : *out.bundleID;
        return out;
    }
    // This may stay absent; the name below comes from the folder, so the app is listed all the
    // same.
    out.bundleID = bundleID(info(path));
    std::string_view name = lastComponent(path);
    if (name.ends_with(".app")) name.remove_suffix(4);
    out.name = std::string(name);
    return out;
}

platform::PlistValue AppBundleScanner::info(const std::string& bundlePath) {
    const std::string file = joinPath(bundlePath, "Contents/Info.plist");
    auto value = platform::readPropertyListFile(file, infoPlistCap);
    if (!value || value->kind != platform::PlistValue::Kind::dictionary) {
        struct stat st {};
        // A missing file is passed over quietly. The warning is for one that exists but can't be
        // used.
        if (::lstat(file.c_str(), &st) == 0) {
            qCWarning(logApps) << "Reading" << displayText(file)
                               << "as if empty: not a readable property list of at most 1 MiB holding a dictionary";
        }
        return emptyDictionary();
    }
    return std::move(*value);
}

std::optional<std::string> AppBundleScanner::bundleID(const platform::PlistValue& info) {
    auto id = info.string("CFBundleIdentifier");
    // As a path component these would mean the current or the parent folder instead of an app, so
    // they count as no identifier.
    if (id && (*id == "." || *id == "..")) return std::nullopt;
    return id;
}

}  // namespace quillmoor
