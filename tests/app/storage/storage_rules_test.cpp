// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/views/storage/storage_rules.h"

#include <QTest>

#include "app/components/text/formatters.h"

using namespace quillmoor;
using Group = DocumentsBreakdown::Group;

// Checks the rules that turn a storage snapshot into what the storage views show: row names,
// detail texts, shares, the kind of each row and the action it offers. Each test builds its input
// as plain values, passes it to the rule functions and compares the result with literal
// expectations, mostly through a table of named cases whose name is printed on failure. The tests
// share only the two helpers below and keep no state between them, so they can run singly or in
// any order. One test is split into a data slot that fills a table and a slot that Qt Test runs
// once for each row of it.
Q_DECLARE_METATYPE(quillmoor::CleanupShare)

namespace {

// Used space is set to half the total only to have a value; a test that cares about it overwrites
// it. The other users' flag is set to false on purpose, because an empty one changes that row's
// note, as categoryRowsTable shows.
StorageSnapshot snapshotOf(std::int64_t total, std::vector<CategoryTotal> categories) {
    StorageSnapshot s;
    s.total = total;
    s.used = total / 2;
    s.categories = std::move(categories);
    s.otherUsersUnread = false;
    return s;
}

// Finds a row by id, so the tests don't depend on row order. The result refers into the vector
// passed in: a temporary vector is fine within a single expression, but keeping the reference
// after that would leave it dangling.
const CategoryRowSpec& rowOf(const std::vector<CategoryRowSpec>& rows, const char* id) {
    for (const auto& row : rows)
        if (row.id == QLatin1String(id)) return row;
    // qFatal ends the whole test program, so a missing row stops the run here and no value has to
    // be returned.
    qFatal("no row %s", id);
}

}  // namespace

// Qt Test finds the tests through the meta-object, so a new test must be declared under private
// slots to run at all. A slot whose name ends in _data is not a test itself but feeds the slot
// with the same name.
class StorageRulesTest : public QObject {
    Q_OBJECT

private slots:
    // Shares of the whole disk and the share bar's fill.
    void sharesAndBars() {
        struct Case {
            const char* name;
            std::int64_t bytes, total;
            double share, fill;
        };
        // A full bar is 110 wide, so half a disk gives 55. A share of 1e-6 would give 0.00011 and
        // is raised to 3, while exactly zero stays 0. The share itself is not capped: 300 of 200
        // gives 1.5, and only the bar stops at 110.
        const std::vector<Case> cases{
            {"total 0: denominator 1", 1, 0, 1.0, 110},
            {"share above 1: full bar", 300, 200, 1.5, 110},
            {"tiny share: 3 pt", 1, 1'000'000, 1e-6, 3},
            {"nothing: no bar", 0, 100, 0, 0},
            {"half", 50, 100, 0.5, 55},
        };
        for (const auto& c : cases) {
            // qFuzzyCompare works relative to the size of its arguments and is of no use when one
            // of them is 0. Adding 1 to both sides makes the zero case comparable and still tells
            // 1e-6 from 0.
            QVERIFY2(qFuzzyCompare(diskShare(c.bytes, c.total) + 1, c.share + 1), c.name);
            QVERIFY2(qFuzzyCompare(minibarFill(diskShare(c.bytes, c.total)) + 1, c.fill + 1), c.name);
        }
    }

