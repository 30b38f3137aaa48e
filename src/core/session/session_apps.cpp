// SPDX-License-Identifier: GPL-3.0-or-later
// Apps: clearing the leftovers of deleted apps, the automatic clean, and clearing one app's caches.

#include <dirent.h>
#include <sys/stat.h>

#include <QPointer>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <variant>

#include "core/findings/pick.h"
#include "core/session/last_batches.h"
#include "core/session/quillmoor_session.h"
#include "platform/tree_size.h"
#include "support/log.h"
#include "support/off_main.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

std::optional<std::string> realPath(const std::string& path) {
    char buffer[PATH_MAX];
    if (!::realpath(path.c_str(), buffer)) return std::nullopt;
    return std::string(buffer);
}

constexpr const char* linkReason = "it is a link, and what it points to is left alone";

struct CacheItems {
    std::vector<FindingItem> items;
    std::map<std::string, std::string> refused;  // path -> why it is not cleared
};

// The children of a cache folder, sorted; an error sentence when it cannot be listed.
std::variant<std::vector<std::string>, std::string> childrenOf(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return "its folder could not be read (" + std::string(std::strerror(errno)) + ")";
    std::vector<std::string> children;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string child = entry->d_name;
        if (child != "." && child != "..") children.push_back(folder + "/" + child);
    }
    ::closedir(dir);
    std::sort(children.begin(), children.end());
    return children;
}

// The cacheable entries of an app: direct, non-link children of the user's caches folder, the
// entries of a Flatpak app's own "cache" folder ("~/.var/app/<id>/cache") and of the app's own
// folder in "~/.cache" ("~/.cache/<name>"); a location that is such a folder stands for its
// children. Never "~/.cache" itself, never through a link. What the app's button counted but is
// not cleared is refused with its reason. Runs off the GUI thread.
CacheItems cacheItems(const std::string& home, const std::vector<DataLocation>& locations, const std::string& appName) {
    CacheItems out;
    const auto cachesRoot = realPath(home + "/Library/Caches");
    const auto xdgRoot = realPath(home + "/.cache");
    const auto flatpakRoot = realPath(home + "/.var/app");
    const auto isFlatpakCache = [&](const std::string& resolved) {
        if (!flatpakRoot || std::string(lastComponent(resolved)) != "cache") return false;
        return parentPath(parentPath(resolved)) == *flatpakRoot;
    };
    // `bytes`, `unremovable` and `hold` as the app's measure found them, when it measured `path`.
    const auto add = [&](const std::string& path, std::optional<std::int64_t> bytes, std::int64_t unremovable = 0,
                         const platform::Hold& hold = {}) {
        const std::string name = std::string(lastComponent(path));
        if (name.empty() || name == "." || name == "..") return;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return;  // gone since it was listed: nothing to clear
        if (S_ISLNK(st.st_mode)) {
            out.refused[path] = linkReason;
            return;
        }
        // An entry listed inside a cache folder comes without a size: it is measured by the rule every
        // clean follows, so that what clearing it frees is told and what stays is known beforehand.
        platform::TreeSize measured{bytes.value_or(0), unremovable, hold};
        if (!bytes) measured = platform::measuredTree(path);
        bytes = std::max<std::int64_t>(0, measured.bytes - measured.unremovable);
        // Nothing of it can go (a socket, a pipe, a folder holding only such): the app's pane already
        // says why it stays; it is no item to clear.
        if (*bytes < 1 && measured.hold.cause != platform::HoldCause::none) return;
        auto item = pickItem(path, bytes);
        if (!item) return;
        item->name = appName;
        item->unremovableBytes = measured.unremovable;
        item->hold = measured.hold;
        out.items.push_back(std::move(*item));
    };
    const auto addChildren = [&](const std::string& folder) {
        auto children = childrenOf(folder);
        if (auto* error = std::get_if<std::string>(&children)) {
            out.refused[folder] = *error;
            return;
        }
        for (const auto& child : std::get<std::vector<std::string>>(children)) add(child, std::nullopt);
    };
    for (const auto& location : locations) {
        const std::string name = std::string(lastComponent(location.path));
        if (name.empty() || name == "." || name == "..") continue;
        struct stat st {};
        if (::lstat(location.path.c_str(), &st) != 0) continue;  // gone: nothing to clear
        const auto parent = realPath(std::string(parentPath(location.path)));
        const bool isFolder = S_ISDIR(st.st_mode);
        if (S_ISLNK(st.st_mode)) {
            out.refused[location.path] = linkReason;
        } else if (parent && ((cachesRoot && *parent == *cachesRoot) || isFlatpakCache(*parent))) {
            add(location.path, location.bytes, location.unremovableBytes, location.hold);
        } else if (parent && xdgRoot && *parent == *xdgRoot) {
            if (isFolder)
                addChildren(location.path);
            else
                add(location.path, location.bytes, location.unremovableBytes, location.hold);
        } else if (isFolder && name == "cache" && parent && flatpakRoot &&
                   std::string(parentPath(*parent)) == *flatpakRoot) {
            addChildren(location.path);
        } else {
            out.refused[location.path] = "it is not in a caches folder";
        }
    }
    return out;
}

}  // namespace

