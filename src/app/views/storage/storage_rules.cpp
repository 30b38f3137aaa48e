// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/views/storage/storage_rules.h"

#include <algorithm>
#include <map>

#include "app/components/text/formatters.h"
#include "app/components/text/key_text.h"
#include "core/storage/size_node_lookup.h"
#include "core/storage/storage_model.h"
#include "support/byte_math.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

using Group = DocumentsBreakdown::Group;
using Type = DocumentsBreakdown::Group::Type;

// Adds up the bytes per category for categoryRows. A category the snapshot doesn't list gets no
// entry here, so the reader of the map has to supply the 0 itself.
std::map<CategoryID, std::int64_t> sums(const StorageSnapshot& snapshot) {
    std::map<CategoryID, std::int64_t> out;
    // operator[] creates a missing entry as 0, so the first amount of a category is added to 0 and
    // a repeated category keeps adding to the same entry.
    for (const CategoryTotal& c : snapshot.categories) out[c.id] = bytes::addCount(out[c.id], c.bytes);
    return out;
}

QString filesText(std::int64_t count) {
    return count == 1 ? QStringLiteral("1 file") : formatCount(count) + QStringLiteral(" files");
}

// One row of the look table. A null `detail` needs its own case in pieceDetail, because the end of
// that function passes this pointer straight to displayText; a null `name` likewise needs
// systemData to choose the name.
struct PieceLook {
    PieceID id;
    const char* name;
    const char* color;
    const char* detail;  // nullptr: computed
};

// The engine's piece order; names and details say what the piece is on a Linux home.
constexpr PieceLook pieceLooks[] = {
    {PieceID::dockerVMs, "Docker & virtual machines", "PieceID.dockerVMs",
     "Docker, Podman and VM disks · images, containers, volumes"},
    {PieceID::simulators, "Android emulators", "PieceID.simulators",
     "Android emulator images · delete unused ones in Android Studio"},
    {PieceID::wallpapers, "Wallpapers", "PieceID.wallpapers", "Downloaded wallpapers and screen saver videos"},
    {PieceID::caches, "Caches", "PieceID.caches", nullptr},
    {PieceID::mailMessages, "Mail attachments", "PieceID.mailMessages",
     "Thunderbird and Evolution mail · files people sent you"},
    {PieceID::logsBackups, "Logs & more", "PieceID.logsBackups", nullptr},
    {PieceID::reserved, "Reserved by the file system", "PieceID.reserved",
     "Kept free for the system · only the administrator can use it"},
    {PieceID::unexplained, nullptr, "PieceID.unexplained", nullptr},
};

// Linear search through the short table. An id without an entry gets the last one, so
// `unexplained` must stay at the end. The reference points into static storage and stays valid
// after the call.
const PieceLook& lookOf(PieceID id) {
    for (const PieceLook& look : pieceLooks) {
        if (look.id == id) return look;
    }
    return pieceLooks[std::size(pieceLooks) - 1];
}

// The `system` argument is returned as the name of the operating system's row, so a sentence built
// here uses the same title as that row. The switch has no default, which lets compiler warnings
// point out a CategoryID that was added without a name.
QString categoryName(CategoryID id, const QString& system) {
    switch (id) {
        case CategoryID::documents:
            return QStringLiteral("Documents");
        case CategoryID::applications:
            return QStringLiteral("Applications");
        case CategoryID::systemData:
            return QStringLiteral("System Data");
        case CategoryID::system:
            return system;
        case CategoryID::developer:
            return QStringLiteral("Developer");
        case CategoryID::otherUsers:
            return QStringLiteral("Other users & shared");
        case CategoryID::free:
            break;
    }
    return QStringLiteral("Free");
}

