// SPDX-License-Identifier: GPL-3.0-or-later
// Names from outside as the screens show them: the display rule as a table, and the screens that
// list files over a home whose files have hostile names, read from the text items they render.
#include "test_support/hostile_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <map>

#include "app/app_context.h"
#include "app/cleanup/cleanup_session.h"
#include "app/components/strips/outcome_strip.h"
#include "app/components/strips/trash_confirm.h"
#include "app/components/text/shown_name.h"
#include "app/shell/shell_model.h"
#include "app/views/apps/apps_page_model.h"
#include "app/views/apps/leftovers_model.h"
#include "app/views/apps/running_apps.h"
#include "app/views/duplicates/duplicates_model.h"
#include "app/views/duplicates/duplicates_screen_model.h"
#include "app/views/explore/explore_model.h"
#include "app/views/largefiles/large_files_model.h"
#include "app/views/overview/overview_model.h"
#include "qml_harness.h"
#include "support/path_text.h"
#include "test_session.h"

using namespace quillmoor;
using namespace quillmoor::testing;

namespace {

// Decimal megabytes, typed as 64-bit so that products such as 10'000 * MB stay clear of int
// overflow.
constexpr std::int64_t MB = 1'000'000;

// Every visible text item under `item`.
void texts(QQuickItem* item, QList<QQuickItem*>& out) {
    // Walks the visual tree depth first and keeps going below a text item too. `out` is only
    // appended to, so the caller passes an empty list.
    for (auto* child : item->childItems()) {
        // `isVisible()` already takes the ancestors into account, so a hidden item's whole branch
        // can be skipped.
        if (!child->isVisible()) continue;
        // The check goes by class name because QQuickText is not a public Qt class. It also
        // matches types derived from it, such as the Label of Qt Quick Controls.
        if (child->inherits("QQuickText")) out << child;
        texts(child, out);
    }
}

// What is wrong with how `root` shows `names` (the hostile ones by default): a name missing, or a
// text item that reads one as markup or shows a raw line feed, tab or direction override.
QStringList faults(QQuickItem* root, const std::vector<std::string>& names = hostileNames()) {
    QList<QQuickItem*> items;
    texts(root, items);
    QStringList out;
    // First pass: each name must turn up in at least one text item, in the form displayText()
    // gives it. What counts as turning up depends on the item's format.
    for (const auto& name : names) {
        const QString shown = displayText(name);
        const bool found = std::any_of(items.begin(), items.end(), [&](QQuickItem* t) {
            const QString text = t->property("text").toString();
            const int format = t->property("textFormat").toInt();
            // A plain item must hold the name as it is. In any other format the characters `<` and
            // `&` would be read as markup, so there the escaped form is required.
            return format == 0 ? text.contains(shown) : text.contains(markupEscaped(shown));
        });
        if (!found) out << QStringLiteral("not shown: %1").arg(shown);
    }
    // Second pass: looks at every text item whether or not a name was found in it, so a correct
    // copy in one place does not hide a wrong one elsewhere.
    for (auto* t : items) {
        const QString text = t->property("text").toString();
        const int format = t->property("textFormat").toInt();  // 0 plain, 4 styled
        // These markers are fragments of the names as literal text. An escaped name reads
        // `&lt;b&gt;bold` and does not match. A new hostile name with another tag needs its own
        // marker here.
        const bool markupLike = text.contains(QLatin1String("<h1>")) || text.contains(QLatin1String("<b>bold"));
        if (markupLike && format != 0) out << QStringLiteral("read as markup: %1").arg(text);
        // A line break by itself is no fault, since a text may rightly have several lines. Only
        // the break or tab inside these particular names counts, while the direction override is
        // refused anywhere.
        if (text.contains(QChar(u'\u202E')) || text.contains(QLatin1String("line\nfeed")) ||
            text.contains(QLatin1String("tab\tname")))
            out << QStringLiteral("raw control: %1").arg(text);
    }
    return out;
}

// The faults once `root` shows every name, or those still there when the wait gives up.
QStringList faultsOnceShown(QQuickItem* root, const std::vector<std::string>& names = hostileNames()) {
    // The predicate stores its latest result in `found`, so on a timeout the remaining faults are
    // returned and tell the caller what was wrong. That is why waitFor()'s own answer is dropped.
    QStringList found;
    (void)waitFor([&] { return (found = faults(root, names)).isEmpty(); });
    return found;
}

// The faults of what `h` shows, then its pictures light and dark.
QStringList shownInBothLooks(QmlHarness& h, const char* picture,
                             const std::vector<std::string>& names = hostileNames()) {
    // The names are checked once, before the appearance changes. The warnings are joined at the
    // very end, so those raised while switching looks or taking pictures fail the caller's
    // `isEmpty()` check too.
    QStringList found = faultsOnceShown(h.root(), names);
    for (const bool dark : {false, true}) {
        h.setAppearance({.dark = dark, .reduceMotion = false, .accent = std::nullopt});
        h.shoot("hostile", picture);
    }
    return found + h.warnings();
}

// Removes the files at the end: a name that is not UTF-8 is beyond QTemporaryDir's own removal.
struct Unlinker {
    // Paths are kept as raw bytes and go to unlink() unconverted, as a conversion to QString would
    // lose bytes that are not UTF-8. Declare it after the TestSession: locals are destroyed in
    // reverse, so the files go before the session cleans up its home.
    std::vector<std::string> paths;
    ~Unlinker() {
        for (const auto& path : paths) ::unlink(path.c_str());
    }
};

// Removes a whole folder at the end, whatever its names, the Trash included.
struct Remover {
    std::string folder;
    ~Remover() {
        // The overload with an error code reports a failure there instead of throwing, and an
        // exception leaving a destructor would end the program. Like Unlinker, it must be declared
        // after whatever owns the folder.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

// The hostile files in `relative` under home, as a scan's hits for `rule`, largest first.
std::vector<Hit> hostileHits(TestSession& t, const std::string& relative, const std::string& rule) {
    const std::string folder = t.home + "/" + relative;
    std::filesystem::create_directories(folder);
    std::vector<Hit> hits;
    // Sizes run 900, 850, 800 MB and so on, so no two hits tie and the order is fixed. They stay
    // above zero for up to 18 names.
    std::int64_t bytes = 900 * MB;
    for (const auto& path : makeHostileFiles(folder)) {
        // The sizes are made up, but inode and modification time come from the real file, so the
        // hit describes the file that is actually there. lstat() describes a link itself and not
        // its target.
        struct stat st {};
        ::lstat(path.c_str(), &st);
        hits.push_back(Hit{rule, path, bytes, std::uint64_t(st.st_ino), Date::fromTimespec(st.st_mtim), false});
        bytes -= 50 * MB;
    }
    return hits;
}

// Apps named with the hostile names, each keeping its data in a folder of the same name.
std::vector<AppInfo> hostileApps(const std::string& home) {
    std::vector<AppInfo> apps;
    // Falling by 50 MB per app keeps the order by size equal to the order of hostileNames(). Tests
    // rely on that when they pair `inventory[1]` with `hostileNames()[1]` or expect the first
    // three names.
    std::int64_t bytes = 800 * MB;
    for (const auto& name : hostileNames()) {
        AppInfo app;
        app.bundle = AppBundle{home + "/.local/share/applications/" + name + ".desktop", std::nullopt, name, bytes};
        // The data folder is really created on disk, while the .desktop path exists only in the
        // record.
        const std::string data = home + "/.config/" + name;
        std::filesystem::create_directories(data);
        app.data = {DataLocation{DataLocationKind::applicationSupport, data, 40 * MB}};
        app.lastOpened = Date::fromUnix(1'700'000'000);
        apps.push_back(std::move(app));
        bytes -= 50 * MB;
    }
    return apps;
}

// The first `n` hostile names, the ones a list of the largest shows.
std::vector<std::string> firstNames(std::size_t n) {
    auto names = hostileNames();
    // The `min` matters because resize() with a larger count would pad the list with empty names.
    names.resize(std::min(n, names.size()));
    return names;
}

// The hostile files in the home, with their sizes, as the scan reports them: a tree for the
// map and the largest files.
std::vector<std::string> hostileHome(TestSession& t) {
    // The paths come back in the order the files were made, which is also the order of falling
    // size. explore() depends on it when it picks `paths[1]`.
    const auto paths = makeHostileFiles(t.home);
    std::vector<SizeNode> children;
    std::int64_t total = 0;
    std::int64_t bytes = 9000 * MB;
    t.extras.topFiles.clear();
    for (const auto& path : paths) {
        children.push_back(SizeNode{path, bytes, {}});
        t.extras.topFiles.push_back(BigFile{path, bytes, Date::fromUnix(1'700'000'000), FileKind::video});
        // The root's size must equal the sum of its children: three files of 9000, 8000 and 7000
        // MB would give 24000 MB.
        total += bytes;
        bytes -= 1000 * MB;
    }
    t.extras.tree = SizeNode{t.home, total, std::move(children)};
    // Comes last, because the scan is what reports the tree and the largest files filled in above.
    // It has no hits of its own.
    t.scan({});
    return paths;
}

}  // namespace

// The tests share one path: put hostile names into a TestSession or straight into a model, load
// one screen, hand it the session, wait until its rows are there, then let shownInBothLooks() read
// the rendered text and take pictures. The screen must be large enough to render all the names at
// once, since faults() sees visible items only and does not scroll. Objects that clean up files
// are declared after the session or folder they clean, so that they run first.
class HostileNamesTest : public QObject {
    Q_OBJECT

private slots:
    // The large files list and its confirmation sheet show each hostile name as it is.
    void largeFiles() {
        TestSession t;
        const Unlinker files{hostileHome(t)};
        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("LargeFilesScreen { width: 900; height: 900 }")),
                 qPrintable(h.warnings().join('\n')));
        auto* model = h.root()->property("model").value<LargeFilesModel*>();
        QVERIFY(model);
        // Set before the session arrives, so the model works with the test's own Trash folder from
        // its first listing on.
        model->setHomeTrash(t.trash.homeFolder());
        h.root()->setProperty("session", QVariant::fromValue<QObject*>(t.session.get()));
        // The list fills after the session is set. Waiting for the full count first makes a
        // missing row fail here as a count, not later as a name that is not shown.
        QTRY_COMPARE(model->listed().size(), hostileNames().size());
        const QStringList found = shownInBothLooks(h, "largefiles");
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
    }

    // The map's list, its crumbs and its hover line.
    void explore() {
        TestSession t;
        const Unlinker files{hostileHome(t)};
        const auto& paths = files.paths;
        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("ExploreScreen { width: 900; height: 900 }")),
                 qPrintable(h.warnings().join('\n')));
        auto* model = h.root()->property("model").value<ExploreModel*>();
        QVERIFY(model);
        h.root()->setProperty("hasAccess", true);
        h.root()->setProperty("session", QVariant::fromValue<QObject*>(t.session.get()));
        // Runs the refresh that setting the session left pending, so `hasTree()` can be checked at
        // once without waiting.
        model->applyPendingRefresh();
        QVERIFY(model->hasTree());
        QStringList found = faultsOnceShown(h.root());
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
        // The hover line is a styled sentence: the name in it is escaped.
        const auto& arcs = model->segments();
        // The arc is found by its path because the chart's order need not be that of the files.
        // pointChart() takes an index into the same segments, hence the subtraction below.
        const auto markup = std::find_if(arcs.begin(), arcs.end(), [&](const auto& s) { return s.path == paths[1]; });
        QVERIFY(markup != arcs.end());
        model->pointChart(int(markup - arcs.begin()));
        auto* hover = h.item("hoverLine");
        QVERIFY(hover);
        // The name holds `<b>bold & <i>it.iso`. Each `<`, `>` and `&` must arrive as an entity, so
        // the sentence keeps its own styling while the name appears letter by letter.
        QTRY_VERIFY2(hover->property("text").toString().contains(QLatin1String("&lt;b&gt;bold &amp; &lt;i&gt;it.iso")),
                     qPrintable(hover->property("text").toString()));
        // The pictures are taken here and not through shownInBothLooks(), so that they include the
        // hover line.
        for (const bool dark : {false, true}) {
            h.setAppearance({.dark = dark, .reduceMotion = false, .accent = std::nullopt});
            h.shoot("hostile", "explore");
        }
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }
    // The cleanup list with a finding opened on its items.
    void cleanupList() {
        TestSession t;
        const Remover home{t.home};
        QmlHarness h;
        CleanupModel* model = showCleanupScreen(h, t);
        QVERIFY2(model, qPrintable(h.warnings().join('\n')));
        h.root()->setHeight(1200);
        h.view().resize(760, 1200);
        const std::string ruleName = "Old <i>downloads</i> \u202E\nsdaolnwod";
        // The rule is renamed before the scan, so the finding is built with the hostile title.
        t.book->rules[0].name = ruleName;
        t.scan(hostileHits(t, ".cache", "caches"));
        // Row keys carry the prefix `f:` for a finding, while toggleExpanded() takes the bare rule
        // id.
        QTRY_VERIFY(model->rowOf(QStringLiteral("f:caches")) >= 0);
        model->toggleExpanded(QStringLiteral("caches"));
        // The count must exceed the number of names, because the finding's own row is there
        // besides its items.
        QTRY_VERIFY(model->rows()->rowCount() > int(hostileNames().size()));
        auto names = hostileNames();
        names.push_back(ruleName);
        const QStringList found = shownInBothLooks(h, "cleanup", names);
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
    }

    // The Move-to-Trash sheet over hostile paths, and the outcome lines of moves that failed.
    void trashSheetAndOutcome() {
        const std::string home = "/home/ana";
        std::vector<TrashConfirmItem> items;
        std::map<std::string, std::string> failures;
        for (const auto& name : hostileNames()) {
            items.push_back({home + "/Downloads/" + name, 5 * MB, false, FileKind::video, false, false});
            // The message quotes the name in its display form already, while the map's key keeps
            // the raw bytes of the path.
            failures[home + "/Downloads/" + name] =
                "Couldn't move \u201c" + displayText(name).toStdString() + "\u201d: it is open.";
        }
        {
            QmlHarness h;
            QVERIFY(h.load(
                QStringLiteral("TrashConfirmSheet { height: 900; confirm: TrashConfirm { objectName: 'confirm' } }")));
            auto* confirm = h.root()->findChild<TrashConfirm*>("confirm");
            QVERIFY(confirm);
            confirm->setItems(items, home);
            h.view().resize(420, 900);
            const QStringList found = shownInBothLooks(h, "trash-sheet");
            QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
        }
        QmlHarness h;
        QVERIFY(h.load(
            QStringLiteral("OutcomeStrip { width: 700; tone: 'warning'; text: 'Nothing was moved to the Trash' }")));
        QStringList lines;
        QStringList paths;
        // Text and path go into two lists that belong together by index, so each line has to add
        // to both.
        for (const auto& line : OutcomeStrip::failureLines(failures, home)) {
            lines << line.text;
            paths << line.path;
        }
        h.root()->setProperty("lines", lines);
        h.root()->setProperty("linePaths", paths);
        // The strip grows once the lines are laid out. Its final height is then given to the item
        // and the window, so that no line is cut off.
        QTRY_VERIFY(h.root()->implicitHeight() > 100);
        h.root()->setHeight(h.root()->implicitHeight());
        h.view().resize(700, int(h.root()->implicitHeight()));
        const QStringList found = shownInBothLooks(h, "outcome");
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
    }

    // The duplicate sets' cards and, opened, their copies.
    void duplicates() {
        TestSession t;
        const Remover home{t.home};
        std::vector<DuplicateGroup> groups;
        const auto kept = makeHostileFiles(t.home);
        std::filesystem::create_directories(t.home + "/Downloads");
        const auto copies = makeHostileFiles(t.home + "/Downloads");
        const Date made = Date::fromUnix(1'700'000'000);
        // Both folders were filled by the same function, so `kept[i]` and `copies[i]` have the
        // same name and form one group. The 64 repeated letters, `a` for the first group and `b`
        // for the second, give each group its own key.
        for (std::size_t i = 0; i < kept.size(); ++i) {
            DuplicateGroup group{std::string(64, char('a' + i)), {}, kept[i]};
            for (const auto& path : {kept[i], copies[i]})
                group.files.push_back({path, 3 * MB, 3 * MB, made, made, 0, made});
            groups.push_back(std::move(group));
        }
        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("DuplicatesScreen { width: 900; height: 1600 }")),
                 qPrintable(h.warnings().join('\n')));
        h.view().resize(900, 1600);
        auto* vm = h.root()->property("model").value<DuplicatesScreenModel*>();
        QVERIFY(vm);
        // Replaces the real search with a ready answer, whatever the arguments. It captures
        // `groups` by reference, which holds because `groups` is declared before the harness and
        // outlives it. It must be in place before search().
        vm->model()->setFinder([&](const std::string&, const std::vector<std::string>&, std::int64_t,
                                   const Duplicates::ProgressCallback&,
                                   const Duplicates::CancelCheck&) { return groups; });
        h.root()->setProperty("session", QVariant::fromValue<QObject*>(t.session.get()));
        vm->search();
        QTRY_COMPARE(vm->sets()->rowCount(), int(groups.size()));
        // Toggling would close cards that are already open, so this runs only when some may be
        // shut. The key's role number is looked up by name, since the view model exposes it only
        // through roleNames().
        if (!vm->allOpen())
            for (int i = 0; i < vm->sets()->rowCount(); ++i)
                vm->toggleExpanded(
                    vm->sets()->data(vm->sets()->index(i, 0), vm->sets()->roleNames().key("key")).toString());
        const QStringList found = shownInBothLooks(h, "duplicates");
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
    }

