// SPDX-License-Identifier: GPL-3.0-or-later
// The explore model's loading: the walks of folders the scan's tree holds too few levels of, the
// whole-disk roots, and the read of the folder in view for what its "Other" holds.
#include <cstdlib>

#include "core/scan/size_tree_loader.h"
#include "explore_model.h"
#include "platform/folder_listing.h"
#include "support/log.h"
#include "support/off_main.h"

namespace quillmoor {

namespace {
constexpr int walkDepth = 6;  // levels a walked subtree holds, as many as the scan's tree below home
}  // namespace

void ExploreModel::startWalk(std::string path) {
    nodeWalk_.emplace();
    nodeWalkPath_ = path;
    walk(std::move(path), nodeWalk_->get_token());
}

QCoro::Task<> ExploreModel::walk(std::string path, std::stop_token stop) {
    const QPointer guard(this);
    if (!session_) co_return;  // the walks run on the session's queues
    std::string home = homePath();
    // The home folder's real path is never walked as part of another root ("/home" may be a link).
    // Resolving it can block on a slow mount: off the GUI thread, once per home.
    if (!realHome_ || realHome_->first != home) {
        auto resolving = offMain(session_->pickQueue(), [home] {
            std::string resolved;
            if (char* real = ::realpath(home.c_str(), nullptr)) {
                resolved = real;
                std::free(real);
            }
            return resolved;
        });
        std::string resolved = co_await resolving;
        if (!guard || !session_ || stop.stop_requested()) co_return;
        realHome_.emplace(home, std::move(resolved));
    }
    loadingPaths_.insert(path);
    std::vector<std::string> excluded{home};
    if (!realHome_->second.empty()) excluded.push_back(realHome_->second);
    std::int64_t held = node_ && node_->path == path ? node_->bytes : 0;
    auto walking = SizeTreeLoader::subtree(session_->scanQueues(), path, walkDepth, home,
                                           QualityOfService::userInitiated, stop, excluded);
    SizeNode tree = co_await walking;
    if (!guard) co_return;
    loadingPaths_.erase(path);
    if (stop.stop_requested()) {
        scheduleRefresh();
        co_return;
    }
    // A file, or a folder the walker refuses, answers an empty node: keep the size the scan saw.
    if (tree.bytes == 0 && tree.children.empty() && held > 0) tree.bytes = held;
    diskRootStale_ = true;
    walked_->store(std::move(tree));
    scheduleRefresh();
}

QCoro::Task<> ExploreModel::readContents(std::string path) {
    const QPointer guard(this);
    if (!session_) co_return;
    contentsReading_ = path;
    // One listing of the folder, off the GUI thread: a slow mount never holds the window.
    auto reading = offMain(session_->pickQueue(), [path] { return platform::folderEntries(path); });
    auto entries = co_await reading;
    if (!guard || contentsReading_ != path) co_return;
    contentsReading_.clear();
    std::optional<ExploreRules::FolderContents> contents;
    if (entries) {
        contents.emplace();
        contents->folders.insert(entries->folders.begin(), entries->folders.end());
        contents->others = entries->others;
    } else {
        qCInfo(logApp) << "explore: the folder in view could not be listed; its Other says what it may hold";
    }
    contents_.emplace(std::move(path), std::move(contents));
    scheduleRefresh();
}

QCoro::Task<> ExploreModel::loadDiskRoots(std::stop_token stop) {
    const QPointer guard(this);
    const std::string home = homePath();
    if (!walked_->diskRoots()) {
        if (!session_) co_return;
        auto listing = offMain(session_->pickQueue(), [home, base = diskBase_, users = usersFolder_]() {
            return ExploreRules::rootsOutsideHome(Explore::wholeDiskRoots(base, users, home), home);
        });
        auto roots = co_await listing;
        if (!guard || stop.stop_requested()) co_return;
        walked_->setDiskRoots(std::move(roots));
        diskRootStale_ = true;
        scheduleRefresh();
    }
    const auto roots = *walked_->diskRoots();
    for (const auto& root : roots) {
        if (walked_->loaded().contains(root)) continue;
        // One root at a time, never all at once.
        auto walking = walk(root, stop);
        co_await walking;
        if (!guard || stop.stop_requested()) co_return;
    }
}

}  // namespace quillmoor