// The Developer row counts its own folders; the cleanup list's Developer items may lie in folders
// other rows count (a cache in System Data, a project's dependencies in Documents), and then the
// sentence names those rows rather than let the figure beside it seem to hold them.
QString developerDetail(const ListedElsewhere& listed, const QString& system) {
    // Below one byte there is no Cleanup figure worth quoting, so the row gets its general
    // description and the category list is ignored.
    if (listed.developerToClean < 1) return QStringLiteral("Toolchains · package caches, SDKs, environments");
    const QString figure = formatBytes(listed.developerToClean);
    // Splits the counting categories into this row itself (`here`) and the names of the other
    // rows, keeping the order of developerCountedIn.
    QStringList others;
    bool here = false;
    for (const CategoryID id : listed.developerCountedIn) {
        if (id == CategoryID::developer)
            here = true;
        else
            others << categoryName(id, system);
    }
    // Reached when the items are all counted in Developer, and also when developerCountedIn is
    // empty.
    if (others.isEmpty())
        return QStringLiteral("Toolchains and package stores · Cleanup lists ") + figure +
               QStringLiteral(" under Developer");
    // Joins the names as a sentence would: Documents, Applications and System Data become
    // "Documents, Applications and System Data", with mid(0, 2) giving the first two and back()
    // the last. One name is used as it is.
    const QString rows = others.size() == 1 ? others.front()
                                            : others.mid(0, others.size() - 1).join(QStringLiteral(", ")) +
                                                  QStringLiteral(" and ") + others.back();
    // Short enough for one line beside the figure at the window's usual width.
    return QStringLiteral("Toolchains · Cleanup's ") + figure +
           (here ? QStringLiteral(" is here and in ") : QStringLiteral(" is in ")) + rows;
}

// The caches row's sentence: the findings Cleanup lists the caches under, with their figures as
// Cleanup shows them, and what of the folders Cleanup does not list (what it never offers, such as
// this app's own cache, or what a clean removed since the folders were measured), so the figure
// beside it is accounted for.
QString cachesInCleanup(const SystemPiece& piece, const std::vector<CleanupShare>& shares) {
    // The sum covers every share, including those marked keep, because it is subtracted from the
    // piece's size below to find what Cleanup doesn't show.
    std::int64_t listed = 0;
    for (const CleanupShare& share : shares) listed = bytes::addCount(listed, share.bytes);
    const auto part = [](std::int64_t b, const QString& name) { return name + QLatin1Char(' ') + formatBytes(b); };
    QStringList parts;
    // Two findings by name, the others as one figure: the line stays short enough to read.
    const std::size_t named = shares.size() <= 3 ? shares.size() : 2;
    // Up to three shares are all named; from four on only the first two are. cleanupShares sorts
    // by size, so with its output those are the two largest.
    for (std::size_t i = 0; i < named; ++i) parts << part(shares[i].bytes, shares[i].name);
    // Five shares give two names and "3 others". Since the cut to two names starts at four shares,
    // the smallest group is "2 others" and a singular is not needed.
    if (named < shares.size()) {
        std::int64_t others = 0;
        for (std::size_t i = named; i < shares.size(); ++i) others = bytes::addCount(others, shares[i].bytes);
        parts << part(others, QString::number(shares.size() - named) + QStringLiteral(" others"));
    }
    QString out = QStringLiteral("In Cleanup: ") + parts.join(QStringLiteral(", "));
    // A 10 GB piece with shares of 6 GB and 1 GB leaves 3 GB "not listed". If the piece has no
    // size, or Cleanup lists more than was measured, the difference is raised to 0 and the suffix
    // is left out.
    const std::int64_t rest = bytes::atLeastZero(bytes::subtract(piece.bytes.value_or(0), listed));
    if (rest >= 1) out += QStringLiteral(" \u00B7 ") + formatBytes(rest) + QStringLiteral(" not listed");
    return out;
}

// Where a row that leads to Cleanup goes once what Cleanup lists of it is known: to clean what
// Cleanup offers as safe, to review the rest, and to Explore when Cleanup lists none of it.
PieceAction cleanupAction(PieceAction linked, const std::vector<CleanupShare>& shares) {
    // `listed` means some share is not marked keep; `safe` means at least one of those is marked
    // safe. Both are needed to tell "nothing to offer" from "something to review".
    bool safe = false;
    bool listed = false;
    for (const CleanupShare& share : shares) {
        // A share marked keep doesn't count as a reason to visit Cleanup, so a list holding
        // nothing else leads to Explore, just as an empty list does.
        if (share.safety == Safety::keep) continue;
        listed = true;
        safe = safe || share.safety == Safety::safe;
    }
    if (!listed) return PieceAction::explore;
    // Only a cleanup link is ever lowered to review. A review link stays review even when a share
    // is safe, so a piece linked that way is not promoted to cleaning.
    return linked == PieceAction::cleanup && !safe ? PieceAction::review : linked;
}