    // The Apps list and an app's detail, then its uninstall sheet with its data folder.
    void apps() {
        QTemporaryDir folder;
        const std::string root = folder.path().toStdString();
        const Remover remover{root};
        const auto inventory = hostileApps(root);
        // The inventory is built first and copied into the callback, so the session can ask for it
        // at any time without depending on this function's locals.
        TestSession t([&](QuillmoorSession::Deps& d) {
            d.inventory = [inventory](const QuillmoorSession::InventoryRequest&) { return std::optional(inventory); };
        });
        t.scan({});
        // The inventory reaches the session after the scan call returns, so the screen is loaded
        // only once all the apps are known.
        QTRY_COMPARE(t.session->appInventory().size(), inventory.size());
        QmlHarness h;
        // Answers that no app is running, so the result does not depend on the machine the test
        // runs on. It is set before the screen loads and can ask.
        h.context().store<RunningApps>()->setCheck([](const std::string&, const std::string&) { return false; });
        QVERIFY2(h.load(QStringLiteral("AppsScreen { width: 980; height: 1000 }")),
                 qPrintable(h.warnings().join('\n')));
        h.view().resize(980, 1000);
        auto* model = h.root()->property("model").value<AppsPageModel*>();
        QVERIFY(model);
        h.root()->setProperty("session", QVariant::fromValue<QObject*>(t.session.get()));
        model->applyPendingRefresh();
        QTRY_COMPARE(model->rows()->rowCount(), int(inventory.size()));
        QStringList found = shownInBothLooks(h, "apps");
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
        // The sheet names the app and its data folder (a path it shortens in the middle).
        model->select(QString::fromStdString(inventory[1].id()));
        model->requestUninstall();
        QTRY_VERIFY(model->sheetOpen());
        const std::string name = hostileNames()[1];
        // The sheet is about one app, so only its name is expected, though the search for raw
        // markup and control characters still covers the whole screen.
        found = faultsOnceShown(h.root(), {name});
        h.shoot("hostile", "apps-sheet");
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
    }

