// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/scan/job_collector.h"

#include <algorithm>

#include "support/path_text.h"

namespace quillmoor {

namespace {

// Gathers one job's folder sizes, file kinds, projects and installers on a stack of open folders.
// enter() pushes a frame, addBytes(), noteFile() and handedOff() act on the top one, and leave()
// pops it and folds its bytes and kinds into its parent, so calls must nest. The constructor
// condenses the folders above the job into one frame, from which the first folder entered inherits
// being excluded or inside an installer.
bool isInstallerName(std::string_view name) {
    return name.starts_with("Install macOS") && name.ends_with(".app");
}

bool isAppImageName(std::string_view name) {
    constexpr std::string_view suffix = ".appimage";
    // A file named just ".AppImage" does not count, while "Tool.appimage" does. The test also
    // keeps the subtraction below from wrapping around.
    if (name.size() <= suffix.size()) return false;
    return equalsIgnoringASCIICase(name.substr(name.size() - suffix.size()), suffix);
}

std::string_view nameOf(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void mergeLargest(std::optional<BigFile>& into, const std::optional<BigFile>& from) {
    // The strict comparison keeps the earlier of two equally large files.
    if (from && (!into || into->bytes < from->bytes)) into = from;
}

}  // namespace

Date dateFromTimespec(timespec t) {
    return Date::fromUnix(static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1'000'000'000.0);
}

bool KindTotals::empty() const {
    for (const auto& t : byKind) {
        if (t.files > 0) return false;
    }
    return true;
}

void KindTotals::addFile(FileKind kind, std::int64_t bytes, const BigFile* file, std::string_view path, Date modified) {
    KindTotal& t = byKind[static_cast<std::size_t>(kind)];
    t.files += 1;
    t.bytes += bytes;
    if (!t.largest || t.largest->bytes < bytes) {
        // A BigFile with its own path string is built only when the file takes the lead, not for
        // each file counted.
        t.largest = file ? *file : BigFile{std::string(path), bytes, modified, kind};
    }
}

void KindTotals::add(const KindTotals& other) {
    for (std::size_t i = 0; i < byKind.size(); ++i) {
        const KindTotal& from = other.byKind[i];
        if (from.files == 0) continue;
        KindTotal& into = byKind[i];
        into.files += from.files;
        into.bytes += from.bytes;
        mergeLargest(into.largest, from.largest);
    }
}

std::map<FileKind, KindTotal> KindTotals::toMap() const {
    std::map<FileKind, KindTotal> out;
    for (std::size_t i = 0; i < byKind.size(); ++i) {
        // addFile() indexes by the enum's value, so allFileKinds has to list the kinds in that
        // same order.
        if (byKind[i].files > 0) out.emplace(allFileKinds[i], byKind[i]);
    }
    return out;
}

JobCollector::Frame JobCollector::makeFrame(const Frame& parent, std::string_view name, int absoluteDepth, int level,
                                            std::int64_t bytes) const {
    Frame f;
    f.level = level;
    f.bytes = bytes;
    // Notes how many projects were known before this folder, so that leave() can drop those found
    // inside it.
    f.projectMark = projects.size();
    // The root's own name is not judged. Below it a leading dot excludes at any depth, but the
    // three fixed names only at depth 1: "Library" is excluded, "work/Library" is not.
    if (parent.excluded || absoluteDepth == 0) {
        f.excluded = parent.excluded;
    } else if (!name.empty() && name.front() == '.') {
        f.excluded = true;
    } else if (absoluteDepth == 1) {
        f.excluded = name == "Library" || name == "Applications" || name == "Parallels";
    }
    f.inProject = parent.inProject || parent.isProject;
    f.inInstaller = parent.inInstaller || isInstallerName(name);
    return f;
}

ClaimedFolders::ClaimedFolders(std::vector<std::string> relative, std::size_t rootPrefixLength)
    : paths(std::move(relative)), prefixLength(rootPrefixLength) {
    for (const std::string& path : paths) deepest = std::max(deepest, static_cast<int>(pathComponents(path).size()));
}

bool ClaimedFolders::containsRelative(std::string_view relative, int components) const {
    // Most of the work is saved here: if the deepest claim is "a/b", a path of three components
    // returns before the list is searched.
    if (components < 1 || components > deepest) return false;
    return std::find(paths.begin(), paths.end(), relative) != paths.end();
}

JobCollector::JobCollector(int jobDepth, std::string_view relativePath, int treeDepth, const ClaimedFolders* claimed)
    : depth(jobDepth), maxDepth(treeDepth), claimed_(claimed) {
    auto pieces = pathComponents(relativePath);
    // The last piece is the job's own folder, which gets its frame from enter() at level 0.
    if (!pieces.empty()) pieces.pop_back();
    int k = 1;
    for (const auto piece : pieces) {
        above = makeFrame(above, piece, k, 0, 0);
        above.installer.reset();
        // The folders above the job: the job's path up to and including this component.
        const std::size_t end = static_cast<std::size_t>(piece.data() - relativePath.data()) + piece.size();
        if (claimed_ && claimed_->containsRelative(relativePath.substr(0, end), k)) above.excluded = true;
        ++k;
    }
    above.projectMark = 0;
    above.kinds = {};
}

void JobCollector::enter(int level, std::string_view path, std::int64_t bytes, timespec modified) {
    const std::string_view name = nameOf(path);
    // Has to come before the push, while the top frame is still the folder that holds this entry.
    noteProjectMarker(level, name);
    const Frame& parent = stack.empty() ? above : stack.back();
    Frame f = makeFrame(parent, name, depth + level, level, bytes);
    if (claimed_ && path.size() > claimed_->prefixLength &&
        claimed_->containsRelative(path.substr(claimed_->prefixLength), depth + level)) {
        f.claimed = true;
        // Files in a claimed folder stay out of the kinds, and makeFrame() passes the exclusion on
        // to the folders below.
        f.excluded = true;
    }
    // Only the outermost installer folder gets a date, so a match nested in it, or a job that
    // starts inside one, records no installer.
    if (f.inInstaller && !parent.inInstaller) f.installer = dateFromTimespec(modified);
    stack.push_back(std::move(f));
}

void JobCollector::noteProjectMarker(int level, std::string_view name) {
    if (stack.empty()) return;
    Frame& f = stack.back();
    // The entry must lie directly in the top folder. A marker in the root has depth 1 and is
    // ignored; one in a folder just below has depth 2 and counts.
    if (f.level != level - 1 || depth + level < 2) return;
    if (f.excluded || f.inProject || f.isProject) return;
    if (name == ".git" || name == "package.json") f.isProject = true;
}

void JobCollector::addBytes(std::int64_t bytes) {
    if (!stack.empty()) stack.back().bytes += bytes;
}

void JobCollector::noteFile(std::string_view name, std::string_view path, std::int64_t bytes, timespec modified) {
    if (stack.empty()) return;
    // Hidden and project folders count too: a project may live anywhere.
    if (isToolchainPinName(name) && toolchainPins.size() < maxToolchainPins) toolchainPins.emplace_back(path);
    if (isAppImageName(name)) {
        // Drops the name and its slash: "/h/x/T.AppImage" less 11 characters leaves "/h/x". The
        // check against the last folder removes only repeats in a row; merge() collects into a
        // set.
        const std::string_view folder = path.substr(0, path.size() - std::min(path.size(), name.size() + 1));
        if (appImageFolders.empty() || appImageFolders.back() != folder) appImageFolders.emplace_back(folder);
    }
    Frame& f = stack.back();
    // leave() reports the installer as one item with its whole size, so its files are not listed
    // singly.
    if (f.inInstaller) return;
    const bool top = bytes >= topFileThreshold;
    if ((!name.empty() && name.front() == '.') || f.excluded || f.isProject || f.inProject) {
        if (top) topFiles.push_back(BigFile{std::string(path), bytes, dateFromTimespec(modified), fileKindOf(name)});
        return;
    }
    const FileKind kind = fileKindOf(name);
    const Date date = dateFromTimespec(modified);
    if (top) {
        topFiles.push_back(BigFile{std::string(path), bytes, date, kind});
        // The pointer is good only until the next push_back, which may move the elements;
        // addFile() copies the file at once if it needs it.
        f.kinds.addFile(kind, bytes, &topFiles.back(), path, date);
    } else {
        f.kinds.addFile(kind, bytes, nullptr, path, date);
    }
}

void JobCollector::handedOff() {
    if (!stack.empty()) stack.back().split = true;
}

void JobCollector::leave(int level, std::string_view path) {
    if (stack.empty() || stack.back().level != level) return;
    Frame f = std::move(stack.back());
    stack.pop_back();
    // Clears files counted before the marker turned up too, so the order of entries does not
    // matter.
    if (f.isProject) f.kinds = {};
    if (stack.empty()) {
        total = f.bytes;
        kinds = f.kinds;
    } else {
        Frame& p = stack.back();
        p.bytes += f.bytes;
        p.kinds.add(f.kinds);
        // Bytes that another job finds below count towards each folder above, so the mark travels
        // up.
        p.split = p.split || f.split;
    }
    // Other jobs add their totals to the job's own folder and to every split one.
    const bool shared = level == 0 || f.split;
    if (depth + level <= maxDepth) {
        // A shared folder is kept even when small, because this job saw only a part and the merged
        // sum may pass the threshold.
        if (shared || f.claimed || f.bytes >= sizeTreeThreshold) tree.push_back({std::string(path), f.bytes});
    } else if (shared || f.claimed) {
        deepShared.push_back({std::string(path), f.bytes});
    }
    if (f.isProject) {
        // Projects past the mark were found while this folder was open, so they lie inside it.
        // With a mark of 2 and 5 recorded, the last 3 go and the outer project takes their place.
        projects.resize(std::min(projects.size(), f.projectMark));
        projects.push_back({std::string(path), f.bytes});
    }
    if (f.installer) {
        installers.push_back({BigFile{std::string(path), f.bytes, *f.installer, FileKind::installer}, !f.excluded});
    }
}

}  // namespace quillmoor