// Gives the link text for the three actions that lead to another screen. The others yield an empty
// string; systemData sets the texts for couldNotRead and why itself.
QString actionText(PieceAction action) {
    switch (action) {
        case PieceAction::explore:
            return QStringLiteral("Open in Explore \u2192");
        case PieceAction::cleanup:
            return QStringLiteral("Clean in Cleanup \u2192");
        case PieceAction::review:
            return QStringLiteral("Review in Cleanup \u2192");
        default:
            break;
    }
    return {};
}

}  // namespace

QString rowKindName(RowKind kind) {
    switch (kind) {
        case RowKind::disclosure:
            return QStringLiteral("disclosure");
        case RowKind::page:
            return QStringLiteral("page");
        case RowKind::link:
            return QStringLiteral("link");
        case RowKind::readOnly:
            return QStringLiteral("readOnly");
        case RowKind::inert:
            break;
    }
    return QStringLiteral("inert");
}

double diskShare(std::int64_t bytes, std::int64_t total) {
    // Both operands become doubles before the division, as integer division would cut 250 of 1000
    // down to 0. A total of 0 divides by 1, so the share can exceed 1; minibarFill limits the
    // width it draws.
    return static_cast<double>(bytes) / static_cast<double>(std::max<std::int64_t>(total, 1));
}

bool aboutSize(std::int64_t bytes) {
    return bytes >= 1;
}

double minibarFill(double share, double track) {
    // Written as a negated comparison so that a NaN share also gives 0; `share <= 0` would be
    // false for NaN and let it through.
    if (!(share > 0)) return 0;
    // With a track of 110, a share of 0.01 is raised from 1.1 to 3, 0.5 gives 55, and 1.2 is cut
    // from 132 to 110. std::clamp requires its low bound not to exceed the high one, so `track`
    // must be at least 3.
    return std::clamp(track * share, 3.0, track);
}

std::vector<CategoryID> countedIn(const std::vector<std::string>& paths, std::string_view home,
                                  std::string_view homeTrash) {
    std::vector<CategoryID> out;
    for (const std::string& path : paths) {
        // An empty home can contain nothing, so relativePath isn't asked and every path falls to
        // System Data.
        const auto relative = home.empty() ? std::nullopt : relativePath(path, home);
        const CategoryID id = relative ? StorageModel::categoryOf(*relative, homeTrash) : CategoryID::systemData;
        // Searching the result before adding keeps each category once, whatever the number of
        // paths that map to it.
        if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
    }
    // Sorts by enumerator value, so the row order promised to callers depends on the order in
    // which CategoryID declares its cases. developerDetail names the rows in this order.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<CategoryRowSpec> categoryRows(const StorageSnapshot& snapshot, const ListedElsewhere& listed,
                                          bool hasBreakdown, const QString& systemName) {
    const auto bytesBy = sums(snapshot);
    // Looks up with find because the map is const and operator[] would need to insert; an absent
    // category reads as 0 bytes.
    const auto of = [&](CategoryID id) {
        const auto found = bytesBy.find(id);
        return found == bytesBy.end() ? std::int64_t(0) : found->second;
    };
    // Builds a row from the parts that differ and fills in the key, bytes and share from the
    // category id. The initializer is positional, so its order must follow the fields of
    // CategoryRowSpec.
    const auto row = [&](CategoryID id, QString name, QString detail, const char* color, RowKind kind) {
        const std::int64_t b = of(id);
        return CategoryRowSpec{keyText(toString(id)),
                               std::move(name),
                               std::move(detail),
                               color,
                               b,
                               diskShare(b, snapshot.total),
                               kind,
                               QString()};
    };
    std::vector<CategoryRowSpec> rows;
    // The row can be expanded only when there is a breakdown to show under it; until then it is
    // inert.
    rows.push_back(row(CategoryID::documents, "Documents", "Your files, grouped by kind", "DiskCard.documents",
                       hasBreakdown ? RowKind::disclosure : RowKind::inert));
    // Twelve apps read "12 apps, <size> in Apps" and a single one "1 app, <size> in Apps". With
    // none the text is just "0 apps", without a figure.
    const QString apps =
        (listed.apps == 1 ? QStringLiteral("1 app") : QString::number(listed.apps) + " apps") +
        (listed.apps >= 1 ? QStringLiteral(", ") + formatBytes(listed.appsBytes) + " in Apps" : QString());
    // When some app data could not be read, the second half of the detail says so instead of
    // claiming that all other app data is included.
    rows.push_back(row(CategoryID::applications, "Applications",
                       apps + QStringLiteral(" · ") +
                           (snapshot.appDataUnread ? QStringLiteral("some app data needs Full Disk Access")
                                                   : QStringLiteral("plus all other app data")),
                       "DiskCard.apps", RowKind::link));
    rows.push_back(row(CategoryID::systemData, "System Data", "Explained piece by piece — click to see what's inside",
                       "DiskCard.systemData", RowKind::page));
    // The fallback is resolved once and also handed to developerDetail, so its sentence names the
    // system row exactly as that row is titled.
    const QString system = systemName.isEmpty() ? QStringLiteral("Linux") : systemName;
    rows.push_back(row(CategoryID::system, system, "The system itself · protected, can't be changed", "DiskCard.linux",
                       RowKind::readOnly));
    rows.push_back(
        row(CategoryID::developer, "Developer", developerDetail(listed, system), "DiskCard.developer", RowKind::link));
    CategoryRowSpec others =
        row(CategoryID::otherUsers, "Other users & shared", "Other accounts on this computer · read-only",
            "DiskCard.otherUsers", RowKind::readOnly);
    // An absent value is treated as unread: only an explicit false leaves the note empty and lets
    // the size be shown. The row keeps its bytes and share either way.
    if (snapshot.otherUsersUnread.value_or(true)) others.note = QStringLiteral("Counted in System Data");
    rows.push_back(std::move(others));
    return rows;
}