    // The six rows: names, kinds, sums of repeated ids, absent categories, the apps count and the
    // other users' note; the system's row is named after the running system, its id unchanged.
    void categoryRowsTable() {
        // Documents appears twice to prove that repeated ids add up, 100 + 50 = 150. Developer is
        // left out so that its row has to appear with 0 bytes.
        auto s = snapshotOf(1000, {{CategoryID::documents, 100},
                                   {CategoryID::documents, 50},
                                   {CategoryID::applications, 20},
                                   {CategoryID::system, 7}});
        // The braces hold the number of apps, their bytes, the bytes Cleanup lists under Developer
        // and the rows that count those bytes. The flag after them decides whether Documents can
        // open in place: true gives disclosure here, false gives inert further down.
        auto rows = categoryRows(s, {1, 93'700'000, 0, {}}, true, QStringLiteral("Debian GNU/Linux"));
        QCOMPARE(rows.size(), 6u);
        QCOMPARE(rowOf(rows, "documents").bytes, 150);
        QVERIFY(rowOf(rows, "documents").kind == RowKind::disclosure);
        // Sizes use decimal units: 93'700'000 bytes read as 93.7 MB, dividing by 1,000,000. The
        // singular "1 app" is checked here and the plural below.
        QCOMPARE(rowOf(rows, "applications").detail,
                 QStringLiteral("1 app, 93.7 MB in Apps · plus all other app data"));
        QCOMPARE(rowOf(rows, "developer").detail, QStringLiteral("Toolchains · package caches, SDKs, environments"));
        QVERIFY(rowOf(rows, "applications").kind == RowKind::link);
        QVERIFY(rowOf(rows, "systemData").kind == RowKind::page);
        // The lookup uses the id "macOS" whatever the system is called, because only the displayed
        // name follows the last argument.
        QCOMPARE(rowOf(rows, "macOS").name, QStringLiteral("Debian GNU/Linux"));
        QVERIFY(rowOf(rows, "macOS").kind == RowKind::readOnly);
        QCOMPARE(rowOf(rows, "developer").bytes, 0);  // absent: 0
        QCOMPARE(rowOf(rows, "developer").share, 0.0);
        QCOMPARE(rowOf(rows, "otherUsers").note, QString());
        QCOMPARE(rowOf(rows, "otherUsers").detail, QStringLiteral("Other accounts on this computer · read-only"));

        // From here the same snapshot is used with changed flags. Unread app data replaces the
        // ending "plus all other app data" with the hint about Full Disk Access.
        s.appDataUnread = true;
        s.otherUsersUnread = std::nullopt;  // a stored snapshot without the flag
        // An empty system name is passed here, which makes the row fall back to "Linux".
        rows = categoryRows(s, {12, 2'000'000'000, 1'250'000'000, {}}, false, QString());
        QVERIFY(rowOf(rows, "documents").kind == RowKind::inert);
        QCOMPARE(rowOf(rows, "applications").detail,
                 QStringLiteral("12 apps, 2 GB in Apps · some app data needs Full Disk Access"));
        QCOMPARE(rowOf(rows, "developer").detail,
                 QStringLiteral("Toolchains and package stores · Cleanup lists 1.25 GB under Developer"));
        // With all figures at zero the text drops the size part and reads "0 apps", not "0 apps, 0
        // bytes in Apps".
        QCOMPARE(rowOf(categoryRows(s, {}, false, QString()), "applications").detail,
                 QStringLiteral("0 apps · some app data needs Full Disk Access"));
        QCOMPARE(rowOf(rows, "macOS").name, QStringLiteral("Linux"));
        QCOMPARE(rowOf(rows, "otherUsers").note, QStringLiteral("Counted in System Data"));
    }

    // How each row answers a click: opens in place, opens a page of this screen, leaves for another
    // screen (drawn as a link, never as a chevron), or takes none.
    void rowKindsSayWhereAClickGoes() {
        const auto rows = categoryRows(snapshotOf(1000, {{CategoryID::documents, 100}}), {}, true, QString());
        const std::vector<std::pair<const char*, RowKind>> cases{
            {"documents", RowKind::disclosure}, {"applications", RowKind::link}, {"systemData", RowKind::page},
            {"macOS", RowKind::readOnly},       {"developer", RowKind::link},    {"otherUsers", RowKind::readOnly},
        };
        // The id doubles as the failure message, so a wrong kind names its row.
        for (const auto& [id, kind] : cases) QVERIFY2(rowOf(rows, id).kind == kind, id);
        QCOMPARE(rowKindName(RowKind::page), QStringLiteral("page"));
        QCOMPARE(rowKindName(RowKind::link), QStringLiteral("link"));
    }

