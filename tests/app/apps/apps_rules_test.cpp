// SPDX-License-Identifier: GPL-3.0-or-later
// The Apps screen's rules: sort ties, the 90-day boundary, search, the selection's fallback, the
// tab titles and empty states, the last-opened texts, the split bar, the detail pane's breakdown
// and subtitle, the uninstall sheet's subtitle, and the outcome strip's table.
#include "app/views/apps/apps_rules.h"

#include <QTest>
#include <QTimeZone>

#include "app/components/strips/outcome_model.h"
#include "app/views/apps/apps_outcome.h"
#include "platform/desktop_apps.h"
#include "support/path_text.h"

// Checks pure functions that turn app records into row orders, sizes and screen texts by feeding
// them hand-built values and comparing the results. The helpers below build an app or data
// location in one call, and times are counted back from one fixed moment, so the results don't
// depend on the day of the run. List functions pass positions in the app vector rather than
// copies: sorting yields them, and the unused filter and the search take them in and keep their
// order. Larger tables use Qt data rows, which need the two metatypes declared here, or local case
// structs walked in a loop.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(quillmoor::AppsRules::SplitBarGeometry)

using namespace quillmoor;
using namespace quillmoor::AppsRules;
namespace O = quillmoor::AppsOutcome;

namespace {

// Seconds in a day, as a double so that an age can be a fraction of a day, such as one second
// short of 90 days.
constexpr double day = 86'400;
// 2025-06-15 12:00 UTC; the test runs in UTC.
const Date now = Date::fromUnix(1'749'988'800);

// The name also becomes part of the path and the bundle id, so apps that must stay distinct in one
// test need different names. `daysAgo` is counted back from `now`; left out, the app has no last
// opening at all, which the rules treat differently from an old one.
AppInfo app(std::string name, std::int64_t bundle, std::vector<DataLocation> data = {},
            std::optional<double> daysAgo = std::nullopt) {
    AppInfo a;
    a.bundle = AppBundle{"/home/ana/Applications/" + name + ".app", "tld.maker." + name, name, bundle};
    a.data = std::move(data);
    if (daysAgo) a.lastOpened = now.adding(-*daysAgo * day);
    return a;
}

// Empty `bytes` means the size was not measured, which is not the same as a measured zero.
DataLocation loc(DataLocationKind kind, std::string path, std::optional<std::int64_t> bytes) {
    return DataLocation{kind, std::move(path), bytes};
}

// Turns positions back into names so a failed comparison is readable. `order` must have been
// computed from this same `apps` vector, or the positions point at other apps.
std::vector<std::string> names(const std::vector<AppInfo>& apps, const std::vector<std::size_t>& order) {
    std::vector<std::string> out;
    for (const auto i : order) out.push_back(apps[i].bundle.name);
    return out;
}

}  // namespace

class AppsRulesTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other slots. "Today" and "Yesterday" depend on where local midnight
    // falls, and the expected sizes and texts are written in US English, so the machine's own zone
    // and language must not reach the rules.
    void initTestCase() {
        qputenv("TZ", "UTC");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Larger first; equal totals keep the inventory's order on both tabs; hidden apps leave every
    // list; only apps with a date at or past the 90-day line are unused.
    void listsAndTheUnusedBoundary() {
        // The totals are Beta 100, Alpha 100, Gamma 50 + 60 = 110, Delta 100 and Hidden 999. The
        // three ties are deliberately not in alphabetical order, so a sort that falls back to
        // names would be caught, and Hidden would come first if it were not left out.
        const std::vector<AppInfo> apps{
            app("Beta", 100, {}, 90),  // exactly 90 days ago: unused
            app("Alpha", 100, {}, 200),
            app("Gamma", 50, {loc(DataLocationKind::caches, "/c", 60)}, std::nullopt),  // 110 in all, no date
            app("Delta", 100, {}, 90 - 1.0 / day),                                      // a second short of 90 days
            app("Hidden", 999, {}, 400),
        };
        // Apps are hidden by id, not by position. The result holds positions into `apps`, so index
        // 4 must be missing from it.
        const auto sorted = sortedApps(apps, {apps[4].id()});
        QCOMPARE(names(apps, sorted), (std::vector<std::string>{"Gamma", "Beta", "Alpha", "Delta"}));
        // The filter works on the sorted positions and keeps their order. Gamma drops out because
        // a missing date doesn't count as long ago, and Delta because it is at 89 days, 23:59:59.
        QCOMPARE(names(apps, unusedApps(apps, sorted, now)), (std::vector<std::string>{"Beta", "Alpha"}));
        // The titles are made from plain counts. An empty leftovers count leaves the number off
        // that title, while a known one is appended, as in the last check.
        const auto titles = tabTitles(sorted.size(), 2, std::nullopt);
        QCOMPARE(titles.all, QStringLiteral("All \u00B7 4"));
        QCOMPARE(titles.unused, QStringLiteral("Not used 90+ days \u00B7 2"));
        QCOMPARE(titles.leftovers, QStringLiteral("Leftovers"));
        QCOMPARE(tabTitles(0, 0, 3).leftovers, QStringLiteral("Leftovers \u00B7 3"));
    }

    void search_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty keeps all") << "" << QStringList{"Éclair", "GIMP", "gimp-helper", "Straße"};
        QTest::newRow("ascii, any case") << "GiMp" << QStringList{"GIMP", "gimp-helper"};
        QTest::newRow("accented, folded") << "écl" << QStringList{"Éclair"};
        QTest::newRow("sharp s") << "STRASSE" << QStringList{};
        QTest::newRow("nothing") << "zzz" << QStringList{};
    }
    // Matching ignores case beyond ASCII, so "écl" finds "Éclair", but one letter is not expanded
    // into two: "STRASSE" doesn't find "Straße".
    void search() {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        // The falling sizes 4, 3, 2, 1 fix the sorted order, so the expected lists also show that
        // a search keeps that order among its hits.
        const std::vector<AppInfo> apps{app("Éclair", 4), app("GIMP", 3), app("gimp-helper", 2), app("Straße", 1)};
        QStringList got;
        for (const auto i : searched(apps, sortedApps(apps, {}), query))
            got << QString::fromStdString(apps[i].bundle.name);
        QCOMPARE(got, expected);
    }

