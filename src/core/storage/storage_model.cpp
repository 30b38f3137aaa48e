// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/storage/storage_model.h"

#include <algorithm>

#include "core/storage/size_node_lookup.h"
#include "support/byte_math.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

using Paths = std::vector<std::string_view>;

// Where each piece lies in the home folder: the macOS folders under "Library" first, then the
// Linux ones that sit directly in the home folder.
const Paths dockerPaths{"Library/Group Containers/HUAQ24HBR6.dev.orbstack",
                        "Library/Containers/com.docker.docker",
                        "Library/Containers/com.utmapp.UTM",
                        "Parallels",
                        ".local/share/containers",
                        ".local/share/docker",
                        ".docker/desktop",
                        ".local/share/libvirt/images",
                        "VirtualBox VMs",
                        ".local/share/gnome-boxes"};
// Both folders lie inside entries of developerFolders ("Library/Developer" and ".android"), which
// is why developer() subtracts them.
const Paths simulatorPaths{StorageModel::simulators, ".android/avd"};
const Paths wallpaperPaths{"Library/Application Support/com.apple.wallpaper/aerials", ".local/share/backgrounds"};
const Paths cachePaths{"Library/Caches", ".cache"};
const Paths mailPaths{"Library/Mail", "Library/Messages/Attachments", ".thunderbird", ".local/share/evolution/mail"};
const Paths logPaths{"Library/Logs", "Library/Application Support/MobileSync"};
// piecePaths returns a reference, so even the empty answer needs a list that outlives the call.
const Paths noPaths{};

// developer() takes only simulatorPaths out of these folders. If another piece's folder came to
// lie inside one of them, its bytes would count both as Developer and as System Data.
const Paths developerFolders{"Library/Developer",
                             ".rustup",
                             ".cargo",
                             ".gradle",
                             ".m2",
                             ".android",
                             ".npm",
                             ".nvm",
                             ".pyenv",
                             ".conda",
                             "go/pkg",
                             "miniconda3",
                             "anaconda3"};

const Paths appDataFolders{"Library/Application Support",
                           "Library/Containers",
                           "Library/Group Containers",
                           ".local/share",
                           ".config",
                           ".var/app",
                           "snap"};

// Home folders that are not the user's documents and belong to no measured piece: app bundles
// ("Applications"), the rest of the Library and the macOS Trash fall into their categories or into
// System Data's unexplained part.
const Paths otherClaimed{"Library", "Applications", "Parallels", ".Trash"};

// Sum of the bytes the categories other than System Data and free account for, as the build and
// the refresh both need it.
struct Rest {
    // Used bytes that no known category claims, 0 at least.
    std::int64_t rest = 0;
    // Sum of the pieces; one without a figure adds 0, so its bytes surface in `unexplained`
    // instead.
    std::int64_t measured = 0;
    std::int64_t systemData = 0;
    std::int64_t unexplained = 0;
};

// With 100 used, 70 known and pieces of 10 and 5, the rest is 30, measured is 15, System Data is
// 30 and 15 stays unexplained. If the pieces came to 40, System Data would be 40 and unexplained
// 0, and the categories would then add up to more than the used bytes. The list must not hold the
// `unexplained` piece, or that would count as measured.
Rest restOf(std::int64_t used, std::int64_t known, const std::vector<SystemPiece>& measuredPieces) {
    Rest r;
    r.rest = bytes::atLeastZero(bytes::subtract(bytes::atLeastZero(used), known));
    for (const SystemPiece& piece : measuredPieces) r.measured = bytes::addCount(r.measured, piece.bytes.value_or(0));
    r.systemData = std::max(r.rest, r.measured);
    r.unexplained = bytes::atLeastZero(bytes::subtract(r.rest, r.measured));
    return r;
}

// A used figure above the total, say 120 of 100, gives 0 and not -20.
std::int64_t freeOf(std::int64_t total, std::int64_t used) {
    return bytes::atLeastZero(bytes::subtract(bytes::atLeastZero(total), bytes::atLeastZero(used)));
}

}  // namespace