    // The Developer row's figure counts its own folders; its sentence quotes the cleanup list's
    // Developer figure and, when those items lie in folders other rows count, names those rows, so
    // the row never seems to hold bytes counted elsewhere.
    void developerSentenceSaysWhereCleanupsBytesAreCounted() {
        using C = CategoryID;
        struct Case {
            const char* name;
            std::int64_t toClean;
            std::vector<CategoryID> countedIn;
            QString detail;
        };
        // The amounts go through formatBytes, so these cases check the wording and not how a size
        // is written.
        const QString listed = QStringLiteral("Toolchains and package stores · Cleanup lists ") +
                               formatBytes(270'900'000) + QStringLiteral(" under Developer");
        const QString cleanups = QStringLiteral("Toolchains · Cleanup's ") + formatBytes(270'900'000);
        // An amount of 0 gives the plain text even when a row is given. An empty list of rows
        // reads the same as Developer alone. When Developer is one of several, it becomes "here"
        // and comes first, although the input names it second. The last two names are joined by
        // "and" with no comma before it.
        const std::vector<Case> cases{
            {"nothing listed", 0, {C::systemData}, QStringLiteral("Toolchains · package caches, SDKs, environments")},
            {"all in this row", 270'900'000, {C::developer}, listed},
            {"where unknown", 270'900'000, {}, listed},
            {"a cache and dependencies elsewhere",
             270'900'000,
             {C::documents, C::systemData},
             cleanups + QStringLiteral(" is in Documents and System Data")},
            {"partly here",
             270'900'000,
             {C::systemData, C::developer},
             cleanups + QStringLiteral(" is here and in System Data")},
            {"three rows, the system by its name",
             270'900'000,
             {C::documents, C::applications, C::system},
             cleanups + QStringLiteral(" is in Documents, Applications and Debian")},
        };
        // The Developer category is present with 0 bytes, so any other figure in that row would
        // have to come from Cleanup's amount.
        const auto s = snapshotOf(1000, {{CategoryID::developer, 0}});
        for (const auto& c : cases) {
            const auto rows = categoryRows(s, {0, 0, c.toClean, c.countedIn}, false, QStringLiteral("Debian"));
            QVERIFY2(rowOf(rows, "developer").detail == c.detail,
                     qPrintable(QString(c.name) + ": " + rowOf(rows, "developer").detail));
            // Cleanup's 270'900'000 bytes may appear in the sentence but must not be added to the
            // row's own size.
            QCOMPARE(rowOf(rows, "developer").bytes, 0);
        }
    }

    // The rows that count a list of paths: inside the home by the category tables, outside it in
    // System Data; each once, in row order.
    void countedInByPath() {
        using C = CategoryID;
        struct Case {
            const char* name;
            std::vector<std::string> paths;
            std::string_view home, trash;
            std::vector<CategoryID> rows;
        };
        // The first case has three paths but two rows, so a row reached twice is listed once. The
        // trash path is given relative to the home. In the prefix case "/home2" begins with
        // "/home" as text but is not inside it, so its .cargo folder goes to System Data instead
        // of Developer.
        const std::vector<Case> cases{
            {"pip's cache and a project's dependencies",
             {"/h/.cache/pip", "/h/code/app/node_modules", "/h/code/web/node_modules"},
             "/h",
             ".local/share/Trash",
             {C::documents, C::systemData}},
            {"toolchain stores",
             {"/h/.cargo/registry", "/h/.npm/_cacache"},
             "/h",
             ".local/share/Trash",
             {C::developer}},
            {"outside the home", {"/opt/sdk/cache"}, "/h", ".local/share/Trash", {C::systemData}},
            {"a home that only shares a prefix", {"/home2/.cargo/registry"}, "/home", "", {C::systemData}},
            {"the Trash where it is",
             {"/h/data/Trash/files/x", "/h/.local/share/pnpm/store"},
             "/h",
             "data/Trash",
             {C::applications, C::systemData}},
            {"none", {}, "/h", ".local/share/Trash", {}},
        };
        // Comparing the vectors also checks their order, so the right rows in the wrong order
        // fail.
        for (const auto& c : cases) QVERIFY2(countedIn(c.paths, c.home, c.trash) == c.rows, c.name);
    }

    // Without a snapshot, used space is the disk's total less its free space, 100 - 30 = 70. When
    // free exceeds total, 10 - 30 would be -20 and the result is held at 0. A snapshot's own
    // figure wins over the disk's, hence 64 and not 70.
    void headerUsedFromSnapshotOrDisk() {
        const DiskInfo disk{100, 30};
        QCOMPARE(headerUsed(disk, std::nullopt), 70);
        QCOMPARE(headerUsed(DiskInfo{10, 30}, std::nullopt), 0);
        auto s = snapshotOf(100, {});
        // Replaces the helper's 50, half of the total of 100.
        s.used = 64;
        QCOMPARE(headerUsed(disk, s), 64);
    }

