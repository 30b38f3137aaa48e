// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// StorageModel turns measured figures into a storage snapshot, refreshes a snapshot when only the
// volume totals changed, and reads the Documents and Developer figures off the home folder's size
// tree. Static functions only; no state, no file access, safe on any thread.
//
// The disk being explained is the volume of the home folder. On a Linux home most System Data
// pieces and developer folders sit directly in the home folder (not under "Library"), so every
// home-relative path that some other category claims is listed in one table (`countedElsewhere`)
// and Documents is the home folder less exactly those folders: each walked byte lands in one
// category.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/scan/scan_extras.h"
#include "core/scan/scan_types.h"
#include "core/storage/storage_snapshot.h"

namespace quillmoor {

// Bytes of home-relative folders as the last scan knows them: the walk's own total of a claimed
// folder (`ScanExtras::claimed`, any size), else the size tree's node (folders of 1 MiB or more),
// else 0. A bare tree (tests, older caches) answers from the tree alone. Holds references: use it
// within the call it is made for.
class FolderSizes {
public:
    FolderSizes(const SizeNode& tree) : tree_(tree) {}  // NOLINT(google-explicit-constructor)
    FolderSizes(const ScanExtras& extras)               // NOLINT(google-explicit-constructor)
        : tree_(extras.tree), claimed_(&extras.claimed) {}

    const SizeNode& tree() const { return tree_; }
    std::int64_t operator()(std::string_view relative) const;

private:
    const SizeNode& tree_;
    const std::map<std::string, std::int64_t>* claimed_ = nullptr;
};

// The measured figures a snapshot is built from. Byte counts below 0 count as 0.
struct StorageInputs {
    std::int64_t volumeTotal = 0;
    std::int64_t volumeUsed = 0;
    std::int64_t system = 0;  // the operating system's own files on this volume
    std::int64_t applications = 0;
    std::optional<std::int64_t> appData;  // absent when it could not be measured
    std::int64_t documents = 0;
    std::int64_t developer = 0;
    std::optional<std::int64_t> otherUsers;  // absent when not measured
    // A missing key and a key with an absent value both mean "not measurable".
    std::map<PieceID, std::optional<std::int64_t>> pieceSizes;
    std::int64_t localSnapshots = 0;
};

// What `StorageModel::measurePieces` found: the pieces that lie in folders (never `reserved` or
// `unexplained`), each absent when it could not be measured, and the app data, absent likewise.
struct PieceMeasurements {
    std::map<PieceID, std::optional<std::int64_t>> pieces;
    std::optional<std::int64_t> appData;
    bool operator==(const PieceMeasurements&) const = default;
};

// Where the measurements outside the size tree look. Production uses the defaults; tests point
// them at fixture folders.
struct SystemPlaces {
    // The home Trash relative to the home folder ("" when outside it); absent: ask the platform.
    std::optional<std::string> homeTrash;
    // System log folders that must be readable for `logsBackups` to count as measured.
    std::vector<std::string> strictLogs{"/Library/Logs", "/private/var/log"};
    // System log folders counted only on the home folder's volume; what cannot be read stays unexplained.
    std::vector<std::string> volumeLogs{"/var/log"};
    // The operating system's own tree, counted as "macOS" only on the home folder's volume.
    std::vector<std::string> systemFolders{"/usr", "/boot"};
    // Where the system figure is kept with the boot it was measured in; empty: the support folder's.
    std::string systemBytesFile;
    std::string bootIDFile = "/proc/sys/kernel/random/boot_id";
    double systemWalkSeconds = 30;
};

class StorageModel {
public:
    // Home-relative folder of the device simulators.
    static constexpr std::string_view simulators = "Library/Developer/CoreSimulator";
    // Home-relative home Trash when $XDG_DATA_HOME is left at its default.
    static constexpr std::string_view defaultHomeTrash = ".local/share/Trash";

    // The seven categories and the pieces of System Data. System Data is what no other category
    // explains, never less than the measured pieces; free is total minus used, never negative.
    // Sums saturate, so absurd inputs give absurd but defined figures.
    static StorageSnapshot build(const StorageInputs& inputs);