    // A selection survives while its app is still shown. Otherwise the first shown app takes its
    // place, and with nothing shown there is no selection, even if one was remembered.
    void selection() {
        const std::vector<std::string> shown{"/a", "/b", "/c"};
        QCOMPARE(selectedApp(shown, std::string("/b")), std::optional<std::string>("/b"));
        QCOMPARE(selectedApp(shown, std::string("/gone")), std::optional<std::string>("/a"));  // fallback
        QCOMPARE(selectedApp(shown, std::nullopt), std::optional<std::string>("/a"));
        QVERIFY(!selectedApp({}, std::string("/b")));
    }

    // A search text takes precedence over the tab: with "Zed" typed, the unused tab speaks of the
    // search and not of the 90 days. The optional third argument counts apps whose last opening is
    // unknown.
    void emptyStatesAndPlaceholder() {
        QCOMPARE(emptyState("Zed", Tab::unused).title, QStringLiteral("No Results for \u201CZed\u201D"));
        QCOMPARE(emptyState("", Tab::unused), (EmptyState{"Every app was opened in the last 90 days", "clock",
                                                          "Apps you haven't opened in 3 months show up here."}));
        QCOMPARE(emptyState("", Tab::all), (EmptyState{"No apps found", "app.dashed", ""}));
        // Apps whose last opening is unknown change only the unused tab's own empty state.
        QCOMPARE(emptyState("Zed", Tab::unused, 3).title, QStringLiteral("No Results for \u201CZed\u201D"));
        QCOMPARE(emptyState("", Tab::all, 3), (EmptyState{"No apps found", "app.dashed", ""}));
        // With 3 undated apps the screen can't claim that every app was opened lately, so the
        // title says only what is known.
        QCOMPARE(emptyState("", Tab::unused, 3).title, QStringLiteral("No app is known to be unused for 90 days"));
        // The placeholder needs both conditions: no inventory to list yet, and one being built.
        QVERIFY(showsPlaceholder(true, true));
        QVERIFY(!showsPlaceholder(true, false));  // failed or found nothing: the empty state
        QVERIFY(!showsPlaceholder(false, true));  // an older inventory stays listed while a new one builds
    }