std::int64_t headerUsed(const DiskInfo& disk, const std::optional<StorageSnapshot>& snapshot) {
    if (snapshot) return snapshot->used;
    return bytes::atLeastZero(bytes::subtract(disk.total, disk.available));
}

QString groupKey(const Group& group) {
    switch (group.type) {
        case Type::kind:
            return keyText(toString(group.kind));
        case Type::codeProjects:
            return QStringLiteral("codeProjects");
        case Type::hiddenFolders:
            return QStringLiteral("hiddenFolders");
        case Type::everythingElse:
            break;
    }
    return QStringLiteral("everythingElse");
}

// The inverse of groupKey. The three fixed keys are compared first, and anything else must parse
// as a FileKind name, so a key text changed in one function has to be changed in the other.
std::optional<Group> groupFromKey(const QString& key) {
    if (key == QLatin1String("codeProjects")) return Group::codeProjects();
    if (key == QLatin1String("hiddenFolders")) return Group::hiddenFolders();
    if (key == QLatin1String("everythingElse")) return Group::everythingElse();
    if (const auto kind = enumFromString<FileKind>(key.toStdString())) return Group::ofKind(*kind);
    return std::nullopt;
}

// Works in two steps: the special groups return from the first switch, and only a group of type
// kind goes on to the second, where `group.kind` is read.
QString groupTitle(const Group& group) {
    switch (group.type) {
        case Type::codeProjects:
            return QStringLiteral("Code projects");
        case Type::hiddenFolders:
            return QStringLiteral("Hidden folders");
        case Type::everythingElse:
            return QStringLiteral("Everything else");
        case Type::kind:
            break;
    }
    switch (group.kind) {
        case FileKind::video:
            return QStringLiteral("Videos");
        case FileKind::image:
            return QStringLiteral("Photos & images");
        case FileKind::audio:
            return QStringLiteral("Audio");
        case FileKind::archive:
            return QStringLiteral("Archives");
        case FileKind::installer:
            return QStringLiteral("Installers & disk images");
        case FileKind::document:
            return QStringLiteral("Documents");
        case FileKind::other:
            break;
    }
    return QStringLiteral("Other files");
}

QString kindSymbol(FileKind kind) {
    switch (kind) {
        case FileKind::video:
            return QStringLiteral("play.rectangle");
        case FileKind::image:
            return QStringLiteral("photo");
        case FileKind::audio:
            return QStringLiteral("music.note");
        case FileKind::archive:
            return QStringLiteral("archivebox");
        case FileKind::installer:
            return QStringLiteral("arrow.down.app");
        case FileKind::document:
            return QStringLiteral("doc.text");
        case FileKind::other:
            break;
    }
    return QStringLiteral("doc");
}

