// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/scan/extras_builder.h"

#include <algorithm>
#include <map>

namespace quillmoor {

namespace {

// The path without its last component ("/" for a top-level path).
std::string parentOf(std::string_view path) {
    const auto slash = path.rfind('/');
    // "/home/a" gives "/home", "/home" gives "/", and "/" gives itself. Only a path without a
    // slash ends in an empty string, so a climb has to stop at the root's length too.
    if (slash == std::string_view::npos) return {};
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

// True when `path` itself, or an ancestor longer than `root`, is a key of `set`.
bool inside(const std::unordered_map<std::string, std::int64_t>& set, const std::string& path,
            const std::string& root) {
    std::string p = path;
    // Comparing lengths is enough for a path at or below the root, because each step drops one
    // component. The root itself is not looked up.
    while (p.size() > root.size()) {
        if (set.contains(p)) return true;
        p = parentOf(p);
    }
    return false;
}

SizeNode buildNode(const std::string& path, const std::unordered_map<std::string, std::int64_t>& dirs,
                   const std::unordered_map<std::string, std::vector<std::string>>& links) {
    SizeNode node;
    node.path = path;
    if (const auto it = dirs.find(path); it != dirs.end()) node.bytes = it->second;
    if (const auto it = links.find(path); it != links.end()) {
        node.children.reserve(it->second.size());
        for (const auto& child : it->second) node.children.push_back(buildNode(child, dirs, links));
        // The links come from a hash map in no fixed order; breaking ties by path gives the same
        // tree each time.
        std::sort(node.children.begin(), node.children.end(), [](const SizeNode& a, const SizeNode& b) {
            return a.bytes != b.bytes ? a.bytes > b.bytes : a.path < b.path;
        });
    }
    return node;
}

}  // namespace

void sortBySize(std::vector<BigFile>& files) {
    std::sort(files.begin(), files.end(), [](const BigFile& a, const BigFile& b) {
        return a.bytes != b.bytes ? a.bytes > b.bytes : a.path < b.path;
    });
}

void ExtrasBuilder::merge(const JobCollector& collector, const std::string& path) {
    // Several jobs may each report a part of the same folder, so sizes add up: 30 from one and 12
    // from another make 42.
    for (const auto& [p, b] : collector.tree) dirs[p] += b;
    for (const auto& [p, b] : collector.deepShared) deepDirs[p] += b;
    std::string ancestor = path;
    // The job's total is not yet part of the folders above it, so it is added to each, up to the
    // root at depth 0. For a job at depth 4 with maxDepth 2, depth 3 goes to deepDirs and depths
    // 2, 1 and 0 go to dirs.
    for (int depth = collector.depth - 1; depth >= 0; --depth) {
        ancestor = parentOf(ancestor);
        (depth <= collector.maxDepth ? dirs : deepDirs)[ancestor] += collector.total;
    }
    for (const auto& [p, b] : collector.projects) projects[p] = b;
    installers.insert(installers.end(), collector.installers.begin(), collector.installers.end());
    topFiles.insert(topFiles.end(), collector.topFiles.begin(), collector.topFiles.end());
    // Cutting only past twice the limit saves a sort at each merge. No final entry is lost, since
    // a file with topFileLimit larger ones ahead of it can only move further down.
    if (topFiles.size() > 2 * topFileLimit) {
        sortBySize(topFiles);
        topFiles.resize(topFileLimit);
    }
    // Kept per job because a project above this folder may be merged later; finish() then leaves
    // out the kinds of jobs inside projects.
    if (!collector.kinds.empty()) jobKinds[path] = collector.kinds;
    appImageFolders.insert(collector.appImageFolders.begin(), collector.appImageFolders.end());
    for (const auto& pin : collector.toolchainPins) {
        if (toolchainPins.size() >= maxToolchainPins) break;
        toolchainPins.push_back(pin);
    }
}

std::int64_t ExtrasBuilder::folderTotal(const std::string& path, std::int64_t fallback) const {
    if (const auto it = dirs.find(path); it != dirs.end()) return it->second;
    if (const auto it = deepDirs.find(path); it != deepDirs.end()) return it->second;
    return fallback;
}

ScanExtras ExtrasBuilder::finish(const std::string& root) const {
    ScanExtras extras;

    std::unordered_map<std::string, std::vector<std::string>> links;
    for (const auto& [p, b] : dirs) {
        // The root must not be linked: for "/" the parent is "/" again, and buildNode() would
        // recurse without end.
        if (b >= sizeTreeThreshold && p != root) links[parentOf(p)].push_back(p);
    }

    std::vector<std::pair<std::string, std::int64_t>> topLevel;
    for (const auto& [p, b] : projects) {
        bool nested = false;
        std::string ancestor = p;
        // A project inside another is skipped because the outer total already holds its bytes: of
        // "/h/a" and "/h/a/lib", only "/h/a" counts. The length test follows the lookup, so the
        // root is tried too.
        for (;;) {
            ancestor = parentOf(ancestor);
            if (ancestor.empty()) break;
            if (projects.contains(ancestor)) {
                nested = true;
                break;
            }
            if (ancestor.size() <= root.size()) break;
        }
        if (!nested) topLevel.emplace_back(p, b);
    }

    KindTotals kinds;
    for (const auto& [jobPath, jobTotals] : jobKinds) {
        if (inside(projects, jobPath, root)) continue;
        kinds.add(jobTotals);
    }

    std::vector<BigFile> top = topFiles;
    for (const auto& [file, counted] : installers) {
        // One job may have seen only part of an installer, so the size test waits for the merged
        // total. One with counted false can still be a top file but stays out of the kinds.
        const std::int64_t size = folderTotal(file.path, file.bytes);
        BigFile app{file.path, size, file.modified, FileKind::installer};
        if (size >= topFileThreshold) top.push_back(app);
        if (counted && !inside(projects, file.path, root)) {
            KindTotals one;
            one.addFile(FileKind::installer, size, &app, app.path, app.modified);
            kinds.add(one);
        }
    }

    extras.tree = buildNode(root, dirs, links);
    sortBySize(top);
    if (top.size() > topFileLimit) top.resize(topFileLimit);
    extras.topFiles = std::move(top);
    extras.kinds = kinds.toMap();
    for (const auto& [p, b] : topLevel) extras.codeProjects += folderTotal(p, b);
    extras.codeProjectCount = static_cast<std::int64_t>(topLevel.size());
    extras.appImageFolders.assign(appImageFolders.begin(), appImageFolders.end());
    for (const std::string& relative : claimed) {
        // A root of "/" must not give "//name", which would match no key. A claimed folder without
        // a recorded total gets no entry, not a zero.
        const std::string path = root.ends_with('/') ? root + relative : root + "/" + relative;
        if (const auto it = dirs.find(path); it != dirs.end()) {
            extras.claimed[relative] = it->second;
        } else if (const auto deep = deepDirs.find(path); deep != deepDirs.end()) {
            extras.claimed[relative] = deep->second;
        }
    }
    return extras;
}

}  // namespace quillmoor