    void lastOpened_data() {
        QTest::addColumn<std::optional<double>>("secondsAgo");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("help");
        // `now` is 12:00, so this is also the number of seconds since midnight. Going back noon -
        // 1 lands at 00:00:01 today and noon + 1 at 23:59:59 yesterday: the day words follow the
        // calendar, not spans of 24 hours.
        const double noon = 12 * 3600;
        QTest::newRow("none") << std::optional<double>() << "\u2014"
                              << "Its last access time isn't recorded";
        QTest::newRow("earlier today") << std::optional<double>(noon - 1) << "Today"
                                       << "";
        QTest::newRow("late yesterday") << std::optional<double>(noon + 1) << "Yesterday"
                                        << "";
        QTest::newRow("yesterday morning") << std::optional<double>(noon + day - 1) << "Yesterday"
                                           << "";
        QTest::newRow("two days") << std::optional<double>(2 * day) << "2 days ago"
                                  << "";
        // The text counts whole calendar months and the help counts days. From 17 March to 15 June
        // is two full months and 29 days, hence "2 months ago", yet 90 days already reach the
        // stale line.
        QTest::newRow("stale") << std::optional<double>(90 * day) << "2 months ago"
                               << "Not opened in over 3 months";
    }
    // The text comes from the date alone, while the help needs both whether a date exists and
    // whether the app is stale.
    void lastOpened() {
        QFETCH(std::optional<double>, secondsAgo);
        QFETCH(QString, text);
        QFETCH(QString, help);
        AppInfo a = app("A", 1);
        if (secondsAgo) a.lastOpened = now.adding(-*secondsAgo);
        QCOMPARE(lastOpenedText(a.lastOpened, now), text);
        QCOMPARE(lastOpenedHelp(a.lastOpened.has_value(), isStale(a, now)), help);
        // A help text alone doesn't mean stale: the row without a date has one too, explaining the
        // missing time, so the expectation also asks for a date.
        QCOMPARE(isStale(a, now), !help.isEmpty() && secondsAgo.has_value());
    }

    // The expected values are whether the app part shows, whether the data part shows, the app
    // part's width and the gap. The bar is 150 wide, and the 1 px gap appears only when both parts
    // do, leaving 149 to share. With 1 and 3 bytes the app gets 149 / 4 = 37.25; with 1 and
    // 1,000,000 its share would be far below a pixel, so it is raised to 2.
    void splitBar_data() {
        QTest::addColumn<qint64>("app");
        QTest::addColumn<qint64>("data");
        QTest::addColumn<SplitBarGeometry>("expected");
        QTest::newRow("data only") << qint64(0) << qint64(5) << SplitBarGeometry{false, true, 0, 0};
        QTest::newRow("app only") << qint64(5) << qint64(0) << SplitBarGeometry{true, false, 150, 0};
        QTest::newRow("neither") << qint64(0) << qint64(0) << SplitBarGeometry{false, false, 0, 0};
        QTest::newRow("tiny app keeps 2 px") << qint64(1) << qint64(1'000'000) << SplitBarGeometry{true, true, 2, 1};
        QTest::newRow("a quarter") << qint64(1) << qint64(3) << SplitBarGeometry{true, true, 149.0 / 4, 1};
    }
    void splitBar() {
        QFETCH(qint64, app);
        QFETCH(qint64, data);
        QFETCH(SplitBarGeometry, expected);
        // The namespace is spelled out because the slot of the same name would otherwise hide the
        // function being tested.
        QCOMPARE(AppsRules::splitBar(app, data, 150), expected);
    }

