// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/storage/documents_breakdown.h"

#include <algorithm>

#include "core/storage/storage_model.h"
#include "support/byte_math.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

// Splits the Documents total into rows and finds the large files behind one row, working only on
// the extras of a finished scan. rows() builds the fixed rows first, drops the empty ones, sorts
// the others and then gives what is left of the total to a last row. files() turns a row's group
// into file kinds and filters the scan's top files by kind and by place. Both ask claimedFor()
// which folders count elsewhere, so that a hidden folder's size and a row's file list leave out
// the same places.
constexpr std::array<FileKind, 3> restKinds{FileKind::document, FileKind::audio, FileKind::other};

// An empty answer means the row has no file list, and files() returns at once on it.
std::vector<FileKind> kindsOf(const DocumentsBreakdown::Group& group) {
    using Type = DocumentsBreakdown::Group::Type;
    switch (group.type) {
        case Type::kind:
            return {group.kind};
        case Type::everythingElse:
            return {restKinds.begin(), restKinds.end()};
        case Type::codeProjects:
        case Type::hiddenFolders:
            break;
    }
    return {};
}

// Only an absent `homeTrash` is looked up; an empty one is a real answer and is passed on as it
// is.
std::vector<std::string> claimedFor(const std::string& root, std::optional<std::string_view> homeTrash) {
    const std::string trash = homeTrash ? std::string(*homeTrash) : StorageModel::homeTrash(root);
    return StorageModel::countedElsewhere(trash);
}

}  // namespace

std::vector<DocumentsBreakdown::Row> DocumentsBreakdown::rows(std::int64_t documents, const ScanExtras& extras,
                                                              std::optional<std::string_view> homeTrash) {
    std::vector<Row> rows;
    for (const FileKind kind : ownRows) {
        const auto found = extras.kinds.find(kind);
        // A kind the scan did not meet becomes a row of zeros, which the erase further down
        // removes.
        const KindTotal total = found == extras.kinds.end() ? KindTotal{} : found->second;
        rows.push_back({Group::ofKind(kind), total.bytes, total.files, total.largest, {}});
    }
    rows.push_back({Group::codeProjects(), extras.codeProjects, extras.codeProjectCount, std::nullopt, {}});

    // Hidden folders: what each leaves for Documents once the folders other categories claim inside
    // it are taken out.
    const SizeNode& home = extras.tree;
    const FolderSizes folders(extras);
    const std::vector<std::string> claimed = claimedFor(home.path, homeTrash);
    std::vector<std::pair<std::string, std::int64_t>> hidden;
    for (const SizeNode& child : home.children) {
        const std::string name(lastComponent(child.path));
        // The empty check has to come first, since front() needs at least one character.
        if (name.empty() || name.front() != '.' || name == ".Trash") continue;
        std::int64_t own = bytes::atLeastZero(child.bytes);
        for (const std::string& path : claimed) {
            // With 10 GB in ".local" and 8 GB in a claimed ".local/share", 2 GB stay for
            // Documents.
            if (isWithin(path, name)) own = bytes::subtract(own, folders(path));
        }
        // A folder that is claimed entirely is neither counted nor named.
        if (own > 0) hidden.emplace_back(name, own);
    }
    // Must run before the names are taken, as the first three entries are shown as the largest.
    std::stable_sort(hidden.begin(), hidden.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    Row hiddenRow{Group::hiddenFolders(), 0, static_cast<std::int64_t>(hidden.size()), std::nullopt, {}};
    for (const auto& [name, own] : hidden) hiddenRow.bytes = bytes::add(hiddenRow.bytes, own);
    for (std::size_t i = 0; i < hidden.size() && i < 3; ++i) hiddenRow.names.push_back(hidden[i].first);
    rows.push_back(std::move(hiddenRow));

    std::erase_if(rows, [](const Row& row) { return row.bytes <= 0; });
    // Stable, so rows of equal size keep the order in which they were pushed above.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.bytes > b.bytes; });

    std::int64_t shown = 0;
    for (const Row& row : rows) shown = bytes::add(shown, row.bytes);
    // A total of 100 with rows adding up to 70 leaves 30. The row is added after the sort, so it
    // stays last even when it is the largest.
    const std::int64_t rest = bytes::subtract(documents, shown);
    if (rest >= 1) {
        Row everything{Group::everythingElse(), rest, 0, std::nullopt, {}};
        for (const FileKind kind : restKinds) {
            const auto found = extras.kinds.find(kind);
            if (found == extras.kinds.end()) continue;
            // The count comes from the kinds while the bytes are a remainder, so the two are not
            // measured over the same files.
            everything.count = bytes::add(everything.count, found->second.files);
            const auto& largest = found->second.largest;
            if (largest && (!everything.largest || largest->bytes > everything.largest->bytes))
                everything.largest = largest;
        }
        rows.push_back(std::move(everything));
    }
    return rows;
}

std::vector<BigFile> DocumentsBreakdown::files(const Group& group, const std::vector<BigFile>& topFiles,
                                               std::string_view home, std::optional<std::string_view> homeTrash) {
    const std::vector<FileKind> kinds = kindsOf(group);
    if (kinds.empty()) return {};
    // The closing slash keeps "/home/ab/x" from passing as a file below "/home/a".
    const std::string prefix = home.ends_with('/') ? std::string(home) : std::string(home) + "/";
    const std::string root = prefix.size() > 1 ? prefix.substr(0, prefix.size() - 1) : prefix;
    const std::vector<std::string> claimed = claimedFor(root, homeTrash);

    std::vector<BigFile> out;
    for (const BigFile& file : topFiles) {
        if (std::find(kinds.begin(), kinds.end(), file.kind) == kinds.end()) continue;
        if (!file.path.starts_with(prefix)) continue;
        const std::string_view below = std::string_view(file.path).substr(prefix.size());
        const auto parts = pathComponents(below);
        // A file directly in the home folder has one component and skips these folder checks.
        if (parts.size() > 1) {
            const std::string_view first = parts.front();
            if (first == "Library" || first == "Applications" || first == "Parallels") continue;
            // The last component is left out: a hidden file in an ordinary folder is still listed.
            if (std::any_of(parts.begin(), parts.end() - 1, [](std::string_view p) { return p.front() == '.'; }))
                continue;
        }
        const bool elsewhere = std::any_of(claimed.begin(), claimed.end(), [&](const std::string& path) {
            return below.size() > path.size() && isWithin(below, path);
        });
        if (!elsewhere) out.push_back(file);
    }
    return out;
}

}  // namespace quillmoor