// Groups of type kind take their symbol from kindSymbol, so a group and the files in it can't
// drift apart.
QString groupSymbol(const Group& group) {
    switch (group.type) {
        case Type::kind:
            return kindSymbol(group.kind);
        case Type::codeProjects:
            return QStringLiteral("chevron.left.forwardslash.chevron.right");
        case Type::hiddenFolders:
            return QStringLiteral("eye.slash");
        case Type::everythingElse:
            break;
    }
    return QStringLiteral("doc.text");
}

// Takes the same two steps as groupTitle. Video, audio, document and other files have no tooltip
// and get an empty string.
QString groupTooltip(const Group& group) {
    switch (group.type) {
        case Type::codeProjects:
            return QStringLiteral("Folders with .git or package.json, node_modules included");
        case Type::hiddenFolders:
            return QStringLiteral("Folders in your home whose names start with a dot · tool caches and settings");
        case Type::everythingElse:
            return QStringLiteral("PDFs, docs, audio…");
        case Type::kind:
            break;
    }
    switch (group.kind) {
        case FileKind::image:
            return QStringLiteral("In your own folders, hidden ones left out");
        case FileKind::archive:
            return QStringLiteral(".zip, .rar, .tar");
        case FileKind::installer:
            return QStringLiteral(".deb, .rpm, .iso · often safe to delete after installing");
        default:
            break;
    }
    return {};
}

bool groupOpensFiles(const Group& group) {
    return group.type != Type::codeProjects && group.type != Type::hiddenFolders;
}

QString breakdownDetail(const DocumentsBreakdown::Row& row) {
    switch (row.group.type) {
        case Type::hiddenFolders: {
            QStringList names;
            for (const std::string& name : row.names) names << displayText(name);
            QString out = names.join(QStringLiteral(" · "));
            // `count` may be larger than the list of names kept in the row. Three names with a
            // count of 8 end in "…", while three with a count of 3 don't. The cast keeps the
            // comparison signed.
            if (row.count > std::int64_t(row.names.size())) out += QStringLiteral("…");
            return out;
        }
        case Type::codeProjects:
            return row.count == 1 ? QStringLiteral("1 project") : formatCount(row.count) + QStringLiteral(" projects");
        case Type::kind:
        case Type::everythingElse:
            break;
    }
    // Reached by file kinds and by "everything else", whose rows count files rather than folders
    // or projects.
    const QString count = filesText(row.count);
    if (row.largest) {
        return count + QStringLiteral(" · biggest: ") + displayText(lastComponent(row.largest->path)) +
               QLatin1Char(' ') + formatBytes(row.largest->bytes);
    }
    // Without a largest file, "everything else" shows a description, the same text as its tooltip,
    // while a kind shows its bare count.
    return row.group.type == Type::everythingElse ? QStringLiteral("PDFs, docs, audio…") : count;
}

QString folderText(const std::string& path, const std::string& home) {
    const auto slash = path.rfind('/');
    // Cuts off the last component. "/home/user/a.txt" gives "/home/user", "/a.txt" keeps the one
    // character "/" so that the root doesn't turn into an empty text, and a path without a slash
    // gives an empty folder.
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
    return displayText(tildePath(folder, home));
}

QString pieceActionName(PieceAction action) {
    switch (action) {
        case PieceAction::couldNotRead:
            return QStringLiteral("couldNotRead");
        case PieceAction::explore:
            return QStringLiteral("explore");
        case PieceAction::cleanup:
            return QStringLiteral("cleanup");
        case PieceAction::review:
            return QStringLiteral("review");
        case PieceAction::why:
            return QStringLiteral("why");
        case PieceAction::none:
            break;
    }
    return QStringLiteral("none");
}

