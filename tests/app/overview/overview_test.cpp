// SPDX-License-Identifier: GPL-3.0-or-later
// The overview: its rules (moment, footer, compact counts, hero, all-tidy and tile figures), the
// view model over a real session, and the screen in each moment, light and dark.
#include <qcoro/qcorotask.h>

#include <QQuickItem>
#include <QTest>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include "app/components/text/compact_number.h"
#include "app/components/text/formatters.h"
#include "app/shell/shell_model.h"
#include "app/views/overview/overview_model.h"
#include "app/views/overview/overview_rules.h"
#include "qml_harness.h"
#include "settled.h"
#include "tab_chain.h"
#include "test_session.h"

using namespace quillmoor;
using namespace quillmoor::overview;
using quillmoor::testing::item;
using quillmoor::testing::missedByTab;
using quillmoor::testing::postedCallsHandled;
using quillmoor::testing::QmlHarness;
using quillmoor::testing::rule;
using quillmoor::testing::settled;
using quillmoor::testing::TestSession;

namespace {

constexpr std::int64_t GB = 1'000'000'000;
constexpr std::int64_t maxBytes = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t minBytes = std::numeric_limits<std::int64_t>::min();
const QLocale english(QLocale::English, QLocale::UnitedStates);
const QLocale german(QLocale::German, QLocale::Germany);
const Date now = Date::fromUnix(1'750'000'000);

Finding finding(const std::string& id, Safety safety, std::vector<FindingItem> items,
                CleanAction action = CleanAction::trash) {
    auto r = rule(id, "", action, safety);
    r.name = id;
    return Finding(r, std::move(items));
}

AppInfo app(const std::string& name, std::int64_t bytes, std::optional<double> daysAgo, bool isApple = false) {
    AppInfo a;
    a.bundle = AppBundle{"/apps/" + name + ".app", std::nullopt, name, bytes};
    a.isApple = isApple;
    if (daysAgo) a.lastOpened = Date::fromUnix(now.unix() - *daysAgo * 86'400);
    return a;
}

QStringList rowTexts(const Tile& tile) {
    QStringList out;
    for (const auto& row : tile.rows) out << row.name + QStringLiteral(" | ") + row.value;
    return out;
}

QStringList texts(QQuickItem* root) {
    QStringList out;
    if (!root) return out;
    const QVariant text = root->property("text");
    if (text.isValid() && root->isVisible()) out << text.toString();
    for (auto* child : root->childItems()) out << texts(child);
    return out;
}

// A session whose scan reports only when the test says, and whose measuring and app inventory
// give a full set of tiles.
struct HeldScan {
    std::optional<AsyncStream<ScanEvent>::Continuation> feed;
};

std::function<void(QuillmoorSession::Deps&)> heldScanDeps(std::shared_ptr<HeldScan> held) {
    return [held](QuillmoorSession::Deps& d) {
        d.scan = [held](QualityOfService, const RuleBook&) {
            auto [stream, feed] = AsyncStream<ScanEvent>::make();
            held->feed = feed;
            return std::move(stream);
        };
        d.measure = [](const QuillmoorSession::MeasureRequest&) {
            QuillmoorSession::Measured m;
            m.storage.total = 100 * GB;
            m.storage.used = 60 * GB;
            m.storage.categories = {{CategoryID::documents, 21 * GB},  {CategoryID::applications, 9 * GB},
                                    {CategoryID::systemData, 12 * GB}, {CategoryID::system, 11 * GB},
                                    {CategoryID::developer, 7 * GB},   {CategoryID::free, 40 * GB}};
            m.apps = {{"/home/ana/Applications/Blender.app", std::nullopt, "Blender", 1'200'000'000},
                      {"/home/ana/Applications/Inkscape.app", std::nullopt, "Inkscape", 480'000'000}};
            m.growth = Growth{3'100'000'000,
                              {{"Downloads", 2'400'000'000}, {"Videos", 900'000'000}, {".cache", -200'000'000}}};
            return std::optional(m);
        };
        d.inventory = [](const QuillmoorSession::InventoryRequest&) {
            return std::optional(
                std::vector<AppInfo>{app("Blender", 1'200'000'000, 3), app("Inkscape", 480'000'000, 2)});
        };
    };
}

ScanExtras extrasWithFiles() {
    ScanExtras extras;
    extras.topFiles = {{"/home/ana/Videos/holiday-2023.mkv", 4'200'000'000, {}, FileKind::video},
                       {"/home/ana/Downloads/debian-12.4.0-amd64-DVD-1.iso", 3'900'000'000, {}, FileKind::archive},
                       {"/home/ana/Projects/site/backup.tar.zst", 1'100'000'000, {}, FileKind::archive},
                       {"/home/ana/Music/set.flac", 200'000'000, {}, FileKind::audio}};
    return extras;
}

}  // namespace

class OverviewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(english); }

    void moments() {
        const ScanSummary summary{10, 10, 0, 1.0};
        QCOMPARE(momentOf(std::nullopt, 5 * GB), Moment::scanning);
        QCOMPARE(momentOf(summary, 1), Moment::ready);
        QCOMPARE(momentOf(summary, 0), Moment::tidy);
        QCOMPARE(momentOf(summary, -3), Moment::tidy);
    }

    // Compact counts never round up to 1000 of a unit, and take the locale's decimal point.
    void compactCounts() {
        const std::vector<std::pair<std::int64_t, QString>> cases{
            {0, "0"},
            {999, "999"},
            {1'000, "1K"},
            {1'500, "1.5K"},
            {1'050, "1.1K"},
            {999'949, "999.9K"},
            {999'950, "1M"},
            {12'345'678, "12.3M"},
            {999'950'000, "1B"},
            {4'000'000'000'000, "4T"},
            {-1'500, "-1.5K"},
            {maxBytes, "9,223,372T"},
            {minBytes, "-9,223,372T"},
        };
        for (const auto& [count, text] : cases) QCOMPARE(formatCompactCount(count, english), text);
        QCOMPARE(formatCompactCount(1'500, german), QStringLiteral("1,5K"));
    }

    void durations() {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        const std::vector<std::pair<double, QString>> cases{
            {0.04, "0.1"}, {0, "0.1"},   {2.0, "2"},
            {9.94, "9.9"}, {9.96, "10"}, {10.0, "10"},
            {12.5, "13"},  {12.4, "12"}, {1e17, "100000000000000000"},
            {nan, ""},     {inf, ""},    {-1, ""},
        };
        for (const auto& [seconds, text] : cases) QCOMPARE(durationText(seconds, english), text);
        QCOMPARE(durationText(2.5, german), QStringLiteral("2,5"));
    }

    void footers() {
        const ScanSummary summary{12'345, 1, 0, 12.5};
        QCOMPARE(footerText(Access::unknown, std::nullopt, english), QStringLiteral("Home folder access on"));
        QCOMPARE(footerText(Access::denied, std::nullopt, english), QStringLiteral("Full Disk Access off"));
        QCOMPARE(footerText(Access::granted, summary, english),
                 QStringLiteral("Home folder access on · 12.3K files scanned in 13 s"));
        QCOMPARE(footerText(Access::denied, ScanSummary{999, 0, 0, 0.04}, english),
                 QStringLiteral("Full Disk Access off · 999 files scanned in 0.1 s"));
        // A damaged cache's duration is left out, never "nan s".
        QCOMPARE(footerText(Access::unknown, ScanSummary{1'000, 0, 0, std::nan("")}, english),
                 QStringLiteral("Home folder access on · 1K files scanned"));
    }

    // The free share rounds half away from zero and never leaves [0, 100].
    void heroSublines() {
        struct Case {
            DiskInfo disk;
            std::int64_t headline, reviewable;
            QString subline;
        };
        const std::vector<Case> cases{
            // 12.4 % free: 0.05 % of the disk moves nothing, 0.2 % moves it to 13.
            {{1000 * GB, 124 * GB}, GB / 2, 0, ""},
            {{1000 * GB, 124 * GB}, 2 * GB, 0, "That would take you from 12% to 13% free"},
            {{1000 * GB, 124 * GB},
             2 * GB,
             3'400'000'000,
             "That would take you from 12% to 13% free · + 3.4 GB more to review"},
            {{0, 0}, 2 * GB, 0, ""},
            {{0, 0}, 2 * GB, 1, "+ 1 byte more to review"},
            // Free space reported above the size, or a headline past it, stops at 100 %.
            {{1000 * GB, 990 * GB}, 50 * GB, 0, "That would take you from 99% to 100% free"},
            {{1000 * GB, 1100 * GB}, 50 * GB, 0, ""},
            {{1000 * GB, -5 * GB}, 10 * GB, 0, "That would take you from 0% to 1% free"},
            {{1000 * GB, maxBytes}, maxBytes, 0, ""},
        };
        for (const auto& c : cases) QCOMPARE(heroSubline(c.disk, c.headline, c.reviewable), c.subline);
        QCOMPARE(freePercent(1100, 1000), 100);
        QCOMPARE(freePercent(-1, 1000), 0);
        QCOMPARE(freePercent(125, 1000), 13);
        QCOMPARE(freePercent(5, 0), 0);
        QCOMPARE(freeFraction(1100, 1000), 1.0);
        QCOMPARE(freeFraction(-7, 1000), 0.0);
        QCOMPARE(freeBefore(10 * GB, 3 * GB), 7 * GB);
        QCOMPARE(freeBefore(2 * GB, 3 * GB), 0);
        QCOMPARE(freeBefore(minBytes, maxBytes), 0);
    }

    // The three largest safe findings with ticked bytes; ties keep the session's order; review
    // findings never show, ticked or not.
    void topFindingRows() {
        const std::vector<Finding> findings{
            finding("a", Safety::safe, {item("/h/a", 10)}),         finding("b", Safety::safe, {item("/h/b", 50)}),
            finding("review", Safety::review, {item("/h/r", 900)}), finding("c", Safety::safe, {item("/h/c", 30)}),
            finding("d", Safety::safe, {item("/h/d", 30)}),         finding("e", Safety::safe, {item("/h/e", 5)}),
            finding("unticked", Safety::safe, {item("/h/u", 800)}),
        };
        Selection all;
        for (const char* path : {"/h/a", "/h/b", "/h/r", "/h/c", "/h/d", "/h/e"}) all.selected.insert(path);
        const auto ids = [&](const Selection& selection) {
            QStringList out;
            for (const Finding* f : topFindings(findings, FindingStats::all(findings, selection)))
                out << QString::fromStdString(f->id());
            return out;
        };
        QCOMPARE(ids(all), (QStringList{"b", "c", "d"}));
        Selection reviewOnly;
        reviewOnly.selected = {"/h/r"};
        QCOMPARE(ids(reviewOnly), QStringList());
        QCOMPARE(ids(Selection{}), QStringList());
    }

    // The two largest review findings that can be acted on, each name as its rule writes it:
    // a name is never lowered to read as a word of the sentence.
    void reviewNamesKeepTheirCase() {
        struct Case {
            const char* name;
            std::vector<Finding> findings;
            QString names;
        };
        const std::vector<Case> cases{
            {"two largest, the safe and the unactionable left out",
             {finding("Screen recordings", Safety::review, {item("/h/s", 10)}),
              finding("Caches", Safety::safe, {item("/h/c", 99)}),
              finding("Old downloads", Safety::review, {item("/h/o", 20)}),
              finding("Old mail", Safety::review, {item("/h/m", 5)}),
              finding("System", Safety::review, {item("/h/x", 500)}, CleanAction::none)},
             QStringLiteral(" (Old downloads, Screen recordings)")},
            {"a one-word name stays a name",
             {finding("Dependencies of code projects", Safety::review, {item("/h/p", 30)}),
              finding("Trash", Safety::review, {item("/h/t", 20)})},
             QStringLiteral(" (Dependencies of code projects, Trash)")},
            {"a name written in lower case stays so",
             {finding("node_modules", Safety::review, {item("/h/n", 1)})},
             QStringLiteral(" (node_modules)")},
            {"a first letter outside the basic plane",
             {finding("Xa", Safety::review, {item("/h/1", 9)}),
              finding("\xF0\x90\x90\x80pple", Safety::review, {item("/h/2", 8)})},
             QStringLiteral(" (Xa, ") + QString::fromUtf8("\xF0\x90\x90\x80pple") + QLatin1Char(')')},
            {"equal sizes keep the session's order",
             {finding("Xa", Safety::review, {item("/h/1", 5)}), finding("Yb", Safety::review, {item("/h/2", 5)})},
             QStringLiteral(" (Xa, Yb)")},
            {"one", {finding("Old downloads", Safety::review, {item("/h/o", 20)})}, QStringLiteral(" (Old downloads)")},
            {"none", {}, QString()},
        };
        for (const auto& c : cases) QVERIFY2(reviewNames(c.findings) == c.names, c.name);
    }

    void growthTiles() {
        const Tile waiting = growthTile(std::nullopt);
        QCOMPARE(waiting.label, QStringLiteral("Grew this week"));
        QVERIFY(waiting.waiting && waiting.value.isEmpty() && waiting.rows.empty());

        const Tile shrank = growthTile(Growth{-1'500'000, {{"Downloads", 2 * GB}, {"Videos", -300'000}}});
        QCOMPARE(shrank.label, QStringLiteral("Grew this week"));
        QCOMPARE(shrank.value, QStringLiteral("\u22121.5 MB"));
        QCOMPARE(rowTexts(shrank), (QStringList{"Downloads | +2 GB", QStringLiteral("Videos | \u2212300 KB")}));
        QCOMPARE(growthTile(Growth{0, {}}).value, QStringLiteral("+0 bytes"));
        QCOMPARE(signedSize(minBytes), QStringLiteral("\u22129.22 EB"));
    }

    void fileTiles() {
        const auto files = [](int n) {
            std::vector<BigFile> out;
            for (int i = 0; i < n; ++i)
                out.push_back(
                    {"/home/ana/Videos/clip-" + std::to_string(i) + ".mkv", (10 - i) * GB, {}, FileKind::video});
            return out;
        };
        const Tile none = filesTile({});
        QCOMPARE(none.sub, QStringLiteral("No files over 100 MB"));
        QVERIFY(none.value.isEmpty() && none.rows.empty());
        const Tile one = filesTile(files(1));
        QCOMPARE(one.value, QStringLiteral("10 GB"));
        QCOMPARE(one.sub, QStringLiteral("in your biggest file"));
        QCOMPARE(rowTexts(one), QStringList{"clip-0.mkv | 10 GB"});
        QCOMPARE(filesTile(files(2)).sub, QStringLiteral("in your top 2 files"));
        const Tile ten = filesTile(files(10));
        QCOMPARE(ten.value, QStringLiteral("27 GB"));
        QCOMPARE(ten.sub, QStringLiteral("in your top 3 files"));
        QCOMPARE(ten.rows.size(), std::size_t(3));
        // Names that are not UTF-8 still read, and stay apart.
        const Tile odd =
            filesTile({{"/h/a\xff.bin", GB, {}, FileKind::other}, {"/h/a\xfe.bin", GB, {}, FileKind::other}});
        QCOMPARE(odd.rows[0].name, QStringLiteral("a\uFFFD.bin"));
        QVERIFY(odd.rows[0].key != odd.rows[1].key);
    }

    void appTiles() {
        // Unused: never the system's own apps, never apps without a date; the figure counts all.
        std::vector<AppInfo> inventory{app("Old", 3 * GB, 200),
                                       app("Fresh", 9 * GB, 10),
                                       app("System", 8 * GB, 400, true),
                                       app("Undated", 7 * GB, std::nullopt),
                                       app("B", 1 * GB, 95),
                                       app("C", 2 * GB, 91),
                                       app("D", 4 * GB, 120),
                                       app("E", 2 * GB, 300)};
        const Tile unused = appsTile(inventory, {}, true, now);
        QCOMPARE(unused.label, QStringLiteral("Apps you don't use"));
        QCOMPARE(unused.value, QStringLiteral("12 GB"));
        QCOMPARE(unused.sub, QStringLiteral("5 apps not opened in 90 days"));
        QCOMPARE(rowTexts(unused), (QStringList{"D | 4 GB", "Old | 3 GB", "C | 2 GB"}));
        QCOMPARE(appsTile({app("Old", 3 * GB, 200)}, {}, true, now).sub, QStringLiteral("1 app not opened in 90 days"));
        std::vector<AppInfo> oldCopies{app("Ink", GB, 200), app("Ink", GB, 200)};
        oldCopies[1].bundle.path += "-2";
        for (auto& copy : oldCopies) copy.data.push_back({DataLocationKind::caches, "/h/.cache/ink", GB});
        QCOMPARE(appsTile(oldCopies, {}, true, now).value, QStringLiteral("3 GB"));

        // No unused app: the biggest apps with the figure the Apps screen gives them, their data
        // included; the sized bundles alone never stand in for it.
        std::vector<AppInfo> recent;
        for (int i = 0; i < 40; ++i) recent.push_back(app("App " + std::to_string(i), (i % 7) * GB, 3));
        recent[6].data.push_back({DataLocationKind::caches, "/h/.cache/app6", 500'000'000});
        const std::vector<AppBundle> bundles{recent[6].bundle};
        // The figure and its line count the same apps: all of them, not only the three listed.
        const std::vector<AppInfo> four{app("A", 700'000, 3), app("B", 500'000, 3), app("C", 300'000, 3),
                                        app("D", 200'000, 3)};
        // Copies of one AppImage read as the Apps screen lists them, told apart by their versions.
        std::vector<AppInfo> copies;
        for (const char* version : {"2.1", "2.2"}) {
            AppInfo copy = app("Inkpot", 2 * GB, 3);
            copy.bundle.path = std::string("/h/Applications/Inkpot-") + version + ".AppImage";
            copy.bundle.bundleID = std::string("inkpot-") + version;
            copy.bundle.desktop = DesktopFacts{};
            copy.bundle.desktop->source = AppSource::appImage;
            copy.version = version;
            copies.push_back(std::move(copy));
        }
        std::vector<AppInfo> shared = copies;
        for (auto& copy : shared) copy.data.push_back({DataLocationKind::applicationSupport, "/h/.config/Inkpot", GB});
        const struct {
            const char* name;
            std::vector<AppInfo> inventory;
            QString value, sub;
            QStringList rows;
        } biggest[] = {
            {"forty", recent, "115.5 GB", "40 apps", {"App 6 | 6.5 GB", "App 13 | 6 GB", "App 20 | 6 GB"}},
            {"four", four, "1.7 MB", "4 apps", {"A | 700 KB", "B | 500 KB", "C | 300 KB"}},
            {"one", {recent[1]}, "1 GB", "1 app", {"App 1 | 1 GB"}},
            {"copies", copies, "4 GB", "2 apps", {"Inkpot 2.1 | 2 GB", "Inkpot 2.2 | 2 GB"}},
            // The data both copies use is on the disk once: the total counts it once.
            {"copies sharing data", shared, "5 GB", "2 apps", {"Inkpot 2.1 | 3 GB", "Inkpot 2.2 | 3 GB"}},
        };
        for (const auto& c : biggest) {
            const Tile tile = appsTile(c.inventory, bundles, true, now);
            QCOMPARE(tile.label, QStringLiteral("Biggest apps"));
            QVERIFY2(tile.value == c.value, qPrintable(QString(c.name) + ": " + tile.value));
            QVERIFY2(tile.sub == c.sub, qPrintable(QString(c.name) + ": " + tile.sub));
            QVERIFY2(rowTexts(tile) == c.rows, qPrintable(QString(c.name) + ": " + rowTexts(tile).join(", ")));
        }

        // Nothing sized yet, bundles sized before their inventory, then nothing found at all.
        QCOMPARE(appsTile({}, {}, false, now).sub, QStringLiteral("Sizing apps\u2026"));
        QCOMPARE(appsTile({}, bundles, true, now).sub, QStringLiteral("Sizing apps\u2026"));
        QVERIFY(appsTile({}, bundles, true, now).rows.empty());
        QCOMPARE(appsTile({}, {}, true, now).sub, QStringLiteral("No apps found"));
        const Tile flatpaks = appsTile({app("Fresh", 2 * GB, 3), app("Editor", 5 * GB, std::nullopt)}, {}, true, now);
        QCOMPARE(flatpaks.label, QStringLiteral("Biggest apps"));
        QCOMPARE(flatpaks.value, QStringLiteral("7 GB"));
        QCOMPARE(flatpaks.sub, QStringLiteral("2 apps"));
        QCOMPARE(rowTexts(flatpaks), (QStringList{"Editor | 5 GB", "Fresh | 2 GB"}));
    }

    // "Next: X to review" counts what Cleanup's Review filter lists: never the safe findings left
    // unticked, and no line at all when there is nothing of the kind.
    void nextToReviewCountsTheReviewList() {
        const struct {
            const char* name;
            std::vector<std::pair<std::string, std::int64_t>> found;  // rule id and bytes
            QString review, names;
        } cases[] = {
            {"safe and review", {{"caches", 4'000'000}, {"downloads", 72'300'000}}, "72.3 MB", " (downloads)"},
            {"safe only", {{"caches", 4'000'000}, {"tools", 500'000}}, "", ""},
            {"review only", {{"downloads", 2'000'000}}, "2 MB", " (downloads)"},
        };
        for (const auto& c : cases) {
            TestSession t;
            std::vector<Hit> hits;
            int n = 0;
            for (const auto& [id, bytes] : c.found)
                hits.push_back(t.hit(id,
                                     (id == "caches"  ? ".cache/"
                                      : id == "tools" ? ".tools/"
                                                      : "Downloads/") +
                                         std::to_string(n++),
                                     bytes));
            t.scan(hits);
            t.session->setSelection(Selection{});
            OverviewModel m;
            m.setClock([] { return now; });
            m.setSession(t.session.get());
            QTRY_COMPARE(m.moment(), int(OverviewModel::Tidy));
            QVERIFY2(m.reviewText() == c.review, qPrintable(QString(c.name) + ": " + m.reviewText()));
            QVERIFY2(m.reviewNames() == c.names, qPrintable(QString(c.name) + ": " + m.reviewNames()));
        }
    }

    // The model over a session: the first scan's progress, then what can be got back, then all
    // tidy once nothing is ticked; the disk card's parts wait for the scan; one pass per turn.
    void modelFollowsTheSession() {
        auto held = std::make_shared<HeldScan>();
        TestSession t(heldScanDeps(held));
        OverviewModel m;
        m.setClock([] { return now; });
        m.setVolumeReader([] { return std::optional<std::string>("Data"); });
        m.setSession(t.session.get());
        QCOMPARE(m.moment(), int(OverviewModel::Scanning));
        QCOMPARE(m.footerText(), QStringLiteral("Home folder access on"));
        QCOMPARE(m.scanningCaption(), QStringLiteral("Looking for space you can get back…"));
        QCOMPARE(m.filesCheckedText(), QStringLiteral("0 files checked"));
        QCOMPARE(m.soFarText(), QStringLiteral("0 bytes so far"));
        QTRY_COMPARE(m.volume(), QStringLiteral("Data"));

        m.setAccess(ShellModel::AccessDenied);
        m.flush();
        QCOMPARE(m.scanningCaption(), QStringLiteral("Scanning what Quillmoor can see"));
        QCOMPARE(m.footerText(), QStringLiteral("Full Disk Access off"));
        QVERIFY(!m.footerAccessOn());

        t.session->startRescan();
        QTRY_VERIFY(held->feed);
        const auto hits = t.sampleHits();
        held->feed->yield(ScanBatch{hits, ScanProgress{48'213, 23 * GB, 0}});
        QTRY_COMPARE(m.filesCheckedText(), QStringLiteral("48,213 files checked"));
        QCOMPARE(m.soFarText(), QStringLiteral("23 GB so far"));
        QCOMPARE(m.moment(), int(OverviewModel::Scanning));
        QVERIFY(m.disk()->parts()->rowCount() <= 2);  // used and free only

        held->feed->yield(ScanFinished{ScanSummary{48'213, 23 * GB, 0, 12.5}, extrasWithFiles()});
        held->feed->finish();
        QTRY_COMPARE(m.moment(), int(OverviewModel::Ready));
        QCOMPARE(m.heroHeadline(), formatBytes(t.session->headlineBytes()));
        QCOMPARE(m.seeAllText(), QStringLiteral("See all 3 findings →"));
        QCOMPARE(m.topFindings()->count(), 2);
        QTRY_COMPARE(m.footerText(), QStringLiteral("Full Disk Access off · 48.2K files scanned in 13 s"));
        QTRY_COMPARE(m.appsTile()->sub(), QStringLiteral("2 apps"));
        QCOMPARE(m.grewTile()->value(), QStringLiteral("+3.1 GB"));
        QCOMPARE(m.filesTile()->sub(), QStringLiteral("in your top 3 files"));
        QVERIFY(m.disk()->parts()->rowCount() > 2);

        // Several changes in one turn make one pass. Readings the session finishes off the GUI
        // thread (storage, growth, apps) can still land after the checks above: they are all in
        // once it no longer checks apps and has saved its cache, and the passes they cause have
        // run once posted calls are handled. A second pass would be posted by the time the first
        // has run.
        QTRY_VERIFY(!t.session->checkingApps());
        QVERIFY(settled(t.session->sessionQueue()));
        QVERIFY(postedCallsHandled());
        const int passes = m.passes();
        t.session->setSelection(Selection{});
        QTRY_COMPARE(m.moment(), int(OverviewModel::Tidy));
        QVERIFY(postedCallsHandled());
        QCOMPARE(m.passes(), passes + 1);
        QCOMPARE(m.freedText(), QString());
        QCOMPARE(m.freeNowText(), QStringLiteral("40 GB free now · 40%"));
        QCOMPARE(m.wasText(), QString());
        QCOMPARE(m.reviewText(), QStringLiteral("3.55 GB"));
        QCOMPARE(m.reviewNames(), QStringLiteral(" (downloads)"));
        QCOMPARE(m.bounces(), 0);
    }

    // The screen in each moment, light and dark; the access card when forced and "Not now"; both
    // of the hero's ways to Cleanup switch the section and start nothing; all tidy after a clean.
    void screenInEachMoment() {
        auto held = std::make_shared<HeldScan>();
        TestSession t(heldScanDeps(held));
        ShellModel shell;
        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("OverviewView { width: 860; height: 980 }")),
                 qPrintable(h.warnings().join(QLatin1Char('\n'))));
        h.root()->setProperty("navigation", QVariant::fromValue<QObject*>(shell.navigation()));
        h.root()->setProperty("session", QVariant::fromValue<QObject*>(t.session.get()));
        auto* model = h.root()->property("model").value<OverviewModel*>();
        QVERIFY(model);
        // The apps' last-opened dates are set against the session's clock.
        model->setClock([] { return now; });
        // Each picture is taken once the state it shows is awaited; the grab renders that state.
        const auto shootBoth = [&](const char* state) {
            h.shoot(QStringLiteral("overview"), QString::fromLatin1(state));
            h.setAppearance({.dark = true, .reduceMotion = false, .accent = std::nullopt});
            h.shoot(QStringLiteral("overview"), QString::fromLatin1(state));
            h.setAppearance({});
        };

        // First start: the scan under way, no tiles, no footer.
        t.session->startRescan();
        QTRY_VERIFY(held->feed);
        const auto hits = t.sampleHits();
        held->feed->yield(ScanBatch{hits, ScanProgress{48'213, 23 * GB, 0}});
        QTRY_COMPARE(model->filesCheckedText(), QStringLiteral("48,213 files checked"));
        QVERIFY(h.item("scanningCard"));
        QVERIFY(!h.findNow("heroCard") && !h.findNow("allTidyCard"));
        QVERIFY(!h.item("insightSlot")->isVisible());
        QVERIFY(!h.item("accessSlot")->isVisible());
        shootBoth("scanning");

        // Forced, the access card leads the page until "Not now".
        shell.setForceAccessBanner(true);
        QTRY_VERIFY(h.item("accessSlot")->isVisible());
        QVERIFY(texts(h.item("accessCard")).contains(QStringLiteral("See the full picture")));
        shootBoth("access");
        QVERIFY(h.click("accessNotNow"));
        QVERIFY(shell.accessCardDismissed());
        QTRY_VERIFY(!h.item("accessSlot")->isVisible());

        // Ready: the hero, the tiles and the footer.
        held->feed->yield(ScanFinished{ScanSummary{48'213, 23 * GB, 0, 12.5}, extrasWithFiles()});
        held->feed->finish();
        QVERIFY(h.item("heroCard"));
        QTRY_COMPARE(model->appsTile()->sub(), QStringLiteral("2 apps"));
        QTRY_VERIFY(!h.findNow("scanningCard"));
        QVERIFY(h.item("insightSlot")->isVisible());
        const QStringList shown = texts(h.root());
        QVERIFY2(shown.contains(QStringLiteral("Home folder access on · 48.2K files scanned in 13 s")),
                 qPrintable(shown.join('|')));
        QVERIFY(shown.contains(QStringLiteral("Grew this week")));
        QVERIFY(shown.contains(QStringLiteral("holiday-2023.mkv")));
        shootBoth("ready");
        // Tab reaches every control of the ready page.
        const QStringList missed = missedByTab(h.view());
        QVERIFY2(missed.isEmpty(), qPrintable(missed.join(QStringLiteral(", "))));

        const auto phase = t.session->phase().kind;
        QVERIFY(h.click("reviewAndClean"));
        QCOMPARE(shell.section(), int(ShellModel::Cleanup));
        shell.setSection(ShellModel::Overview);
        QVERIFY(h.click("seeAll"));
        QCOMPARE(shell.section(), int(ShellModel::Cleanup));
        QVERIFY(t.session->phase().kind == phase);

        // Tidy after a clean: what was freed today and the free space before it.
        t.session->requestClean();
        QCoro::waitFor(t.session->confirmClean());
        QVERIFY(h.item("allTidyCard"));
        QTRY_VERIFY(!h.findNow("heroCard"));
        shootBoth("tidy");

        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }
};

QTEST_MAIN(OverviewTest)
#include "overview_test.moc"