    void breakdownAndSubtitle() {
        using K = DataLocationKind;
        // Six locations of six kinds make five groups, since the two web kinds share one. Caches
        // are listed after preferences here but come out before them, so the groups don't simply
        // follow the order of the input.
        AppInfo a = app("A", 10,
                        {loc(K::applicationSupport, "/home/ana/Library/Application Support/A", 5),
                         loc(K::preferences, "/home/ana/Library/Preferences/a.plist", std::nullopt),
                         loc(K::caches, "/home/ana/Library/Caches/a", std::nullopt),
                         loc(K::savedState, "/home/ana/Library/Saved Application State/a", 7),
                         loc(K::webKit, "/srv/a", 1), loc(K::httpStorages, "/home/ana/Library/HTTPStorages/a", 2)});
        const auto groups = breakdown(a);
        QStringList labels;
        for (const auto& g : groups) labels << g.label;
        QCOMPARE(labels, (QStringList{"App data", "Cache", "Settings", "State", "Web data"}));
        // A group whose only size is unknown stays without a size, because showing 0 would claim
        // it had been measured. Web data adds up its known sizes, 1 + 2 = 3.
        QVERIFY(!groups[1].bytes);                                  // nothing measured
        QCOMPARE(groups[4].bytes, std::optional<std::int64_t>(3));  // both kinds of web data
        QCOMPARE(groups[4].paths.size(), std::size_t(2));           // and every path
        // Only paths below the home folder are shortened to "~"; "/srv/a" stays whole. A home
        // folder given with a trailing slash must give the same result, as the next check shows.
        QCOMPARE(pathsHelp(groups[4].paths, "/home/ana"), QStringLiteral("/srv/a\n~/Library/HTTPStorages/a"));
        QCOMPARE(pathsHelp({"/home/ana/x"}, "/home/ana/"), QStringLiteral("~/x"));
        QVERIFY(breakdown(app("B", 1)).empty());

        // Parts that are unknown are left out together with their separator, so an app with
        // neither a version nor a date gets an empty subtitle.
        QCOMPARE(subtitle(app("B", 1), now), QString());
        // A tenth of a day before noon is 09:36 on the same day, hence "today".
        AppInfo v = app("B", 1, {}, 0.1);
        QCOMPARE(subtitle(v, now), QStringLiteral("opened today"));
        v.version = "2.1";
        QCOMPARE(subtitle(v, now), QStringLiteral("Version 2.1 \u00B7 opened today"));
        v.lastOpened.reset();
        QCOMPARE(subtitle(v, now), QStringLiteral("Version 2.1"));
    }

    // The months come from the days here, so 90 days give 3 although the list calls the same age
    // "2 months ago". At 80 days the app isn't stale and the first sentence is dropped. The count
    // picks between "This item" and "These N items".
    void uninstallSubtitle_data() {
        QTest::addColumn<std::optional<double>>("daysAgo");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        // The undo promise goes with items that will move, so the rows with nothing chosen end
        // without it.
        const QString undo = " You can undo for 7 days.";
        QTest::newRow("100 days, 3 months") << std::optional<double>(100) << 2
                                            << "Not opened in 3 months. These 2 items will move to the Trash." + undo;
        QTest::newRow("120 days, 4 months")
            << std::optional<double>(120) << 1 << "Not opened in 4 months. This item will move to the Trash." + undo;
        QTest::newRow("90 days rounds to 3")
            << std::optional<double>(90) << 1 << "Not opened in 3 months. This item will move to the Trash." + undo;
        QTest::newRow("80 days, none chosen") << std::optional<double>(80) << 0 << QStringLiteral("None selected.");
        QTest::newRow("100 days, none chosen")
            << std::optional<double>(100) << 0 << QStringLiteral("Not opened in 3 months. None selected.");
        QTest::newRow("no date") << std::optional<double>() << 3 << "These 3 items will move to the Trash." + undo;
    }
    void uninstallSubtitle() {
        QFETCH(std::optional<double>, daysAgo);
        QFETCH(int, count);
        QFETCH(QString, text);
        // The slot has the function's name, so the call must name the namespace.
        QCOMPARE(AppsRules::uninstallSubtitle(app("A", 1, {}, daysAgo), count, now), text);
    }