std::vector<CleanupShare> cleanupShares(const std::vector<Finding>& findings, std::string_view home,
                                        const std::vector<std::string_view>& folders) {
    std::vector<CleanupShare> shares;
    for (const Finding& finding : findings) {
        std::int64_t inside = 0;
        // Kept apart from the byte sum so that a finding whose matching items total 0 bytes still
        // gets an entry. An empty result therefore means that no item lies inside the folders.
        bool any = false;
        for (const FindingItem& item : finding.items) {
            const auto relative = relativePath(item.path, home);
            // A path outside home is rejected before `*relative` is read. any_of makes an item
            // count once even if several of the folders contain it.
            if (!relative || !std::any_of(folders.begin(), folders.end(),
                                          [&](std::string_view folder) { return isWithin(*relative, folder); }))
                continue;
            inside = bytes::addCount(inside, item.bytes);
            any = true;
        }
        if (any) shares.push_back({displayText(finding.rule.name), inside, finding.rule.safety});
    }
    // cachesInCleanup names the first entries and lumps the rest together, so it relies on this
    // order to name the biggest.
    std::stable_sort(shares.begin(), shares.end(),
                     [](const CleanupShare& a, const CleanupShare& b) { return a.bytes > b.bytes; });
    return shares;
}

// Keep this list in step with the pieces for which systemData calls cleanupAction. A piece missing
// from a supplied PiecesInCleanup is taken as having nothing in Cleanup, and its row goes to
// Explore. The static vector is built once, so the returned reference stays valid.
const std::vector<PieceID>& piecesLinkedToCleanup() {
    static const std::vector<PieceID> linked{PieceID::dockerVMs, PieceID::wallpapers, PieceID::caches};
    return linked;
}

// Computes the text for caches, logs and the unexplained remainder, and takes it from the look
// table for the other pieces. `inCleanup` has three states: null means not known, empty means
// known to be in no finding, and otherwise it holds the shares to quote.
QString pieceDetail(const SystemPiece& piece, bool notMeasured, const ScanExtras* extras,
                    const std::vector<CleanupShare>* inCleanup) {
    switch (piece.id) {
        case PieceID::caches: {
            if (inCleanup && !inCleanup->empty()) return cachesInCleanup(piece, *inCleanup);
            const SizeNode* node = extras ? nodeAt(extras->tree, "Library/Caches") : nullptr;
            // A Linux home keeps its caches in ".cache"; a home with both counts both.
            const SizeNode* linux = extras ? nodeAt(extras->tree, ".cache") : nullptr;
            // Each direct child of a cache folder counts as one app. Three children in one folder
            // and two in the other read "5 apps", and an app with a folder in both is counted
            // twice.
            const std::int64_t apps =
                std::int64_t(node ? node->children.size() : 0) + std::int64_t(linux ? linux->children.size() : 0);
            // The closing "not listed" remark needs a known but empty share list. A piece without
            // a size still gets it, since its size defaults to 1 there; a measured 0 does not.
            QString out = QStringLiteral("Rebuild themselves");
            if (apps >= 1)
                out += QStringLiteral(" · ") + QString::number(apps) +
                       (apps == 1 ? QStringLiteral(" app") : QStringLiteral(" apps"));
            // Known to be in no finding: the row leads to Explore, and says why not to Cleanup.
            if (inCleanup && piece.bytes.value_or(1) >= 1) out += QStringLiteral(" · not listed in Cleanup");
            return out;
        }
        case PieceID::logsBackups: {
            // The split into logs and backups needs both the measured size and the scan tree;
            // without either, a text without figures is used.
            if (!piece.bytes || !extras) return QStringLiteral("Logs and other system files");
            const std::int64_t backups = StorageModel::iPhoneBackups(extras->tree);
            // Backups are taken out of the piece's size so the two figures add up to it: 5 GB with
            // 2 GB of backups reads as 3 GB of logs. If the tree reports more backups than the
            // piece holds, logs show as 0 rather than negative.
            QString out =
                QStringLiteral("Logs ") + formatBytes(bytes::atLeastZero(bytes::subtract(*piece.bytes, backups)));
            if (backups >= 1) out += QStringLiteral(" · iPhone backups ") + formatBytes(backups);
            return out + QStringLiteral(" · other system files");
        }
        case PieceID::unexplained:
            return notMeasured ? QStringLiteral("Includes the pieces Quillmoor couldn't read")
                               : QStringLiteral(
                                     "Other users' files and system folders Quillmoor can't read · "
                                     "nothing you need to do");
        default:
            break;
    }
    // Only pieces with a fixed text may get here; the three whose table detail is null have
    // returned above.
    return displayText(lookOf(piece.id).detail);
}