StorageSnapshot StorageModel::build(const StorageInputs& in) {
    StorageSnapshot s;
    for (const PieceID id : allPieceIDs) {
        // This piece is worked out from the others below, so a figure for it in the input is
        // ignored.
        if (id == PieceID::unexplained) continue;
        const auto found = in.pieceSizes.find(id);
        std::optional<std::int64_t> value = found == in.pieceSizes.end() ? std::nullopt : found->second;
        if (value) value = bytes::atLeastZero(*value);
        // The last value marks a piece without a figure, which keeps a measured 0 apart from one
        // that could not be measured.
        s.pieces.push_back({id, value, !value.has_value()});
    }

    const std::int64_t documents = bytes::atLeastZero(in.documents);
    // App data that could not be measured adds 0 here, so its bytes end up in the System Data
    // remainder; `appDataUnread` records that.
    const std::int64_t applications = bytes::addCount(bytes::atLeastZero(in.applications), in.appData.value_or(0));
    const std::int64_t system = bytes::atLeastZero(in.system);
    const std::int64_t developer = bytes::atLeastZero(in.developer);
    const std::int64_t otherUsers = bytes::atLeastZero(in.otherUsers.value_or(0));
    // Only the five categories with figures of their own go in. System Data and free are derived,
    // System Data from this very sum.
    std::int64_t known = 0;
    for (const std::int64_t value : {documents, applications, system, developer, otherUsers})
        known = bytes::add(known, value);

    const Rest r = restOf(in.volumeUsed, known, s.pieces);
    // Appended only after restOf has summed the measured pieces.
    s.pieces.push_back({PieceID::unexplained, r.unexplained, false});
    s.categories = {{CategoryID::documents, documents},
                    {CategoryID::applications, applications},
                    {CategoryID::systemData, r.systemData},
                    {CategoryID::system, system},
                    {CategoryID::developer, developer},
                    {CategoryID::otherUsers, otherUsers},
                    {CategoryID::free, freeOf(in.volumeTotal, in.volumeUsed)}};
    s.total = in.volumeTotal;
    s.used = in.volumeUsed;
    s.localSnapshots = in.localSnapshots;
    s.otherUsersUnread = !in.otherUsers.has_value();
    s.appDataUnread = !in.appData.has_value();
    return s;
}

// Nothing is measured again: the stored categories keep their figures and System Data takes up the
// difference. If 10 more bytes are used because Documents grew, they show as System Data until a
// snapshot is built from new measurements.
StorageSnapshot StorageModel::refreshed(const StorageSnapshot& snapshot, const DiskInfo& disk) {
    if (disk.total < 1) return snapshot;
    // With a total of 500 and 120 available, 380 are used; more available than the total gives 0.
    const std::int64_t used = bytes::atLeastZero(bytes::subtract(disk.total, disk.available));

    // A category listed twice (a hand-edited cache) adds up rather than being lost.
    std::map<CategoryID, std::int64_t> byID;
    for (const CategoryTotal& c : snapshot.categories) byID[c.id] = bytes::addCount(byID[c.id], c.bytes);
    std::int64_t known = 0;
    for (const auto& [id, value] : byID) {
        // Both are results of the old totals. Counting them as known would leave little or nothing
        // for the new System Data figure.
        if (id != CategoryID::systemData && id != CategoryID::free) known = bytes::add(known, value);
    }

    // Starting from a copy carries over what is not set below, such as the local snapshot count.
    StorageSnapshot s = snapshot;
    s.pieces.clear();
    for (const SystemPiece& piece : snapshot.pieces) {
        // The old remainder has to go before restOf runs. Left in, it would count as measured, and
        // System Data could not shrink when space is freed.
        if (piece.id != PieceID::unexplained) s.pieces.push_back(piece);
    }
    const Rest r = restOf(used, known, s.pieces);
    s.pieces.push_back({PieceID::unexplained, r.unexplained, false});

    s.categories.clear();
    // Following `allCategoryIDs` and not the stored list brings a missing category back as 0.
    for (const CategoryID id : allCategoryIDs) {
        std::int64_t value = 0;
        if (id == CategoryID::systemData)
            value = r.systemData;
        else if (id == CategoryID::free)
            value = freeOf(disk.total, used);
        else if (const auto found = byID.find(id); found != byID.end())
            value = found->second;
        s.categories.push_back({id, value});
    }
    s.total = disk.total;
    s.used = used;
    // A snapshot that does not say whether other users were read is taken as unread.
    s.otherUsersUnread = snapshot.otherUsersUnread.value_or(true);
    return s;
}

std::int64_t StorageModel::nodeBytes(const SizeNode& tree, std::string_view relative) {
    const SizeNode* node = nodeAt(tree, relative);
    return node ? bytes::atLeastZero(node->bytes) : 0;
}

// Each path is compared with the whole list, so the outer folder may come after the inner one:
// "a/b", "a", "a", "c" gives "a", "c".
std::vector<std::string> StorageModel::outermost(const std::vector<std::string>& paths) {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        bool inside = false;
        for (std::size_t j = 0; j < paths.size() && !inside; ++j) {
            if (i == j) continue;
            const bool same = paths[i] == paths[j];
            // Equal paths are settled by position, the first one staying. Testing them with
            // isWithin would make each drop the other.
            inside = same ? j < i : isWithin(paths[i], paths[j]);
        }
        if (!inside && !paths[i].empty()) kept.push_back(paths[i]);
    }
    return kept;
}