    // Copies of one AppImage are told apart by their version, else by their file; an app alone,
    // or another app of the same name that is no AppImage, keeps its name.
    void copiesAreToldApart() {
        // Each copy gets its own path and id but the same display name, which is what makes the
        // copies need telling apart.
        const auto image = [](const std::string& file, std::optional<std::string> version) {
            AppInfo a;
            a.bundle = AppBundle{"/home/ana/Applications/" + file, "inkpot-" + file, "Inkpot", 4096};
            // The facts take the path from the bundle, so the bundle must be set first, and they
            // copy the version before the next line moves it away.
            a.bundle.desktop = DesktopFacts{AppSource::appImage, "", a.bundle.path, version, "", "", {}, false};
            a.version = std::move(version);
            return a;
        };
        const AppInfo older = image("Inkpot-2.1.AppImage", "2.1");
        const AppInfo newer = image("Inkpot-2.2-x86_64.AppImage", "2.2");
        const AppInfo again = image("Inkpot-2.2.AppImage", "2.2");
        // A plain bundle without desktop facts: it shares the name but is no AppImage, so it must
        // not force a longer name on the others.
        const AppInfo bundle = app("Inkpot", 10);
        QCOMPARE(listedName(older, {older}), QStringLiteral("Inkpot"));
        QCOMPARE(listedName(older, {older, bundle}), QStringLiteral("Inkpot"));
        QCOMPARE(listedName(older, {older, newer}), QStringLiteral("Inkpot 2.1"));
        QCOMPARE(listedName(newer, {older, newer}), QStringLiteral("Inkpot 2.2"));
        // Two copies now carry version 2.2, so the version no longer settles it and the file name
        // is used. The 2.1 copy is still the only one of its version and keeps the shorter form,
        // so the choice is made for each copy and not for the group.
        QCOMPARE(listedName(newer, {older, newer, again}), QStringLiteral("Inkpot (Inkpot-2.2-x86_64.AppImage)"));
        QCOMPARE(listedName(older, {older, newer, again}), QStringLiteral("Inkpot 2.1"));
        // One file name in two folders: told apart by folder.
        AppInfo downloaded = again;
        // The executable is changed along with the path so that the record stays consistent. File
        // name and version are now equal in both copies, which leaves the folder as the only
        // difference.
        downloaded.bundle.path = "/home/ana/Downloads/Inkpot-2.2.AppImage";
        downloaded.bundle.desktop->executable = downloaded.bundle.path;
        QCOMPARE(listedName(again, {again, downloaded}), QStringLiteral("Inkpot (Applications/Inkpot-2.2.AppImage)"));
        QCOMPARE(listedName(downloaded, {again, downloaded}), QStringLiteral("Inkpot (Downloads/Inkpot-2.2.AppImage)"));
    }

    // A copy is named apart from its copies without an entry too, which the list never shows: by
    // version, else file, else folder (its name where no other copy's folder has it).
    void aCopyIsToldApartFromCopiesWithoutAnEntry() {
        using Name = AppsModel::CopyName;
        using By = Name::By;
        // The copies are given as bare paths, so the version of the app itself is read from its
        // file name too: "Inkpot-2.1.AppImage" gives 2.1, while "Inkpot-a.AppImage" has none.
        const auto image = [](const std::string& path, std::vector<std::string> copies) {
            AppInfo a;
            a.bundle = AppBundle{path, "inkpot", "Inkpot", 4096};
            a.bundle.desktop = DesktopFacts{AppSource::appImage, "", path, {}, "", "", {}, false};
            a.version = platform::appImageName(lastComponent(path)).version;
            a.bundle.desktop->copies = std::move(copies);
            return a;
        };
        struct Case {
            AppInfo app;
            Name name;
        };
        // The name grows only as far as needed. In the fifth case the file name is shared with the
        // copy in bin and the folder name with the copy in x/Applications, so neither is enough
        // alone and both together are used. In the last case folder name and file name both agree,
        // and only the full path differs.
        const std::vector<Case> cases{
            {image("/h/Applications/Inkpot.AppImage", {}), {"Inkpot", By::nothing, {}}},
            {image("/h/Applications/Inkpot-2.1.AppImage", {"/h/bin/Inkpot-2.2.AppImage"}),
             {"Inkpot 2.1", By::version, "2.1"}},
            {image("/h/Applications/Inkpot-a.AppImage", {"/h/bin/Inkpot-b.AppImage"}),
             {"Inkpot (Inkpot-a.AppImage)", By::file, "Inkpot-a.AppImage"}},
            {image("/h/Applications/Inkpot.AppImage", {"/h/bin/Inkpot.AppImage"}),
             {"Inkpot (Applications/Inkpot.AppImage)", By::folder, "Applications"}},
            {image("/h/Applications/Inkpot.AppImage",
                   {"/h/bin/Inkpot.AppImage", "/h/x/Applications/Inkpot-b.AppImage"}),
             {"Inkpot (Applications/Inkpot.AppImage)", By::file, "Applications/Inkpot.AppImage"}},
            {image("/h/a/Applications/Inkpot.AppImage", {"/h/b/Applications/Inkpot.AppImage"}),
             {"Inkpot (/h/a/Applications/Inkpot.AppImage)", By::folder, "/h/a/Applications"}},
        };
        for (const auto& c : cases) {
            // The app is passed as the only listed one, so whatever sets it apart here comes from
            // the copies recorded in its own facts.
            const Name name = AppsModel::copyName(c.app, {c.app});
            QVERIFY2(name == c.name, name.whole.c_str());
            // The list's name takes no account of unlisted copies. Lengthening it would set the
            // app apart from something the user can't see there.
            QCOMPARE(listedName(c.app, {c.app}), QStringLiteral("Inkpot"));  // the list shows it alone
        }
    }