    // The snapshot with new volume totals: only System Data, its `unexplained` piece and free move.
    // A `disk.total` below 1 (totals unreadable) returns the snapshot unchanged. The snapshot may
    // come from a stored cache: negative figures count as 0 and sums saturate.
    static StorageSnapshot refreshed(const StorageSnapshot& snapshot, const DiskInfo& disk);

    // The home folder less every folder `countedElsewhere` names (0 at least), whatever its size.
    // `homeTrash` is the home Trash relative to the home folder, or empty when it lies outside it.
    // Without `homeTrash` the platform's home Trash is used (relative to the tree's root).
    static std::int64_t documents(std::int64_t homeBytes, const FolderSizes& folders,
                                  std::optional<std::string_view> homeTrash = std::nullopt);
    // The developer folders (`developerPaths`) less the simulators inside them (0 at least).
    static std::int64_t developer(const FolderSizes& folders);
    // Bytes of "Library/Application Support/MobileSync".
    static std::int64_t iPhoneBackups(const SizeNode& tree);

    // --- Measurements (they read the file system and block: call them off the GUI thread) ---

    // The pieces and the app data, read off the home folder's size tree (no second walk), plus the
    // system log folders. Without `fullDiskAccess` a piece or the app data whose folders the system
    // protects is absent. The home folder's volume is the one `home` lies on.
    static PieceMeasurements measurePieces(const std::string& home, const FolderSizes& folders, bool fullDiskAccess,
                                           const SystemPlaces& places = {});
    // Allocated bytes of the folder and everything below it on its device (`recursive`), or of the
    // folder and its direct entries. Each file counts once however many links it has. 0 for a
    // missing folder; absent when it cannot be looked at or opened. Entries that cannot be read add 0.
    static std::optional<std::int64_t> allocated(const std::string& path, bool recursive);
    // Bytes of the operating system's own tree on the home folder's volume (never the used bytes of
    // "/", which on Linux is the whole disk). Walked at most once per boot: the figure is kept with
    // the boot id; a walk past its deadline leaves the previous figure, else 0.
    static std::int64_t systemBytes(const std::string& home, const SystemPlaces& places = {});
    // Local snapshots of "/" as the snapshot tool lists them; 0 when the tool is absent or fails.
    static std::int64_t localSnapshotCount();
    // Lines of the snapshot tool's output that name a snapshot.
    static std::int64_t countSnapshotLines(std::string_view output);
    // The home Trash relative to `home`, or "" when it lies outside.
    static std::string homeTrash(const std::string& home);

    // Home-relative size-tree paths of one measured piece, in measuring order (none for
    // `unexplained`).
    static const std::vector<std::string_view>& piecePaths(PieceID id);
    // The category that counts the bytes of a home-relative path, by the tables the figures are
    // made from: a System Data piece's folder or the home Trash (`homeTrash`, "" when outside the
    // home) gives systemData, then a developer folder developer, an app-data folder or the app
    // bundles applications, the rest of "Library" systemData; any other path (the home folder
    // itself too) documents.
    static CategoryID categoryOf(std::string_view relative, std::string_view homeTrash = defaultHomeTrash);
    // Home-relative folders of the Developer category, simulators included (they are subtracted).
    static const std::vector<std::string_view>& developerPaths();
    // Home-relative folders whose contents are app data (into "applications"), less the pieces and
    // the Trash inside them.
    static const std::vector<std::string_view>& appDataPaths();
    // Every home-relative folder another category claims (pieces, developer, app data, app bundles,
    // the Trash), reduced to the outermost ones: Documents is the home folder less these.
    static std::vector<std::string> countedElsewhere(std::string_view homeTrash = defaultHomeTrash);
    // Every home-relative folder of those tables, nested ones too: the folders a scan of the home
    // folder reports whole (`Walker::claimed`), so that each table's figure is exact.
    static std::vector<std::string> claimedFolders(std::string_view homeTrash = defaultHomeTrash);

    // Bytes of the tree node at a home-relative path; 0 when the tree has none (or a negative count).
    static std::int64_t nodeBytes(const SizeNode& tree, std::string_view relative);
    // `paths` without those that lie inside (or equal) an earlier-kept one, in their order.
    static std::vector<std::string> outermost(const std::vector<std::string>& paths);
};

}  // namespace quillmoor