// The lists live as long as the program, so callers may keep the reference. `reserved` and
// `unexplained` have no folder and give the empty list.
const std::vector<std::string_view>& StorageModel::piecePaths(PieceID id) {
    switch (id) {
        case PieceID::dockerVMs:
            return dockerPaths;
        case PieceID::simulators:
            return simulatorPaths;
        case PieceID::wallpapers:
            return wallpaperPaths;
        case PieceID::caches:
            return cachePaths;
        case PieceID::mailMessages:
            return mailPaths;
        case PieceID::logsBackups:
            return logPaths;
        case PieceID::reserved:
        case PieceID::unexplained:
            break;
    }
    return noPaths;
}

const std::vector<std::string_view>& StorageModel::developerPaths() {
    return developerFolders;
}

const std::vector<std::string_view>& StorageModel::appDataPaths() {
    return appDataFolders;
}

std::vector<std::string> StorageModel::claimedFolders(std::string_view homeTrash) {
    std::vector<std::string> all;
    for (const PieceID id : allPieceIDs) {
        for (const std::string_view path : piecePaths(id)) all.emplace_back(path);
    }
    for (const Paths* list : {&developerFolders, &appDataFolders, &otherClaimed}) {
        for (const std::string_view path : *list) all.emplace_back(path);
    }
    if (!homeTrash.empty()) all.emplace_back(homeTrash);
    std::vector<std::string> unique;
    for (std::string& path : all) {
        // The tables overlap: "Parallels" is both a piece's folder and in otherClaimed. The first
        // mention stays, which keeps the order of the tables.
        if (std::find(unique.begin(), unique.end(), path) == unique.end()) unique.push_back(std::move(path));
    }
    return unique;
}

// The first match wins, so the order of the tests decides: ".android/avd/x" is System Data,
// ".android/x" Developer, "Library/Containers/x" Applications unless a piece claims it, and
// "Library/Preferences" System Data by way of otherClaimed.
CategoryID StorageModel::categoryOf(std::string_view relative, std::string_view homeTrash) {
    const auto inAny = [relative](const Paths& folders) {
        return std::any_of(folders.begin(), folders.end(),
                           [relative](std::string_view folder) { return isWithin(relative, folder); });
    };
    // Pieces first: some lie inside a developer or app-data folder, which counts them out.
    for (const PieceID id : allPieceIDs) {
        if (inAny(piecePaths(id))) return CategoryID::systemData;
    }
    // Must come before the app-data test, as the default Trash lies inside ".local/share".
    if (!homeTrash.empty() && isWithin(relative, homeTrash)) return CategoryID::systemData;
    if (inAny(developerFolders)) return CategoryID::developer;
    // "Applications" is also in otherClaimed, so it has to be tested before that list.
    if (inAny(appDataFolders) || isWithin(relative, "Applications")) return CategoryID::applications;
    if (inAny(otherClaimed)) return CategoryID::systemData;
    return CategoryID::documents;
}

// Nested folders are dropped because the caller subtracts each entry whole: ".local/share" already
// includes ".local/share/containers", which would otherwise be taken off twice.
std::vector<std::string> StorageModel::countedElsewhere(std::string_view homeTrash) {
    return outermost(claimedFolders(homeTrash));
}

std::int64_t FolderSizes::operator()(std::string_view relative) const {
    if (claimed_) {
        // A recorded figure wins even when it is 0; the tree is asked only when the folder has no
        // entry.
        if (const auto found = claimed_->find(std::string(relative)); found != claimed_->end())
            return bytes::atLeastZero(found->second);
    }
    return StorageModel::nodeBytes(tree_, relative);
}

std::int64_t StorageModel::documents(std::int64_t homeBytes, const FolderSizes& folders,
                                     std::optional<std::string_view> homeTrash) {
    // An empty `homeTrash` is an answer (the Trash lies outside the home folder), so only an
    // absent one asks the platform.
    const std::string trash = homeTrash ? std::string(*homeTrash) : StorageModel::homeTrash(folders.tree().path);
    std::int64_t claimed = 0;
    for (const std::string& path : countedElsewhere(trash)) claimed = bytes::add(claimed, folders(path));
    return bytes::atLeastZero(bytes::subtract(homeBytes, claimed));
}

std::int64_t StorageModel::developer(const FolderSizes& folders) {
    // Each folder less the simulators inside it, so an odd tree cannot make one folder eat another.
    std::int64_t total = 0;
    // With "Library/Developer" at 30, its simulators at 20, ".android" at 8 and ".android/avd" at
    // 5, the total is 10 + 3 = 13.
    for (const std::string_view folder : developerFolders) {
        std::int64_t own = folders(folder);
        for (const std::string_view simulator : simulatorPaths) {
            if (isWithin(simulator, folder)) own = bytes::subtract(own, folders(simulator));
        }
        total = bytes::addCount(total, own);
    }
    return total;
}

// The same folder is part of the `logsBackups` piece, so this figure is a detail of System Data
// and must not be added to it.
std::int64_t StorageModel::iPhoneBackups(const SizeNode& tree) {
    return nodeBytes(tree, "Library/Application Support/MobileSync");
}

}  // namespace quillmoor