// Runs over the pieces twice: first for the totals and `notMeasured`, then to build one row per
// piece in the snapshot's order.
SystemDataSpec systemData(const StorageSnapshot& snapshot, const ScanExtras* extras, const PiecesInCleanup* inCleanup) {
    SystemDataSpec out;
    // Stops at the first System Data entry, whereas categoryRows sums repeated ones, so the two
    // figures agree only if the snapshot lists the category once.
    for (const CategoryTotal& c : snapshot.categories) {
        if (c.id == CategoryID::systemData) {
            out.total = c.bytes;
            break;
        }
    }
    // This pass must finish before any row is built, because the name, detail and action of the
    // unexplained row depend on whether any piece lacks access, wherever that piece stands in the
    // list.
    for (const SystemPiece& piece : snapshot.pieces) {
        if (piece.id != PieceID::unexplained) out.explained = bytes::addCount(out.explained, piece.bytes.value_or(0));
        out.notMeasured = out.notMeasured || piece.needsAccess;
    }
    // Stands for "Cleanup is known and lists nothing of this piece", which a null pointer can't
    // express because null means not known. It is static so that pointers to it stay valid.
    static const std::vector<CleanupShare> none;
    for (const SystemPiece& piece : snapshot.pieces) {
        const PieceLook& look = lookOf(piece.id);
        const std::vector<CleanupShare>* shares = nullptr;
        if (inCleanup) {
            const auto found = inCleanup->find(piece.id);
            shares = found == inCleanup->end() ? &none : &found->second;
        }
        PieceRowSpec row;
        row.id = keyText(toString(piece.id));
        row.name = piece.id == PieceID::unexplained
                       ? (out.notMeasured ? QStringLiteral("Not measured yet") : QStringLiteral("Can't be explained"))
                       : displayText(look.name);
        row.detail = pieceDetail(piece, out.notMeasured, extras, shares);
        row.color = look.color;
        row.bordered = piece.id == PieceID::unexplained;
        row.bytes = piece.bytes;
        // Tested first, so a size known to be 0 offers no action even if the piece is flagged as
        // needing access. An absent size doesn't match and goes on to the branches below.
        if (piece.bytes && *piece.bytes == 0) {
            row.action = PieceAction::none;
        } else if (piece.needsAccess) {
            row.action = PieceAction::couldNotRead;
            row.actionText = QStringLiteral("Couldn't be read");
        } else {
            switch (piece.id) {
                case PieceID::simulators:
                case PieceID::mailMessages:
                case PieceID::logsBackups:
                    row.action = PieceAction::explore;
                    break;
                case PieceID::wallpapers:
                case PieceID::caches:
                case PieceID::dockerVMs: {
                    // Docker and virtual machine disks start from review, so cleanupAction can
                    // never turn their row into a direct cleaning link. Without shares the link is
                    // used unchanged.
                    const PieceAction linked =
                        piece.id == PieceID::dockerVMs ? PieceAction::review : PieceAction::cleanup;
                    row.action = shares ? cleanupAction(linked, *shares) : linked;
                    break;
                }
                case PieceID::unexplained:
                    // Without a settings pane to send the user to, the unread remainder explains
                    // itself in its detail; the measured one offers the popover.
                    if (!out.notMeasured) {
                        row.action = PieceAction::why;
                        row.actionText = QStringLiteral("Why?");
                    }
                    break;
                // Keeps the default action none, which also gives an empty action text.
                case PieceID::reserved:
                    break;
            }
            // The text for why was set in the switch above, and actionText would return an empty
            // string for it and erase it.
            if (row.action != PieceAction::why) row.actionText = actionText(row.action);
        }
        out.rows.push_back(std::move(row));
    }
    return out;
}

// Zero and negative counts give an empty string, so the caller can leave the sentence out. One
// snapshot has its own wording for the singular.
QString snapshotSentence(std::int64_t snapshots) {
    if (snapshots < 1) return {};
    if (snapshots == 1) return QStringLiteral("The system has 1 local snapshot on this computer right now.");
    return QStringLiteral("The system has %1 local snapshots on this computer right now.").arg(snapshots);
}

}  // namespace quillmoor
