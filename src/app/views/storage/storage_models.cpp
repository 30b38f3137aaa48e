// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/views/storage/storage_models.h"

#include <QQmlEngine>

#include "app/app_context.h"
#include "app/components/findings/finding_stats.h"
#include "app/components/navigation/sections.h"
#include "app/components/tasks/guarded_task.h"
#include "app/components/tasks/session_link.h"
#include "app/components/text/encoded_path.h"
#include "app/components/text/formatters.h"
#include "core/session/quillmoor_session.h"
#include "core/storage/documents_breakdown.h"
#include "core/storage/storage_model.h"
#include "support/byte_math.h"
#include "support/path_text.h"
#include "support/shown_text.h"

namespace quillmoor {

namespace {

// The figures the Apps screen and the cleanup list show, from the records they read them from.
ListedElsewhere listedElsewhere(const QuillmoorSession& session) {
    ListedElsewhere listed;
    for (const AppInfo& app : session.appInventory()) {
        listed.apps += 1;
        listed.appsBytes = bytes::add(listed.appsBytes, app.totalBytes());
    }
    const auto& findings = session.findings();
    const auto stats = FindingStats::all(findings, *session.selectionTally());
    // Takes the same findings and stats as the loop below, so the sum and the places found for it
    // describe one state of the selection.
    listed.developerToClean = FindingStats::groupBytes(findings, stats, RuleGroup::developer);
    // Where the bytes of what that header sums lie: the findings it counts, their items that can go.
    std::vector<std::string> paths;
    for (const Finding& finding : findings) {
        const auto found = stats.find(finding.id());
        if (finding.rule.group != RuleGroup::developer || found == stats.end() || !found->second.selectable) continue;
        for (const FindingItem& item : finding.items) {
            // A locked item or one of 0 bytes adds no path, so a folder that holds nothing but
            // such items has no say in where the sum is counted.
            if (!item.locked && item.bytes >= 1) paths.push_back(item.path);
        }
    }
    listed.developerCountedIn = countedIn(paths, session.home(), StorageModel::homeTrash(session.home()));
    return listed;
}

// What the cleanup list shows of the folders of each piece whose row leads there.
PiecesInCleanup piecesInCleanup(const QuillmoorSession& session) {
    PiecesInCleanup out;
    for (const PieceID id : piecesLinkedToCleanup())
        out[id] = cleanupShares(session.findings(), session.home(), StorageModel::piecePaths(id));
    return out;
}

}  // namespace

// --- StoragePageBase ---

StoragePageBase::StoragePageBase(QObject* parent) : QObject(parent) {}

QObject* StoragePageBase::sessionObject() const {
    return session_;
}

void StoragePageBase::setSession(QObject* object) {
    // On false nothing is connected, announced or rebuilt.
    if (!takeSession(object, session_, sessionConnections_)) return;
    if (session_) {
        // All seven signals lead to the same scheduled call, so a scan that changes several values
        // in one turn costs one rebuild. The handles are kept because the next setSession passes
        // them to takeSession together with the old session.
        for (auto signal :
             {&QuillmoorSession::diskChanged, &QuillmoorSession::storageChanged, &QuillmoorSession::extrasChanged,
              &QuillmoorSession::appsChanged, &QuillmoorSession::appInventoryChanged,
              &QuillmoorSession::findingsChanged, &QuillmoorSession::selectionChanged})
            sessionConnections_ << connect(session_, signal, this, &StoragePageBase::scheduleRebuild);
    }
    emit sessionChanged();
    // At once, so a page shows its figures in its first frame.
    rebuildCall_.cancel();
    // Runs for a null session too, which is how a page drops the figures of the session it had.
    // The cancel above drops a call still waiting from earlier signals, which would only repeat
    // this work.
    rebuild();
}

void StoragePageBase::scheduleRebuild() {
    rebuildCall_.schedule();
}

QString StoragePageBase::systemName() const {
    // An object made outside QML, as in a plain unit test, has no engine and so gets the fallback
    // name.
    auto* engine = qmlEngine(this);
    const AppContext* context = engine ? AppContext::of(engine) : nullptr;
    return context ? context->systemName() : QStringLiteral("Linux");
}

// --- StorageCategoriesModel ---

StorageCategoriesModel::StorageCategoriesModel(QObject* parent)
    : StoragePageBase(parent),
      categories_({"name", "detail", "color", "sizeText", "about", "fill", "kind", "note", "holdsBreakdown"}),
      breakdown_({"title", "detail", "sizeText", "about", "symbol", "tooltip", "opens"}) {}

void StorageCategoriesModel::rebuild() {
    QuillmoorSession* s = session();
    // Session, snapshot and extras can each be missing. Defaults stand in for them, so one path
    // through this method both fills the page and empties it.
    const DiskInfo disk = s ? s->disk() : DiskInfo{};
    const std::optional<StorageSnapshot> snapshot = s ? s->storage() : std::nullopt;
    const std::shared_ptr<const ScanExtras> extras = s ? s->extras() : nullptr;

    const QString name = systemName();
    disk_.setSystemName(name);
    disk_.setDisk(disk);
    disk_.setStorage(snapshot);

    const std::int64_t used = headerUsed(disk, snapshot);
    const QString usedText = formatBytes(used);
    const QString tail = QStringLiteral("  of ") + formatBytes(disk.total) + QStringLiteral(" · ") +
                         formatBytes(disk.available) + QStringLiteral(" free");
    // The number is compared as well as its text, because usedBytes can move while the rounded
    // text stays the same. The tail can change alone: when only the free space differs, used and
    // usedText match but the header still has to be announced.
    if (used != used_ || usedText != usedText_ || tail != usedTail_) {
        used_ = used;
        usedText_ = usedText;
        usedTail_ = tail;
        emit headerChanged();
    }

    // Has to be read before the lists are replaced, since documentsOpen() also depends on the
    // number of breakdown rows. With the flag set and 4 rows it is true; if the extras go away the
    // rows drop to 0, it turns false and the signal at the end fires. The flag itself stays set,
    // so the breakdown is open again once rows return.
    const bool wasOpen = documentsOpen();
    QList<KeyedListModel::Row> breakdownRows;
    std::vector<CategoryRowSpec> rows;
    if (snapshot) {
        // Stays 0 when the snapshot has no Documents category.
        std::int64_t documents = 0;
        for (const CategoryTotal& c : snapshot->categories)
            if (c.id == CategoryID::documents) documents += c.bytes;
        if (extras) {
            for (const auto& row : DocumentsBreakdown::rows(documents, *extras)) {
                // Fills the "about" cell: only the everything-else row is marked as approximate.
                // The cells here must keep the order of the names given to breakdown_ in the
                // constructor.
                const bool remainder = row.group.type == DocumentsBreakdown::Group::Type::everythingElse;
                breakdownRows.push_back(
                    {groupKey(row.group),
                     {groupTitle(row.group), breakdownDetail(row), formatBytes(row.bytes), remainder,
                      groupSymbol(row.group), groupTooltip(row.group), groupOpensFiles(row.group)}});
            }
        }
        // A snapshot can only have come from a session, so s is not null here. The breakdown rows
        // are built first because the category rows need to know whether there are any.
        rows = categoryRows(*snapshot, listedElsewhere(*s), !breakdownRows.isEmpty(), name);
    }
    QList<KeyedListModel::Row> categoryList;
    for (const CategoryRowSpec& row : rows) {
        // Cells in the order of the names given to categories_ in the constructor. The last one,
        // holdsBreakdown, marks the Documents row by its id, even while the breakdown is empty.
        categoryList.push_back(
            {row.id,
             {row.name, row.detail, QString::fromLatin1(row.color), formatBytes(row.bytes), aboutSize(row.bytes),
              minibarFill(row.share), rowKindName(row.kind), row.note, row.id == QLatin1String("documents")}});
    }
    // Both lists are set before the signals below, so that a handler of measuredChanged or
    // documentsOpenChanged already finds the new rows.
    breakdown_.setRows(std::move(breakdownRows));
    categories_.setRows(std::move(categoryList));
    if (measured_ != snapshot.has_value()) {
        measured_ = snapshot.has_value();
        emit measuredChanged();
    }
    if (wasOpen != documentsOpen()) emit documentsOpenChanged();
}

void StorageCategoriesModel::activate(const QString& category) {
    if (category == QLatin1String("documents")) {
        // With no breakdown rows the click is ignored. Flipping the flag then would change nothing
        // on screen, yet would make the breakdown spring open or stay shut when rows arrive later.
        if (breakdown_.count() == 0) return;
        documentsOpen_ = !documentsOpen_;
        emit documentsOpenChanged();
    } else if (category == QLatin1String("applications")) {
        emit sectionRequested(int(nav::Section::apps));
    } else if (category == QLatin1String("developer")) {
        emit sectionRequested(int(nav::Section::cleanup));
    } else if (category == QLatin1String("systemData")) {
        emit pageRequested(QStringLiteral("systemData"), QString());
    }
}

void StorageCategoriesModel::openGroup(const QString& group) {
    // A key that names no group, or a group whose files can't be opened, asks for nothing.
    const auto parsed = groupFromKey(group);
    if (parsed && groupOpensFiles(*parsed)) emit pageRequested(QStringLiteral("files"), group);
}

// --- KindFilesModel ---

KindFilesModel::KindFilesModel(QObject* parent)
    : StoragePageBase(parent), files_({"name", "folder", "sizeText", "symbol", "kind"}) {}

void KindFilesModel::setGroup(const QString& group) {
    if (group == group_) return;
    group_ = group;
    emit groupChanged();
    // Rebuilt directly and not through scheduleRebuild(), so the files of the new group are in
    // place when the setter returns.
    rebuild();
}

QString KindFilesModel::title() const {
    const auto parsed = groupFromKey(group_);
    return parsed ? groupTitle(*parsed) : QString();
}

QString KindFilesModel::symbol() const {
    const auto parsed = groupFromKey(group_);
    return parsed ? groupSymbol(*parsed) : QStringLiteral("doc");
}

void KindFilesModel::rebuild() {
    QuillmoorSession* s = session();
    const std::shared_ptr<const ScanExtras> extras = s ? s->extras() : nullptr;
    const auto parsed = groupFromKey(group_);
    // Taken from the same extras as the files, so the paths and the home folder they are set
    // against belong to one scan.
    const std::string home = extras ? extras->tree.path : std::string();
    QList<KeyedListModel::Row> rows;
    // paths_ is refilled in step with rows: entry i is the path behind row i, which reveal()
    // relies on. Without a valid group or extras both end up empty.
    paths_.clear();
    if (parsed && extras) {
        for (const BigFile& file : DocumentsBreakdown::files(*parsed, extras->topFiles, home)) {
            rows.push_back({encodedPath(file.path),
                            {displayText(lastComponent(file.path)), folderText(file.path, home),
                             formatBytes(file.bytes), kindSymbol(file.kind), decodedText(toString(file.kind))}});
            // The exact path is kept apart because the row carries only texts made from it.
            paths_.push_back(file.path);
        }
    }
    files_.setRows(std::move(rows));
}

void KindFilesModel::reveal(const QString& key) {
    const int index = files_.indexOf(key);
    // Turns the row's key into its index and that into the exact path. A key whose row has gone
    // since the click gives -1 and is ignored.
    if (index < 0 || std::size_t(index) >= paths_.size()) return;
    auto* engine = qmlEngine(this);
    AppContext* context = engine ? AppContext::of(engine) : nullptr;
    // May be null without an engine or app context; the notice is still called and gets the null.
    platform::FileManager* files = context ? context->fileManager() : nullptr;
    revealNotice_.reveal(files, paths_[std::size_t(index)]);
}

// --- SystemDataModel ---

SystemDataModel::SystemDataModel(QObject* parent)
    : StoragePageBase(parent),
      pieces_({"name", "detail", "color", "bordered", "sizeState", "sizeText", "action", "actionText"}) {}

void SystemDataModel::rebuild() {
    QuillmoorSession* s = session();
    const std::optional<StorageSnapshot> snapshot = s ? s->storage() : std::nullopt;
    const std::shared_ptr<const ScanExtras> extras = s ? s->extras() : nullptr;

    SystemDataSpec spec;
    // Without a snapshot the spec keeps its default values and the texts below are formatted from
    // those. inCleanup lives only within this block, so the spec must not keep its address.
    if (snapshot) {
        const PiecesInCleanup inCleanup = piecesInCleanup(*s);
        spec = systemData(*snapshot, extras.get(), &inCleanup);
    }
    std::vector<DiskPart> parts;
    QList<KeyedListModel::Row> rows;
    actions_.clear();
    for (const PieceRowSpec& row : spec.rows) {
        // Only a known size of at least 1 byte becomes a part of the bar, while every piece gets a
        // row. Pieces of 5 bytes, 0 bytes and unknown size give three rows but one part.
        if (row.bytes && *row.bytes >= 1) {
            const bool unexplained = row.id == QLatin1String("unexplained");
            // The unexplained rest is striped and has no colour of its own; the other parts use
            // the colour of their row, which ties bar and list together.
            parts.push_back({row.id, row.name, *row.bytes,
                             unexplained ? DiskFill{FillKind::stripedLight, nullptr} : DiskFill::solid(row.color),
                             false});
        }
        // Keeps an unknown size apart from a measured zero. No value gives "absent" and an empty
        // size text; 0 gives "none" but still a formatted text; 5 gives "about".
        const QString sizeState = !row.bytes        ? QStringLiteral("absent")
                                  : *row.bytes == 0 ? QStringLiteral("none")
                                                    : QStringLiteral("about");
        rows.push_back(
            {row.id,
             {row.name, row.detail, QString::fromLatin1(row.color), row.bordered, sizeState,
              row.bytes ? formatBytes(*row.bytes) : QString(), pieceActionName(row.action), row.actionText}});
        // One action per row in row order, so follow() can look it up by the row's index.
        actions_.push_back(row.action);
    }
    parts_.setParts(std::move(parts));
    pieces_.setRows(std::move(rows));

    const QString total = formatBytes(spec.total);
    const QString explained = formatBytes(spec.explained);
    // The namespace is spelled out because the member snapshotSentence() would otherwise hide the
    // free function of that name.
    const QString sentence = quillmoor::snapshotSentence(snapshot ? snapshot->localSnapshots : 0);
    // The four values share one signal. They are all stored before it is emitted, so a binding
    // never reads a new total beside an old explained amount.
    if (measured_ != snapshot.has_value() || total != totalText_ || explained != explainedText_ ||
        sentence != snapshotSentence_) {
        measured_ = snapshot.has_value();
        totalText_ = total;
        explainedText_ = explained;
        snapshotSentence_ = sentence;
        emit contentChanged();
    }
}

void SystemDataModel::follow(const QString& piece) {
    const int index = pieces_.indexOf(piece);
    if (index < 0 || std::size_t(index) >= actions_.size()) return;
    switch (actions_[std::size_t(index)]) {
        case PieceAction::explore:
            emit sectionRequested(int(nav::Section::explore));
            break;
        // Both actions lead to the cleanup section; they differ only in the name the row shows for
        // them.
        case PieceAction::cleanup:
        case PieceAction::review:
            emit sectionRequested(int(nav::Section::cleanup));
            break;
        // Rows with another action have no section to open, so a click on them does nothing.
        default:
            break;
    }
}

}  // namespace quillmoor
