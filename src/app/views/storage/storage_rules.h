// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the storage pages show, as plain functions of the session's values: the category rows,
// the Documents breakdown rows, the rows of files of one kind and the System Data rows, with every
// text and every share. The view models only feed these to their lists.
//
// Texts that would be false on Linux name the Linux facts (Flatpak and the home's app data, the
// developer tool folders, Android emulators, Thunderbird and Evolution mail, ext4's reserved
// blocks, folders that cannot be read rather than a privacy setting).
//
// Thread: any (pure functions).

#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/findings/finding.h"
#include "core/scan/scan_extras.h"
#include "core/scan/scan_types.h"
#include "core/storage/documents_breakdown.h"
#include "core/storage/storage_snapshot.h"

namespace quillmoor {

// disclosure opens in place, page opens a page of this screen, link leaves for another screen.
enum class RowKind { disclosure, page, link, readOnly, inert };
QString rowKindName(RowKind kind);  // "disclosure", "page", "link", "readOnly", "inert"

struct CategoryRowSpec {
    QString id;  // the CategoryID's case name
    QString name;
    QString detail;
    const char* color = nullptr;  // palette entry
    std::int64_t bytes = 0;
    double share = 0;
    RowKind kind = RowKind::inert;
    QString note;  // when not empty it stands in place of the share bar and the size
    bool operator==(const CategoryRowSpec&) const = default;
};
// Whether a category's size is shown as an approximation ("about 1.2 GB"): a zero is a zero.
bool aboutSize(std::int64_t bytes);

// A category's fraction of the whole disk; the denominator is the total, or 1 when below 1.
double diskShare(std::int64_t bytes, std::int64_t total);
// Width of a share bar's fill in a track `track` wide: none for a share of 0 or less, at least 3,
// at most the track.
double minibarFill(double share, double track = 110);

// What other screens list, quoted by the rows whose category they overlap, so that a figure shown
// here is the one shown there.
struct ListedElsewhere {
    std::int64_t apps = 0;              // the apps the Apps screen lists
    std::int64_t appsBytes = 0;         // the sum of their rows (each app with its data)
    std::int64_t developerToClean = 0;  // the cleanup list's Developer header
    // The categories that count the bytes of those Developer items, in row order.
    std::vector<CategoryID> developerCountedIn;
};

// The categories that count the bytes of `paths` (absolute), each once, in row order: a path in
// the home folder by `StorageModel::categoryOf`, any other in System Data.
std::vector<CategoryID> countedIn(const std::vector<std::string>& paths, std::string_view home,
                                  std::string_view homeTrash);

// The six rows in order (Documents, Applications, System Data, the system, Developer, Other users
// & shared). `systemName` names the operating system (os-release NAME). A category listed twice
// counts its sum; an absent one 0. Applications counts every app's files and all app data in the
// home folder, more than the Apps list's rows; Developer counts toolchains and package stores,
// while the cleanup list's Developer group also finds caches and project folders other categories
// count: each row's detail says so with the other screen's figure, and names the rows that count
// those bytes when they are not all this row's, so no byte is counted twice. Applications and
// Developer lead to other screens (link); System Data opens a page of its own (page).
std::vector<CategoryRowSpec> categoryRows(const StorageSnapshot& snapshot, const ListedElsewhere& listed,
                                          bool hasBreakdown, const QString& systemName);

// The header's used bytes: the snapshot's `used`, else total − available (never below 0).
std::int64_t headerUsed(const DiskInfo& disk, const std::optional<StorageSnapshot>& snapshot);

// --- Documents groups ---

// A stable key per group: the kind's name ("video") or "codeProjects", "hiddenFolders",
// "everythingElse"; and back (nullopt for an unknown key).
QString groupKey(const DocumentsBreakdown::Group& group);
std::optional<DocumentsBreakdown::Group> groupFromKey(const QString& key);
QString groupTitle(const DocumentsBreakdown::Group& group);
// The symbol name of a group, which a file of that kind also shows.
QString groupSymbol(const DocumentsBreakdown::Group& group);
QString kindSymbol(FileKind kind);
QString groupTooltip(const DocumentsBreakdown::Group& group);
// Whether the group's row opens the page of its files (not code projects or hidden folders).
bool groupOpensFiles(const DocumentsBreakdown::Group& group);
// The count and largest-item text after the title.
QString breakdownDetail(const DocumentsBreakdown::Row& row);

// --- Files of one kind ---

// The folder of `path`, written with "~" for the home (tildePath); unchanged outside home or when
// `home` is empty.
QString folderText(const std::string& path, const std::string& home);

// --- System Data ---

enum class PieceAction { none, couldNotRead, explore, cleanup, review, why };

// What the cleanup list shows of some folders: one entry per finding with items inside them.
struct CleanupShare {
    QString name;            // the finding's name, as its cleanup row shows it
    std::int64_t bytes = 0;  // the bytes of its items inside the folders
    Safety safety = Safety::safe;
    bool operator==(const CleanupShare&) const = default;
};
// The findings' items that lie inside one of the home-relative `folders`, summed per finding,
// largest first (equal sizes in finding order).
std::vector<CleanupShare> cleanupShares(const std::vector<Finding>& findings, std::string_view home,
                                        const std::vector<std::string_view>& folders);
// Per piece, what the cleanup list shows of the piece's folders (`StorageModel::piecePaths`).
using PiecesInCleanup = std::map<PieceID, std::vector<CleanupShare>>;
// The pieces whose rows lead to Cleanup, the only ones `PiecesInCleanup` needs.
const std::vector<PieceID>& piecesLinkedToCleanup();
QString pieceActionName(PieceAction action);  // "none", "couldNotRead", "explore", "cleanup", "review", "why"

struct PieceRowSpec {
    QString id;  // the PieceID's case name
    QString name;
    QString detail;
    const char* color = nullptr;  // palette entry
    bool bordered = false;
    std::optional<std::int64_t> bytes;
    PieceAction action = PieceAction::none;
    QString actionText;
    bool operator==(const PieceRowSpec&) const = default;
};

struct SystemDataSpec {
    std::int64_t total = 0;      // the first systemData category, 0 without one
    std::int64_t explained = 0;  // every piece but `unexplained`, absent sizes as 0
    bool notMeasured = false;    // some piece could not be measured
    std::vector<PieceRowSpec> rows;
};

// With `inCleanup`, a row that leads to Cleanup does so only when Cleanup lists some of its bytes
// (else it opens Explore), and the caches row says under which findings Cleanup lists them and how
// much it does not list; without it (not known) the rows link as the piece says.
SystemDataSpec systemData(const StorageSnapshot& snapshot, const ScanExtras* extras,
                          const PiecesInCleanup* inCleanup = nullptr);
// The detail of one piece (the caches and logs texts read the scan's tree).
QString pieceDetail(const SystemPiece& piece, bool notMeasured, const ScanExtras* extras,
                    const std::vector<CleanupShare>* inCleanup = nullptr);
// The popover's snapshot sentence; empty below 1.
QString snapshotSentence(std::int64_t snapshots);

}  // namespace quillmoor