    // The detail pane's button says what the sheet offers: the app itself only when it is ours;
    // too narrow for the name, it says the same without it.
    void uninstallButton() {
        struct Case {
            const char* name;
            bool ours;
            bool data;
            QString text, shortText;
        };
        // Being ours decides first: such an app is uninstalled with or without data. For an app
        // removed elsewhere, the data decides between moving it to the Trash and explaining the
        // removal.
        const std::vector<Case> cases{
            {"ours", true, true, QStringLiteral("Uninstall Notes\u2026"), QStringLiteral("Uninstall\u2026")},
            {"ours, no data", true, false, QStringLiteral("Uninstall Notes\u2026"), QStringLiteral("Uninstall\u2026")},
            {"removed elsewhere", false, true, QStringLiteral("Move Notes's data to Trash\u2026"),
             QStringLiteral("Move data to Trash\u2026")},
            {"removed elsewhere, no data", false, false, QStringLiteral("How to remove Notes\u2026"),
             QStringLiteral("How to remove\u2026")},
        };
        for (const auto& c : cases) {
            AppInfo a = app("Notes", 1);
            if (c.data) a.data = {{DataLocationKind::caches, "/home/ana/.cache/notes", 10}};
            QVERIFY2(AppsRules::uninstallButton(a, c.ours) == c.text, c.name);
            // The third argument says whether there is room for the name. The row's name is passed
            // as the message because a loop, unlike Qt's data rows, doesn't show which case
            // failed.
            QVERIFY2(AppsRules::uninstallButton(a, c.ours, false) == c.shortText, c.name);
        }
        // One of several copies is named as the list names it, and too narrow for that, by what
        // tells it apart.
        QCOMPARE(AppsRules::uninstallButton(app("Inkpot", 1), true, true, QStringLiteral("Inkpot 2.1")),
                 QStringLiteral("Uninstall Inkpot 2.1\u2026"));
        using By = AppsModel::CopyName::By;
        const AppsModel::CopyName copy{"Inkpot (Applications/Inkpot.AppImage)", By::folder, "Applications"};
        const QString whole = QString::fromStdString(copy.whole);
        // With room, the whole name wins and the short one is ignored; the next check has no room
        // and uses the short one instead.
        QCOMPARE(AppsRules::uninstallButton(app("Inkpot", 1), true, true, whole, AppsRules::copyShortName(copy)),
                 QStringLiteral("Uninstall Inkpot (Applications/Inkpot.AppImage)\u2026"));
        QCOMPARE(AppsRules::uninstallButton(app("Inkpot", 1), true, false, whole, AppsRules::copyShortName(copy)),
                 QStringLiteral("Uninstall from Applications\u2026"));
        // A version alone would say little on a button, so that short form keeps the app's name. A
        // file name stands for itself, a folder gets "from" before it, and a name with nothing to
        // tell apart gives an empty short name.
        const std::vector<std::pair<AppsModel::CopyName, QString>> shortNames{
            {{"Inkpot", By::nothing, {}}, QString()},
            {{"Inkpot 2.1", By::version, "2.1"}, QStringLiteral("Inkpot 2.1")},
            {{"Inkpot (Inkpot-2.2.AppImage)", By::file, "Inkpot-2.2.AppImage"}, QStringLiteral("Inkpot-2.2.AppImage")},
            {copy, QStringLiteral("from Applications")},
        };
        for (const auto& [name, shortName] : shortNames) QCOMPARE(AppsRules::copyShortName(name), shortName);
    }

