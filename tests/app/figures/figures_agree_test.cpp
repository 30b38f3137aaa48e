// SPDX-License-Identifier: GPL-3.0-or-later
// One session, every screen that shows the same thing: an app's size on the overview is the one
// the Apps list gives it; the storage categories quote the Apps list's count and sum and the
// cleanup list's Developer figure; the disk card names what its apps part holds; System Data's
// Caches row quotes what the cleanup list shows of the cache folders, before and after a clean.

#include <QTest>
#include <algorithm>
#include <memory>

#include "app/components/picks/recently_moved.h"
#include "app/components/text/formatters.h"
#include "app/views/apps/apps_page_model.h"
#include "app/views/apps/running_apps.h"
#include "app/views/cleanup/cleanup_model.h"
#include "app/views/overview/overview_model.h"
#include "app/views/storage/storage_models.h"
#include "core/storage/storage_model.h"
#include "test_session.h"

using namespace quillmoor;
using quillmoor::testing::rule;
using quillmoor::testing::TestSession;
using Kind = QuillmoorSession::Phase::Kind;

namespace {

constexpr std::int64_t MB = 1'000'000;
const Date now = Date::fromUnix(1'760'000'000);

AppInfo app(const std::string& name, std::int64_t bundle, std::int64_t data) {
    AppInfo a;
    a.bundle = AppBundle{"/usr/share/applications/" + name + ".desktop", std::nullopt, name, bundle};
    a.data = {DataLocation{DataLocationKind::applicationSupport, "/h/.local/share/" + name, data}};
    a.lastOpened = now.adding(-2 * 86'400.0);  // all in use: the overview shows the biggest apps
    return a;
}

QString valueOf(const QAbstractItemModel& list, int row, const QByteArray& role) {
    return list.data(list.index(row, 0), list.roleNames().key(role, -1)).toString();
}

int rowOfKey(const QAbstractItemModel& list, const QString& key) {
    for (int i = 0; i < list.rowCount(); ++i)
        if (valueOf(list, i, "key") == key) return i;
    return -1;
}

}  // namespace

class FiguresAgreeTest : public QObject {
    Q_OBJECT

private slots:
    void everyScreenShowsTheSameFigures() {
        const std::vector<AppInfo> inventory{app("VLC", 63 * MB, 30'700'000), app("GIMP", 40 * MB, 5 * MB),
                                             app("Editor", 20 * MB, 700'000)};
        // Measured bundles (alone they were the overview's figure) and the applications category,
        // which holds app data the Apps list does not show per app.
        auto measured = std::make_shared<QuillmoorSession::Measured>();
        measured->storage.total = 100'000 * MB;
        measured->storage.used = 60'000 * MB;
        measured->storage.categories = {{CategoryID::documents, 20'000 * MB},
                                        {CategoryID::applications, 269'800'000},
                                        {CategoryID::developer, 0},
                                        {CategoryID::free, 40'000 * MB}};
        for (const AppInfo& a : inventory) measured->apps.push_back(a.bundle);
        TestSession t([&](QuillmoorSession::Deps& d) {
            d.measure = [measured](const QuillmoorSession::MeasureRequest&) { return std::optional(*measured); };
            d.inventory = [inventory](const QuillmoorSession::InventoryRequest&) { return std::optional(inventory); };
        });
        t.scan(t.sampleHits());
        QTRY_COMPARE(int(t.session->appInventory().size()), 3);

        RecentlyMoved moved;
        RunningApps running{[](const std::string&, const std::string&) { return false; }};
        AppsPageModel apps;
        apps.setServices(&moved, &running, nullptr);
        apps.setClock([] { return now; });
        apps.setSession(t.session.get());
        OverviewModel overview;
        overview.setClock([] { return now; });
        overview.setSession(t.session.get());
        overview.flush();
        StorageCategoriesModel storage;
        storage.setSession(t.session.get());
        CleanupModel cleanup;
        cleanup.setSession(t.session.get());
        QTRY_COMPARE(apps.rows()->rowCount(), 3);

        // Each app the overview names has the size the Apps list gives it.
        const auto& tile = overview.appsTile()->tile();
        QCOMPARE(tile.label, QStringLiteral("Biggest apps"));
        QCOMPARE(int(tile.rows.size()), 3);
        std::int64_t listed = 0;
        for (const AppInfo& a : inventory) listed += a.totalBytes();
        for (const auto& row : tile.rows) {
            int at = -1;
            for (int i = 0; i < apps.rows()->rowCount(); ++i)
                if (valueOf(*apps.rows(), i, "name") == row.name) at = i;
            QVERIFY2(at >= 0, qPrintable(row.name));
            QCOMPARE(row.value, valueOf(*apps.rows(), at, "total"));
        }
        QCOMPARE(valueOf(*apps.rows(), 0, "total"), QStringLiteral("93.7 MB"));

        // The storage categories quote the Apps list's count and sum, and the cleanup list's
        // Developer header.
        QTRY_VERIFY(storage.categories()->rowCount() > 0);
        const int applications = rowOfKey(*storage.categories(), QStringLiteral("applications"));
        const int developer = rowOfKey(*storage.categories(), QStringLiteral("developer"));
        QVERIFY(applications >= 0 && developer >= 0);
        const QString appsDetail = valueOf(*storage.categories(), applications, "detail");
        QVERIFY2(appsDetail.startsWith(QStringLiteral("3 apps, ") + formatBytes(listed) + " in Apps"),
                 qPrintable(appsDetail));
        const int header = rowOfKey(*cleanup.rows(), QStringLiteral("g:developer"));
        QVERIFY(header >= 0);
        const QString cleanupDeveloper = valueOf(*cleanup.rows(), header, "sizeText");
        QVERIFY(!cleanupDeveloper.isEmpty());
        const QString developerDetail = valueOf(*storage.categories(), developer, "detail");
        // Said as Cleanup's figure, whichever rows count its items.
        QVERIFY2(developerDetail.contains(QStringLiteral("Cleanup lists ") + cleanupDeveloper + " under Developer") ||
                     developerDetail.contains(QStringLiteral("Cleanup's ") + cleanupDeveloper + " is "),
                 qPrintable(developerDetail + " / " + cleanupDeveloper));

        // The overview's disk card: its apps part holds all app data, more than the Apps list, and
        // says so, with the category's figure.
        const auto& parts = overview.disk()->parts()->parts();
        const auto appsPart =
            std::find_if(parts.begin(), parts.end(), [](const DiskPart& p) { return p.id == "apps"; });
        QVERIFY(appsPart != parts.end());
        QCOMPARE(appsPart->label, QStringLiteral("Apps & data"));
        QCOMPARE(formatBytes(appsPart->bytes), valueOf(*storage.categories(), applications, "sizeText"));
    }

    // Caches in both places: Cleanup lists those in ".cache" under Caches and a removed app's in
    // "Library/Caches" under its leftovers; this app's own cache it never offers. Storage's Caches
    // row, measured from the same tree, names both findings with Cleanup's own figures and what
    // Cleanup does not list; after the clean it offers no Caches to clean, only the leftovers to
    // review.
    void cachesAgreeWithCleanup() {
        TestSession t(true);
        t.book->rules[0].name = "Caches";
        t.book->rules.push_back(rule("leftovers", "Library/Caches/*", CleanAction::trash, Safety::review));
        t.book->rules.back().name = "Leftovers of removed apps";
        const std::string& h = t.home;
        t.extras.tree = {h,
                         400 * MB,
                         {{h + "/.cache",
                           243'800'000,
                           {{h + "/.cache/mozilla", 238'800'000, {}}, {h + "/.cache/Quillmoor", 5 * MB, {}}}},
                          {h + "/Library",
                           68'900'000,
                           {{h + "/Library/Caches", 68'900'000, {{h + "/Library/Caches/gone", 68'900'000, {}}}}}}}};
        std::int64_t caches = 0;
        for (const auto folder : StorageModel::piecePaths(PieceID::caches))
            caches += StorageModel::nodeBytes(t.extras.tree, folder);
        QCOMPARE(caches, 312'700'000);
        StorageSnapshot s;
        s.total = 100'000 * MB;
        s.used = 60'000 * MB;
        s.categories = {{CategoryID::systemData, caches}};
        s.pieces = {{PieceID::caches, caches, false}, {PieceID::unexplained, 0, false}};
        t.storage.set(s);
        t.scan({t.hit("caches", ".cache/mozilla", 238'800'000), t.hit("leftovers", "Library/Caches/gone", 68'900'000)});
        QTRY_VERIFY(t.session->storage().has_value());

        SystemDataModel storage;
        storage.setSession(t.session.get());
        CleanupModel cleanup;
        cleanup.setSession(t.session.get());
        const auto cleanupFigure = [&](const char* finding) {
            const int row = rowOfKey(*cleanup.rows(), QStringLiteral("f:") + finding);
            return row < 0 ? QString() : valueOf(*cleanup.rows(), row, "sizeText");
        };
        const auto cachesRow = [&](const QByteArray& role) {
            return valueOf(*storage.pieces(), rowOfKey(*storage.pieces(), QStringLiteral("caches")), role);
        };
        QTRY_VERIFY(!cleanupFigure("caches").isEmpty() && !cleanupFigure("leftovers").isEmpty());
        QTRY_COMPARE(cachesRow("detail"), "In Cleanup: Caches " + cleanupFigure("caches") +
                                              ", Leftovers of removed apps " + cleanupFigure("leftovers") +
                                              " \u00B7 5 MB not listed");
        QCOMPARE(cachesRow("sizeText"), formatBytes(caches));
        QCOMPARE(cachesRow("action"), QStringLiteral("cleanup"));

        // The safe Caches are ticked; the clean takes them. Cleanup shows no Caches any more, and
        // the row offers none to clean.
        cleanup.requestClean();
        cleanup.clean();
        QTRY_VERIFY(t.session->phase().is(Kind::done));
        QTRY_VERIFY(cleanupFigure("caches").isEmpty());
        QTRY_COMPARE(cachesRow("action"), QStringLiteral("review"));
        QVERIFY2(cachesRow("detail").startsWith("In Cleanup: Leftovers of removed apps " + cleanupFigure("leftovers")),
                 qPrintable(cachesRow("detail")));
        QVERIFY(!cachesRow("detail").contains(QStringLiteral("Caches ")));
    }
};

QTEST_MAIN(FiguresAgreeTest)
#include "figures_agree_test.moc"