QCoro::Task<CleanReport> QuillmoorSession::clearLeftovers(std::set<std::string> ids, QUuid actionId) {
    QPointer<QuillmoorSession> self(this);
    // An app downloaded again since the scan owns its data: never offered, never moved.
    auto following = followPrograms();
    co_await following;
    if (!self) co_return CleanReport(QUuid::createUuid());
    // What the list offers: a locked item is shown there with its reason, never taken.
    std::set<std::string> shown;
    if (const auto groups = leftovers())
        for (const auto& group : *groups)
            for (const auto& item : group.items)
                if (!item.locked) shown.insert(item.path);
    std::vector<CleanItem> request;
    for (const auto& finding : *findings_) {
        if (finding.rule.id != "appLeftovers") continue;
        for (const auto& item : finding.items)
            if (ids.contains(item.path) && shown.contains(item.path)) request.push_back(CleanItem{item, finding.rule});
        break;
    }
    CleanReport report(QUuid::createUuid());
    if (!phase_.is(Phase::Kind::ready) || request.empty()) co_return report;
    if (!inventoryIsCurrent_) {
        std::vector<FindingItem> items;
        for (const auto& pair : request) items.push_back(pair.item);
        auto guarding = leftoversToKeep(std::move(items));
        report.failures = co_await guarding;
        co_return report;
    }
    std::vector<FindingItem> items;
    for (const auto& pair : request) items.push_back(pair.item);
    setPhase(Phase::cleaning());
    auto cleaning = clean(std::move(request), actionId);
    report = co_await cleaning;
    if (!self) co_return report;
    batches_->tellMoved(items, report);
    Batch group(*this);
    batches_->endLeftovers(report.batch);
    becomeReady();
    co_return report;
}

QCoro::Task<CleanReport> QuillmoorSession::autoClean(std::set<std::string> ruleIDs) {
    QPointer<QuillmoorSession> self(this);
    std::vector<CleanItem> request;
    for (const auto& finding : *findings_) {
        if (!ruleIDs.contains(finding.rule.id)) continue;
        for (const auto& item : finding.items)
            if (!item.locked) request.push_back(CleanItem{item, finding.rule});
    }
    CleanReport report(QUuid::createUuid());
    if (!phase_.is(Phase::Kind::ready) || actionsRunning_ != 0 || request.empty()) co_return report;
    setPhase(Phase::cleaning());
    auto cleaning = clean(std::move(request));
    report = co_await cleaning;
    if (!self) co_return report;
    becomeReady();
    if (report.cleanedBytes() >= 1) sendCleanedInBackground(report);
    co_return report;
}

QCoro::Task<CleanReport> QuillmoorSession::clearCaches(AppInfo app, QUuid actionId) {
    QPointer<QuillmoorSession> self(this);
    ActionScope action(*this);
    CleanReport report(QUuid::createUuid());
    const Rule* found = book_->rule("appCaches");
    if (!found || !deps_.cleaner) co_return report;
    Rule rule = *found;
    // A clear takes the entries of an app's own "~/.cache/<name>" and of a Flatpak app's
    // "~/.var/app/<id>/cache", never those folders themselves. The scan offers the folders whole
    // (the user caches rule and this one), so only this clear lets the gate take what is inside
    // them; the gate still judges every entry.
    rule.patterns.push_back(".cache/*/*");
    rule.patterns.push_back(".var/app/*/cache/*");
    auto work = [home = deps_.home, locations = app.clearableCaches(), name = app.bundle.name] {
        return cacheItems(home, locations, name);
    };
    auto building = offMain(pickQueue(), std::move(work));
    const CacheItems cacheable = co_await building;
    if (!self) co_return report;
    for (const auto& [path, reason] : cacheable.refused) qCInfo(logSession) << "caches: not cleared:" << reason.c_str();
    std::vector<CleanItem> pairs;
    for (const auto& item : cacheable.items) pairs.push_back(CleanItem{item, rule});
    auto running = withProgress([cleaner = deps_.cleaner, pairs = std::move(pairs)](
                                    Cleaner::Progress progress) { return cleaner->clean(pairs, std::move(progress)); },
                                actionId);
    report = co_await running;
    // What the app's button counted but is not the app's own cache to clear is told with the rest.
    for (const auto& [path, reason] : cacheable.refused) report.failures.emplace(path, reason);
    if (!self) co_return report;
    addFreed(report.deletedBytes);
    auto finishing = batches_->finishClean(report);
    co_await finishing;
    co_return report;
}

}  // namespace quillmoor
