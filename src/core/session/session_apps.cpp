// SPDX-License-Identifier: GPL-3.0-or-later
// Apps: clearing the leftovers of deleted apps, the automatic clean, and clearing one app's caches.

#include <dirent.h>
#include <sys/stat.h>

#include <QPointer>
#include <climits>
#include <cstdlib>

#include "core/findings/pick.h"
#include "core/session/last_batches.h"
#include "core/session/quillmoor_session.h"
#include "support/off_main.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

std::optional<std::string> realPath(const std::string& path) {
    char buffer[PATH_MAX];
    if (!::realpath(path.c_str(), buffer)) return std::nullopt;
    return std::string(buffer);
}

bool isLink(const std::string& path, bool* isDirectory = nullptr) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return true;  // cannot be examined: treated as unusable
    if (isDirectory) *isDirectory = S_ISDIR(st.st_mode);
    return S_ISLNK(st.st_mode);
}

// The cacheable entries of an app: direct, non-link children of the user's caches folder, or of a
// Flatpak app's own "cache" folder ("~/.var/app/<id>/cache"). A location that is such a "cache"
// folder itself stands for its children. Runs off the GUI thread.
std::vector<FindingItem> cacheItems(const std::string& home, const std::vector<DataLocation>& locations,
                                    const std::string& appName) {
    std::vector<FindingItem> items;
    const auto cachesRoot = realPath(home + "/Library/Caches");
    const auto flatpakRoot = realPath(home + "/.var/app");
    const auto isFlatpakCache = [&](const std::string& resolved) {
        if (!flatpakRoot || std::string(lastComponent(resolved)) != "cache") return false;
        return parentPath(parentPath(resolved)) == *flatpakRoot;
    };
    const auto add = [&](const std::string& path, std::optional<std::int64_t> bytes) {
        const std::string name = std::string(lastComponent(path));
        if (name.empty() || name == "." || name == "..") return;
        if (isLink(path)) return;
        auto item = pickItem(path, bytes);
        if (!item) return;
        item->name = appName;
        items.push_back(std::move(*item));
    };
    for (const auto& location : locations) {
        const std::string name = std::string(lastComponent(location.path));
        if (name.empty() || name == "." || name == "..") continue;
        const auto parent = realPath(std::string(parentPath(location.path)));
        if (!parent) continue;
        if ((cachesRoot && *parent == *cachesRoot) || isFlatpakCache(*parent)) {
            add(location.path, location.bytes);
            continue;
        }
        bool isDirectory = false;
        if (name == "cache" && flatpakRoot && std::string(parentPath(*parent)) == *flatpakRoot &&
            !isLink(location.path, &isDirectory) && isDirectory) {
            DIR* dir = ::opendir(location.path.c_str());
            if (!dir) continue;
            std::vector<std::string> children;
            while (const dirent* entry = ::readdir(dir)) {
                const std::string child = entry->d_name;
                if (child != "." && child != "..") children.push_back(location.path + "/" + child);
            }
            ::closedir(dir);
            std::sort(children.begin(), children.end());
            for (const auto& child : children) add(child, std::nullopt);
        }
    }
    return items;
}

}  // namespace

QCoro::Task<CleanReport> QuillmoorSession::clearLeftovers(std::set<std::string> ids, QUuid actionId) {
    QPointer<QuillmoorSession> self(this);
    // An app downloaded again since the scan owns its data: never offered, never moved.
    auto following = followPrograms();
    co_await following;
    if (!self) co_return CleanReport(QUuid::createUuid());
    std::set<std::string> shown;
    if (const auto groups = leftovers())
        for (const auto& group : *groups)
            for (const auto& item : group.items) shown.insert(item.path);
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
    const Rule rule = *found;
    auto work = [home = deps_.home, locations = app.clearableCaches(), name = app.bundle.name] {
        return cacheItems(home, locations, name);
    };
    auto building = offMain(pickQueue(), std::move(work));
    const std::vector<FindingItem> items = co_await building;
    if (!self) co_return report;
    std::vector<CleanItem> pairs;
    for (const auto& item : items) pairs.push_back(CleanItem{item, rule});
    auto running = withProgress([cleaner = deps_.cleaner, pairs = std::move(pairs)](
                                    Cleaner::Progress progress) { return cleaner->clean(pairs, std::move(progress)); },
                                actionId);
    report = co_await running;
    if (!self) co_return report;
    addFreed(report.deletedBytes);
    auto finishing = batches_->finishClean(report);
    co_await finishing;
    co_return report;
}

}  // namespace quillmoor