    // The breakdown's detail texts: 0, 1 and many; the remainder; hidden folders with and without more.
    void breakdownDetails() {
        // Only the last part of this path should appear in the detail text.
        const BigFile big{"/h/Movies/film.mkv", 2'000'000'000, {}, FileKind::video};
        struct Case {
            const char* name;
            DocumentsBreakdown::Row row;
            QString detail;
        };
        // After the group each row holds bytes, a count, an optional largest file and folder
        // names. The 5 bytes are filler that no expected text shows. The count picks singular or
        // plural, but "everything else" ignores it and gives fixed examples. For hidden folders it
        // is compared with the names: 5 against 3 names adds an ellipsis, 3 against 3 does not.
        const std::vector<Case> cases{
            {"no files", {Group::ofKind(FileKind::video), 5, 0, std::nullopt, {}}, QStringLiteral("0 files")},
            {"one file", {Group::ofKind(FileKind::image), 5, 1, std::nullopt, {}}, QStringLiteral("1 file")},
            {"many with largest",
             {Group::ofKind(FileKind::video), 5, 1200, big, {}},
             formatCount(1200) + " files · biggest: film.mkv " + formatBytes(big.bytes)},
            {"remainder", {Group::everythingElse(), 5, 3, std::nullopt, {}}, QStringLiteral("PDFs, docs, audio…")},
            {"one project", {Group::codeProjects(), 5, 1, std::nullopt, {}}, QStringLiteral("1 project")},
            {"projects", {Group::codeProjects(), 5, 4, std::nullopt, {}}, QStringLiteral("4 projects")},
            {"five hidden, three named",
             {Group::hiddenFolders(), 5, 5, std::nullopt, {".npm", ".vscode", ".mozilla"}},
             QStringLiteral(".npm · .vscode · .mozilla…")},
            {"three hidden",
             {Group::hiddenFolders(), 5, 3, std::nullopt, {".a", ".b", ".c"}},
             QStringLiteral(".a · .b · .c")},
        };
        for (const auto& c : cases) QVERIFY2(breakdownDetail(c.row) == c.detail, c.name);
    }

    // Groups: keys round-trip; titles, symbols, tooltips and which rows open.
    void groups() {
        std::vector<Group> all{Group::codeProjects(), Group::hiddenFolders(), Group::everythingElse()};
        // Taking the kinds from allFileKinds means a kind added to that list is checked here
        // without touching the test.
        for (const FileKind kind : allFileKinds) all.push_back(Group::ofKind(kind));
        for (const Group& g : all) {
            // Reading a key back gives an optional, and an empty one never equals a group, so a
            // key that can't be read back fails here.
            QVERIFY(groupFromKey(groupKey(g)) == g);
            QVERIFY(!groupTitle(g).isEmpty());
            QVERIFY(!groupSymbol(g).isEmpty());
            // Everything else and all file kinds open a list of files; code projects and hidden
            // folders don't.
            QCOMPARE(groupOpensFiles(g), g.type != Group::Type::codeProjects && g.type != Group::Type::hiddenFolders);
        }
        // An unknown key gives an empty result and not some default group, so callers have to
        // handle that case.
        QVERIFY(!groupFromKey(QStringLiteral("hologram")));
        QCOMPARE(groupTitle(Group::ofKind(FileKind::installer)), QStringLiteral("Installers & disk images"));
        QCOMPARE(groupSymbol(Group::hiddenFolders()), QStringLiteral("eye.slash"));
        // An AppImage is an app, not an installer: never called safe to delete.
        QCOMPARE(groupTooltip(Group::ofKind(FileKind::installer)),
                 QStringLiteral(".deb, .rpm, .iso · often safe to delete after installing"));
        QVERIFY(groupTooltip(Group::ofKind(FileKind::video)).isEmpty());
    }

    // The text is the file's parent folder with the home shortened to a tilde. The home must match
    // whole path parts: a folder whose name merely starts with the home's name keeps its full
    // path. An empty home shortens nothing.
    void folderTexts() {
        struct Case {
            const char* path;
            const char* home;
            const char* folder;
        };
        // The last case spells an accented letter as its two UTF-8 bytes, to check that paths are
        // decoded as UTF-8. A hex escape takes in every hex digit that follows, so the character
        // after it must not be one; here it is a slash.
        for (const Case& c : std::vector<Case>{{"/home/ana/film.mkv", "/home/ana", "~"},
                                               {"/home/ana/Videos/2024/film.mkv", "/home/ana", "~/Videos/2024"},
                                               {"/srv/film.mkv", "/home/ana", "/srv"},
                                               {"/home/ana/film.mkv", "", "/home/ana"},
                                               {"/home/anabel/f", "/home/ana", "/home/anabel"},
                                               {"/home/anabel/Videos/f", "/home/ana", "/home/anabel/Videos"},
                                               {"/home/ana/caf\xc3\xa9/f", "/home/ana", "~/caf\xc3\xa9"}})
            QCOMPARE(folderText(c.path, c.home), QString::fromUtf8(c.folder));
    }

    // System Data: header figures, names, actions and sizes by piece; not measured; no pieces.
    void systemDataRows() {
        StorageSnapshot s;
        s.categories = {{CategoryID::systemData, 900}};
        // The result keeps this order, and the checks below pick rows by index, so moving a piece
        // means changing those indexes. Without the unexplained piece the sizes add up to 300 + 0
        // + 100 + 50 + 400 = 850, and the unexplained 50 completes the category's 900.
        s.pieces = {{PieceID::dockerVMs, 300, false}, {PieceID::simulators, 0, false},
                    {PieceID::caches, 100, false},    {PieceID::logsBackups, 50, false},
                    {PieceID::reserved, 400, false},  {PieceID::unexplained, 50, false}};
        ScanExtras extras;
        // The tree is home, .cache and one folder inside it; that single folder is the "1 app"
        // expected in the caches row.
        extras.tree = {"/h", 1, {{"/h/.cache", 1, {{"/h/.cache/pip", 1, {}}}}}};
        SystemDataSpec spec = systemData(s, &extras);
        QCOMPARE(spec.total, 900);
        QCOMPARE(spec.explained, 850);
        QVERIFY(!spec.notMeasured);
        QCOMPARE(spec.rows.size(), 6u);
        QVERIFY(spec.rows[0].action == PieceAction::review);
        QVERIFY(spec.rows[1].action == PieceAction::none);  // 0 bytes: no action
        QCOMPARE(spec.rows[2].detail, QStringLiteral("Rebuild themselves · 1 app"));
        QVERIFY(spec.rows[2].action == PieceAction::cleanup);
        QCOMPARE(spec.rows[3].detail,
                 QStringLiteral("Logs ") + formatBytes(50) + QStringLiteral(" · other system files"));
        QVERIFY(spec.rows[3].action == PieceAction::explore);
        QCOMPARE(spec.rows[4].name, QStringLiteral("Reserved by the file system"));
        QVERIFY(spec.rows[4].action == PieceAction::none);
        QCOMPARE(spec.rows[5].name, QStringLiteral("Can't be explained"));
        QVERIFY(spec.rows[5].action == PieceAction::why);
        QVERIFY(spec.rows[5].bordered);

        // Without extras the details are the short ones; a piece not read says so.
        s.categories.clear();
        // No size together with the unread flag stands for a piece that couldn't be read. Clearing
        // the categories above also takes away the total, which is what makes the result "not
        // measured".
        s.pieces[3] = {PieceID::logsBackups, std::nullopt, true};
        spec = systemData(s, nullptr);
        QCOMPARE(spec.total, 0);
        QVERIFY(spec.notMeasured);
        QCOMPARE(spec.rows[2].detail, QStringLiteral("Rebuild themselves"));
        QCOMPARE(spec.rows[3].detail, QStringLiteral("Logs and other system files"));
        QVERIFY(spec.rows[3].action == PieceAction::couldNotRead);
        QCOMPARE(spec.rows[3].actionText, QStringLiteral("Couldn't be read"));
        // Without a measured total the remainder means nothing, so the same piece changes its name
        // and loses its "why" action, although it still carries 50 bytes.
        QCOMPARE(spec.rows[5].name, QStringLiteral("Not measured yet"));
        QVERIFY(spec.rows[5].action == PieceAction::none);

        s.pieces.clear();
        spec = systemData(s, nullptr);
        QCOMPARE(spec.explained, 0);
        QVERIFY(spec.rows.empty());
    }

    // A row that leads to Cleanup counts what Cleanup lists of its folders: the caches row names
    // the findings with their figures and what Cleanup does not offer; each linked row leads to
    // Cleanup only while Cleanup lists some of it (to clean what is safe, else to review), and to
    // Explore once it lists none.
    void linkedRowsFollowWhatCleanupLists_data() {
        // The enums travel through the table as int and are turned back where needed. Column names
        // and types must match the QFETCH lines in the test, and each row must stream its values
        // in the order of the columns.
        QTest::addColumn<int>("piece");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QList<CleanupShare>>("shares");
        QTest::addColumn<QString>("detail");  // empty: the piece's own
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("actionText");
        const CleanupShare caches{"Caches", 238'800'000, Safety::safe};
        const CleanupShare leftovers{"Leftovers of removed apps", 68'900'000, Safety::review};
        const QString clean = QStringLiteral("Clean in Cleanup \u2192");
        const QString review = QStringLiteral("Review in Cleanup \u2192");
        const QString explore = QStringLiteral("Open in Explore \u2192");
        QTest::newRow("all of it under one finding")
            << int(PieceID::caches) << qint64(238'800'000) << QList<CleanupShare>{caches}
            << "In Cleanup: Caches 238.8 MB" << int(PieceAction::cleanup) << clean;
        // The unlisted part is the piece's size less the findings: 312.7 - 238.8 - 68.9 = 5 MB.
        // One safe finding is enough for the action to be cleaning rather than review.
        QTest::newRow("two findings and a part Cleanup does not offer")
            << int(PieceID::caches) << qint64(312'700'000) << QList<CleanupShare>{caches, leftovers}
            << "In Cleanup: Caches 238.8 MB, Leftovers of removed apps 68.9 MB \u00B7 5 MB not listed"
            << int(PieceAction::cleanup) << clean;
        QTest::newRow("after the clean: only the leftovers, to review")
            << int(PieceID::caches) << qint64(68'900'000) << QList<CleanupShare>{leftovers}
            << "In Cleanup: Leftovers of removed apps 68.9 MB" << int(PieceAction::review) << review;
        QTest::newRow("none of it in Cleanup: Explore")
            << int(PieceID::caches) << qint64(5'000'000) << QList<CleanupShare>{}
            << "Rebuild themselves \u00B7 not listed in Cleanup" << int(PieceAction::explore) << explore;
        // Only the first two findings are named; the rest merge into 50 + 40 = 90 MB. All four
        // make 397.7 MB, which leaves 2.3 of the 400 MB unlisted.
        QTest::newRow("four findings: two by name, the others as one")
            << int(PieceID::caches) << qint64(400'000'000)
            << QList<CleanupShare>{caches,
                                   leftovers,
                                   {"Thumbnails", 50'000'000, Safety::safe},
                                   {"Python package cache", 40'000'000, Safety::safe}}
            << "In Cleanup: Caches 238.8 MB, Leftovers of removed apps 68.9 MB, 2 others 90 MB \u00B7 2.3 MB "
               "not listed"
            << int(PieceAction::cleanup) << clean;
        // A kept finding is still named in the detail, but it gives nothing to clean or review, so
        // the row leads to Explore.
        QTest::newRow("only findings that are kept: Explore")
            << int(PieceID::caches) << qint64(10'000'000)
            << QList<CleanupShare>{{"Device backups", 10'000'000, Safety::keep}} << "In Cleanup: Device backups 10 MB"
            << int(PieceAction::explore) << explore;
        QTest::newRow("Docker with nothing in Cleanup: Explore")
            << int(PieceID::dockerVMs) << qint64(8'000'000'000) << QList<CleanupShare>{} << QString()
            << int(PieceAction::explore) << explore;
        // Docker never gets the cleaning action in these rows: a safe finding that would make the
        // caches row offer cleaning gives only a review here.
        QTest::newRow("Docker listed as safe: still to review")
            << int(PieceID::dockerVMs) << qint64(8'000'000'000)
            << QList<CleanupShare>{{"Docker images", 8'000'000'000, Safety::safe}} << QString()
            << int(PieceAction::review) << review;
        QTest::newRow("wallpapers Cleanup lists nothing of")
            << int(PieceID::wallpapers) << qint64(300'000'000) << QList<CleanupShare>{} << QString()
            << int(PieceAction::explore) << explore;
    }
    void linkedRowsFollowWhatCleanupLists() {
        QFETCH(int, piece);
        QFETCH(qint64, bytes);
        QFETCH(QList<CleanupShare>, shares);
        QFETCH(QString, detail);
        QFETCH(int, action);
        QFETCH(QString, actionText);
        StorageSnapshot s;
        // The piece under test comes first, since the checks read the front row.
        s.pieces = {{PieceID(piece), bytes, false}, {PieceID::unexplained, 0, false}};
        // The piece has an entry even when its list is empty, which says that Cleanup lists none
        // of it. That differs from passing no map: in systemDataRows the caches row then still
        // leads to Cleanup, while an empty list sends it to Explore.
        const PiecesInCleanup inCleanup{{PieceID(piece), std::vector<CleanupShare>(shares.begin(), shares.end())}};
        const SystemDataSpec spec = systemData(s, nullptr, &inCleanup);
        const PieceRowSpec& row = spec.rows.front();
        // An empty expected text skips this check, so the Docker and wallpaper rows test the
        // action alone.
        if (!detail.isEmpty()) QCOMPARE(row.detail, detail);
        QCOMPARE(int(row.action), action);
        QCOMPARE(row.actionText, actionText);
    }

    // What the cleanup list shows of a piece's folders: the items inside them, per finding,
    // largest first; items elsewhere, or in a folder whose name only begins the same, count nothing.
    void cleanupSharesOfFolders() {
        const auto finding = [](const char* name, Safety safety, std::vector<FindingItem> items) {
            Rule r;
            r.id = name;
            r.name = name;
            r.safety = safety;
            return Finding(r, std::move(items));
        };
        const auto item = [](std::string path, std::int64_t bytes) {
            FindingItem i;
            i.path = std::move(path);
            i.bytes = bytes;
            return i;
        };
        // Inside the two folders, Caches has 200 + 5 = 205 and the leftovers count only 60, since
        // their 500 lie in .config. Old installers has nothing there and drops out. Look-alike
        // fails twice: ".cache-old" is a different folder and "/other" is a different home.
        const std::vector<Finding> findings{
            finding("Leftovers of removed apps", Safety::review,
                    {item("/h/Library/Caches/gone", 60), item("/h/.config/gone", 500)}),
            finding("Caches", Safety::safe, {item("/h/.cache/mozilla", 200), item("/h/.cache/mesa", 5)}),
            finding("Old installers", Safety::review, {item("/h/Downloads/a.deb", 900)}),
            finding("Look-alike", Safety::safe, {item("/h/.cache-old/x", 70), item("/other/.cache/y", 80)}),
        };
        const std::vector<std::string_view> folders{"Library/Caches", ".cache"};
        // The leftovers come first in the input but second here, because the larger 205 goes ahead
        // of 60.
        QVERIFY(cleanupShares(findings, "/h", folders) ==
                (std::vector<CleanupShare>{{"Caches", 205, Safety::safe},
                                           {"Leftovers of removed apps", 60, Safety::review}}));
        // With no folders to look in nothing matches, so the result is empty and not a list of
        // everything.
        QVERIFY(cleanupShares(findings, "/h", {}).empty());
    }

    // Logs below the backups read 0; the backups keep their size.
    void logsAndBackups() {
        // The backups folder is 80 bytes in the tree while the whole piece below is 30, so the
        // logs would be 30 - 80 = -50. They are shown as 0.
        ScanExtras extras;
        extras.tree = {
            "/h",
            1,
            {{"/h/Library",
              1,
              {{"/h/Library/Application Support", 1, {{"/h/Library/Application Support/MobileSync", 80, {}}}}}}}};
        const SystemPiece logs{PieceID::logsBackups, 30, false};
        QCOMPARE(pieceDetail(logs, false, &extras), QStringLiteral("Logs ") + formatBytes(0) + " · iPhone backups " +
                                                        formatBytes(80) + " · other system files");
    }

    // Zero snapshots give an empty string and not a sentence about none. One takes the singular,
    // and large numbers are written without separators, as 12345 shows.
    void snapshotSentences() {
        QCOMPARE(snapshotSentence(0), QString());
        QCOMPARE(snapshotSentence(1), QStringLiteral("The system has 1 local snapshot on this computer right now."));
        QCOMPARE(snapshotSentence(12345),
                 QStringLiteral("The system has 12345 local snapshots on this computer right now."));
    }
};

// Generates the main function that runs the class. The moc include after it is needed because a
// class with Q_OBJECT is defined in a source file, and it must come after the class.
QTEST_MAIN(StorageRulesTest)
#include "storage_rules_test.moc"