    // A shortcut is its entry: its size, button and sheet say so, and name what it opens.
    void shortcutTexts() {
        // The entry's 4096 bytes and the icon's 8192 must not appear as a size: they belong to the
        // shortcut and say nothing about the app it opens.
        AppInfo a = app("Mail", 4096);
        a.bundle.path = "/home/ana/.local/share/applications/mail.desktop";
        a.bundle.desktop = DesktopFacts{AppSource::shortcut, a.bundle.path, "/usr/bin/chromium", {}, "", "", {}, false,
                                        {{"/i.png", 8192}}};
        QCOMPARE(AppsRules::sizeText(a), QStringLiteral("Shortcut"));
        QCOMPARE(AppsRules::appSizeText(a), QStringLiteral("Shortcut"));
        QCOMPARE(AppsRules::totalCaption(a), QString());
        QCOMPARE(AppsRules::uninstallButton(a, true), QStringLiteral("Remove the Mail shortcut\u2026"));
        QCOMPARE(AppsRules::uninstallButton(a, true, false), QStringLiteral("Remove shortcut\u2026"));
        // The opened program is named by the last part of its path, so "/usr/bin/chromium" becomes
        // "chromium". The item count and the undo promise follow as for any app.
        QCOMPARE(AppsRules::uninstallSubtitle(a, 2, now),
                 QStringLiteral("Only the shortcut is removed; chromium stays installed. These 2 items will move to "
                                "the Trash. You can undo for 7 days."));
        // Without a known target, the part saying what stays installed is dropped rather than left
        // with a gap.
        a.bundle.desktop->executable.reset();
        QCOMPARE(AppsRules::uninstallSubtitle(a, 0, now),
                 QStringLiteral("Only the shortcut is removed. None selected."));
        // Data of its own is sized as any app's.
        a.data = {{DataLocationKind::caches, "/home/ana/.cache/mail", 2'000'000}};
        // Sizes use decimal units: 2,000,000 bytes read as 2 MB. Once there is data, the caption
        // "total" returns as well.
        QCOMPARE(AppsRules::sizeText(a), QStringLiteral("2 MB"));
        QCOMPARE(AppsRules::totalCaption(a), QStringLiteral("total"));
        // Any other app shows its size.
        const AppInfo notes = app("Notes", 3'000'000);
        QCOMPARE(AppsRules::sizeText(notes), QStringLiteral("3 MB"));
        QCOMPARE(AppsRules::appSizeText(notes), QStringLiteral("3 MB"));
    }