    // The files of one kind on the Storage screen.
    void storageFiles() {
        TestSession t;
        const Unlinker files{hostileHome(t)};
        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("KindFilesPage { width: 900; height: 900; group: 'video' }")),
                 qPrintable(h.warnings().join('\n')));
        h.root()->setProperty("session", QVariant::fromValue<QObject*>(t.session.get()));
        // Waits for the first row. The page lists one kind, and hostileHome() marks all its files
        // as video to match the group.
        QVERIFY(h.item("file_0"));
        const QStringList found = shownInBothLooks(h, "storage-files");
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
    }

    // The Storage categories with Documents open: each kind's "biggest:" file, the hidden folders'
    // names and the rest's biggest file, every one a sentence around a name.
    void storageCategories() {
        TestSession t(true);
        const auto names = hostileNames();
        const std::string& home = t.home;
        const auto big = [&](std::size_t i, FileKind kind) {
            return BigFile{home + "/Stuff/" + names[i], std::int64_t(900 - i) * MB, {}, kind};
        };
        const FileKind kinds[] = {FileKind::video, FileKind::image, FileKind::archive, FileKind::installer,
                                  FileKind::document};
        // Goes with `kinds` by position: the video kind gets name 5, the image kind name 0, and so
        // on to the document kind with name 3.
        const std::size_t named[] = {5, 0, 1, 2, 3};  // the override first, as its own kind's biggest
        // Kind totals fall from 5000 MB for video to 1000 MB for documents, so their order on
        // screen is fixed.
        for (std::size_t k = 0; k < std::size(kinds); ++k)
            t.extras.kinds[kinds[k]] = {4, std::int64_t(5 - k) * 1000 * MB, big(named[k], kinds[k])};
        std::vector<std::string> shown;
        for (const std::size_t i : named) shown.push_back(names[i]);
        t.extras.tree = {home, 10'000 * MB, {}};
        // The names not used as a kind's biggest file become hidden folders: 4, then 6 onwards.
        // Name 5 is skipped because the video kind has it, so each name has one place on the
        // screen and must be shown there.
        for (std::size_t i = 4; i < names.size(); ++i) {
            if (i == 5) continue;
            t.extras.tree.children.push_back({home + "/." + names[i], std::int64_t(3000 - i) * MB, {}});
            shown.push_back(names[i]);
        }
        StorageSnapshot snapshot;
        // The figures agree with each other: 500'000 MB in total less 300'000 used leaves the
        // 200'000 given as free.
        snapshot.total = 500'000 * MB;
        snapshot.used = 300'000 * MB;
        snapshot.categories = {{CategoryID::documents, 40'000 * MB}, {CategoryID::free, 200'000 * MB}};
        t.storage.set(snapshot);
        t.scan({});
        QTRY_VERIFY(t.session->storage().has_value());
        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("StorageScreen { width: 900; height: 900 }")),
                 qPrintable(h.warnings().join('\n')));
        h.root()->setProperty("session", QVariant::fromValue<QObject*>(t.session.get()));
        // Waits until the row has been laid out, since a click on an item without width would not
        // land. The wait after the click does the same for the rows that open.
        QTRY_VERIFY(h.item("category_documents")->width() > 0);
        QVERIFY(h.click("category_documents"));
        QTRY_VERIFY(h.item("breakdown")->isVisible() && h.item("group_video")->height() > 0);
        const QStringList found = shownInBothLooks(h, "storage-categories", shown);
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
    }

    // The overview's biggest files and biggest apps.
    void overview() {
        QTemporaryDir folder;
        const Remover remover{folder.path().toStdString()};
        const auto inventory = hostileApps(folder.path().toStdString());
        TestSession t([&](QuillmoorSession::Deps& d) {
            d.inventory = [inventory](const QuillmoorSession::InventoryRequest&) { return std::optional(inventory); };
        });
        const Unlinker files{hostileHome(t)};
        QTRY_COMPARE(t.session->appInventory().size(), inventory.size());
        // Declared before the harness, so the navigation object handed to the screen is still
        // alive while the screen is torn down.
        ShellModel shell;
        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("OverviewView { width: 860; height: 980 }")),
                 qPrintable(h.warnings().join('\n')));
        h.root()->setProperty("navigation", QVariant::fromValue<QObject*>(shell.navigation()));
        h.root()->setProperty("session", QVariant::fromValue<QObject*>(t.session.get()));
        auto* model = h.root()->property("model").value<OverviewModel*>();
        QVERIFY(model);
        // The clock is fixed 100'000 seconds, a little under 28 hours, after the date given to the
        // apps and files. Any age shown is therefore the same in every run.
        model->setClock([] { return Date::fromUnix(1'700'100'000); });
        model->flush();
        // Both lists are ordered by size and show their largest entries, so the first three names
        // are expected.
        const QStringList found = shownInBothLooks(h, "overview", firstNames(3));
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
    }
    // Leftovers of removed apps whose recorded names are the hostile ones.
    void leftovers() {
        // The std::function is spelled out because a lambda without captures also converts to a
        // function pointer and from there to bool, and TestSession can be built from `true` as
        // well. The other tests capture by reference, which rules that conversion out.
        TestSession t(std::function<void(QuillmoorSession::Deps&)>([](QuillmoorSession::Deps& d) {
            d.inventory = [](const QuillmoorSession::InventoryRequest&) {
                return std::optional(std::vector<AppInfo>{});
            };
        }));
        // The rule's id must match the one in the hits below, or the scan's results would belong
        // to no rule in the book.
        t.book->rules.push_back(rule("appLeftovers", ".var/app/*", CleanAction::trash, Safety::review));
        std::vector<Hit> hits;
        for (std::size_t i = 0; i < hostileNames().size(); ++i) {
            const std::string id = "org.example.App" + std::to_string(i);
            // The folder on disk carries only the id, such as `.var/app/org.example.App0`. The
            // hostile name is known from this record alone, so it has to be made before the page
            // looks it up.
            t.session->recordTrashed(id, hostileNames()[i]);
            hits.push_back(t.hit("appLeftovers", ".var/app/" + id, std::int64_t(1400 - 100 * i) * MB));
        }
        t.scan(hits);
        // An empty inventory is still an answer: no app is installed, so the folders can count as
        // leftovers. Until it has arrived and the check has ended, the page could not tell.
        QTRY_VERIFY(t.session->inventoryIsCurrent() && !t.session->checkingApps());
        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("LeftoversPage { width: 720; height: 1200 }")),
                 qPrintable(h.warnings().join('\n')));
        h.view().resize(720, 1200);
        h.root()->setProperty("session", QVariant::fromValue<QObject*>(t.session.get()));
        auto* vm = h.root()->property("model").value<LeftoversModel*>();
        QVERIFY(vm);
        QTRY_COMPARE(vm->state(), QString("list"));
        const QStringList found = shownInBothLooks(h, "leftovers");
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
    }
};

QTEST_MAIN(HostileNamesTest)
#include "hostile_names_test.moc"