    // The outcome strip: one row per case of the table, with and without a batch to put back.
    void outcomes() {
        // `lines` is the number of detail lines below the strip's text. `firstLine` is left empty
        // in rows where the wording of those lines is not at issue.
        struct Case {
            const char* name;
            std::optional<O::Outcome> outcome;
            bool pending;
            QString tone, text, action;
            int lines;
            QString firstLine = {};
        };
        // One failure shared by several rows: its detail line names just the last part of the
        // path, "a", and the verb depends on the outcome it is attached to.
        const O::Failures one{{"/home/ana/Library/Caches/a", "Not allowed"}};
        // A batch alone doesn't bring an action: the "running" row has one and still offers none.
        // "Try Again" appears where another attempt could help. With the app's place taken, a lone
        // `originalExists` offers nothing, but an added `moveFailed` brings the action back, and
        // the two skips give two lines.
        const std::vector<Case> cases{
            {"uninstalled", O::Uninstalled{"Notes", 2'000'000, one}, true, "done",
             "Moved Notes to the Trash \u00B7 2 MB", "Undo", 1, "a wasn't moved: Not allowed"},
            {"uninstalled, batch closed", O::Uninstalled{"Notes", 2'000'000, {}}, false, "done",
             "Moved Notes to the Trash \u00B7 2 MB", "", 0},
            {"nothing moved", O::NothingMoved{"Notes", one}, false, "warning", "Notes wasn't uninstalled", "", 1},
            {"needs permission", O::NeedsPermission{"/x/Notes.app"}, false, "warning",
             "Debian needs your permission \u2014 Reveal in Files to remove it", "Reveal in Files", 0},
            {"running", O::QuitFirst{"Notes"}, true, "warning", "Quit Notes before uninstalling", "", 0},
            {"system", O::PartOfSystem{"Files"}, false, "warning", "Files is part of Debian", "", 0},
            {"flatpak", O::UseSoftwareManager{"Tool"}, false, "warning",
             "Remove Tool with your software manager \u2014 its data can be cleaned here afterwards", "", 0},
            {"restored nothing", O::Restored{"Notes", 0, {{"/a", RestoreSkip::originalExists}}, {}}, false, "undone",
             "Nothing could be put back", "", 1},
            {"restored", O::Restored{"Notes", 3, {}, {}}, false, "undone", "Put Notes back where it was", "", 0},
            {"restored in part", O::Restored{"Notes", 2, {{"/a", RestoreSkip::alreadyEmptied}}, {}}, true, "warning",
             "Some of Notes is still in the Trash", "Try Again", 1},
            // Installed again where it was: trying again cannot put the old copy back.
            {"restored, the app's place taken",
             O::Restored{"Notes", 2, {{"/a", RestoreSkip::originalExists}}, {}, true}, true, "warning",
             "Notes is installed again, so its old copy stays in the Trash", "", 1},
            {"restored, the app's place taken and a move failed",
             O::Restored{"Notes", 1, {{"/a", RestoreSkip::originalExists}, {"/b", RestoreSkip::moveFailed}}, {}, true},
             true, "warning", "Notes is installed again, so its old copy stays in the Trash", "Try Again", 2},
            {"caches, none", O::CachesCleared{"Notes", 0, {}}, false, "done", "Notes's caches weren't cleared", "", 0},
            // A clear deletes: what it left was not cleared, never "not moved".
            {"caches, none, failed", O::CachesCleared{"Notes", 0, one}, false, "warning",
             "Notes's caches weren't cleared", "", 1, "a wasn't cleared: Not allowed"},
            {"caches, some failed", O::CachesCleared{"Notes", 120'000'000, one}, false, "warning",
             "Cleared 120 MB of Notes's caches", "", 1, "a wasn't cleared: Not allowed"},
            {"caches", O::CachesCleared{"Notes", 120'000'000, {}}, true, "done", "Cleared 120 MB of Notes's caches", "",
             0},
            {"no outcome, a batch", std::nullopt, true, "done", "Moved Notes to the Trash", "Undo", 0},
        };
        for (const auto& c : cases) {
            std::optional<O::Pending> batch;
            if (c.pending) batch = O::Pending{"Notes"};
            // The system's name is handed in, so texts such as "Files is part of Debian" don't
            // depend on the machine that runs the test.
            const auto strip = O::strip(c.outcome, batch, "Debian", "/home/ana");
            // The strip is optional and is dereferenced below; a failed check leaves the slot here
            // before that happens.
            QVERIFY2(strip, c.name);
            QVERIFY2(toneName(strip->tone) == c.tone, c.name);
            QVERIFY2(strip->text == c.text, qPrintable(QString(c.name) + ": " + strip->text));
            // A strip without an action is compared as an empty title, which is how the rows write
            // "no button".
            QVERIFY2((strip->action ? strip->action->title : QString()) == c.action, c.name);
            QVERIFY2(int(strip->lines.size()) == c.lines, c.name);
            if (!c.firstLine.isEmpty()) QCOMPARE(strip->lines.at(0).text, c.firstLine);
        }
    }

    // Either an outcome or an open batch is enough for a strip, as the last row of the table above
    // shows for a batch alone; with neither there is none.
    void noOutcomeAndNoBatchShowsNoStrip() { QVERIFY(!O::strip(std::nullopt, std::nullopt, "Debian", "/h")); }
};

// Starts a core application without a GUI, so the test needs no display. Rules checked here must
// therefore not come to depend on widgets, fonts or a window system.
QTEST_GUILESS_MAIN(AppsRulesTest)
#include "apps_rules_test.moc"
