// SPDX-License-Identifier: GPL-3.0-or-later
// The Apps screen over a real session on a fixture home with a ".app" bundle, a Flatpak app and
// an old app: its lists, keys and focus requests; uninstalling with the sheet and putting back;
// the uninstalls that move nothing; clearing caches; the running check off the GUI thread; and
// the screen with its sheet, light and dark.
#include <sys/stat.h>

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "app/components/controls/icons.h"
#include "app/components/text/formatters.h"
#include "app/views/apps/app_icon_provider.h"
#include "app/views/apps/app_icon_source.h"
#include "app/views/apps/apps_page_model.h"
#include "core/clean/safety_gate.h"
#include "model_context.h"
#include "platform/tree_size.h"
#include "popup_heard.h"
#include "qml_harness.h"
#include "row_menu_keys.h"
#include "settled.h"
#include "support/path_text.h"
#include "tab_chain.h"
#include "test_session.h"
#include "test_support/listening_socket.h"
#include "test_support/scoped_variable.h"

using namespace quillmoor;
using namespace quillmoor::testing;

namespace {

const Date now = Date::fromUnix(1'750'000'000);

std::string write(const std::string& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
    QFile file(QString::fromStdString(path));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

QByteArray info(const std::string& id, const std::string& name) {
    return QByteArray::fromStdString(R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
                                     "<key>CFBundleIdentifier</key><string>" +
                                     id + "</string><key>CFBundleName</key><string>" + name +
                                     "</string><key>CFBundleExecutable</key><string>" + name +
                                     "</string></dict></plist>");
}

bool exists(const std::string& path) {
    return QFileInfo::exists(QString::fromStdString(path));
}

// The open uninstall sheet's rows, one line each: "<name> | <notes> | ticked" or "... | not ticked",
// with "| <why> " before the tick for a row held back.
QStringList sheetRows(AppsPageModel& m) {
    QStringList out;
    for (const auto& row : m.sheet()->rows()->rows()) {
        const QString held = row.values[8].toString();
        out << row.values[0].toString() + " | " + row.values[1].toString() + " | " +
                   (held.isEmpty() ? QString() : held + " | ") + (row.values[6].toBool() ? "ticked" : "not ticked");
    }
    return out;
}

// A home with "Notes.app" (with its data and caches), the Flatpak "Tool" (with a cache) and
// "Old.app", unused for 200 days. `running` answers the session's running check; `refuse` makes
// the move of Notes' bundle fail for permission.
struct AppsHome {
    explicit AppsHome(bool refuse = false)
        : t([this, refuse](QuillmoorSession::Deps& d) {
              d.tagContext.isAppRunning = [running = running](const std::string&) { return running->load(); };
              d.isInstallRunning = [from = runningFrom](const std::string& path) { return from->get() == path; };
              // As an inventory does: the apps whose bundle is there. While `holdInventory` is set
              // the pass waits (at most 5 s) after listing them, with `inventoryHeld` set.
              d.inventory = [apps = inventory, hold = holdInventory,
                             held = inventoryHeld](const QuillmoorSession::InventoryRequest&) {
                  std::vector<AppInfo> found;
                  for (const auto& app : *apps)
                      if (exists(app.bundle.path)) found.push_back(app);
                  held->store(true);
                  for (int i = 0; hold->load() && i < 1000; ++i)
                      std::this_thread::sleep_for(std::chrono::milliseconds(5));
                  held->store(false);
                  return std::optional(found);
              };
              if (refuse) refuseBundleMoves(d);
          }) {
        const std::string home = t.home;
        notes = home + "/Applications/Notes.app";
        write(notes + "/Contents/Info.plist", info("tld.maker.Notes", "Notes"));
        write(notes + "/Contents/MacOS/Notes", QByteArray(4096, 'n'));
        support = home + "/Library/Application Support/tld.maker.Notes";
        write(support + "/notes.db", QByteArray(2000, 'd'));
        caches = home + "/Library/Caches/tld.maker.Notes";
        write(caches + "/blob", QByteArray(3000, 'c'));
        tool = home + "/.local/share/flatpak/app/org.example.Tool";
        write(tool + "/current/active/metadata", "[Application]\nname=org.example.Tool\n");
        toolCache = home + "/.var/app/org.example.Tool/cache";
        write(toolCache + "/blob", QByteArray(1000, 't'));
        old = home + "/Applications/Old.app";
        write(old + "/Contents/Info.plist", info("tld.maker.Old", "Old"));
        write(old + "/Contents/MacOS/Old", "#!/bin/sh\n");

        AppInfo n;
        n.bundle = AppBundle{notes, "tld.maker.Notes", "Notes", 8192};
        n.version = "2.1";
        n.lastOpened = now.adding(-3600);
        n.data = {
            DataLocation{DataLocationKind::applicationSupport, support, 4096},
            DataLocation{DataLocationKind::caches, caches, 4096},
            DataLocation{DataLocationKind::containers, home + "/Library/Containers/tld.maker.Notes", std::nullopt}};
        AppInfo f;
        f.bundle = AppBundle{tool, "org.example.Tool", "Tool", 40960};
        f.data = {DataLocation{DataLocationKind::caches, toolCache, 4096}};
        AppInfo o;
        o.bundle = AppBundle{old, "tld.maker.Old", "Old", 4096};
        o.lastOpened = now.adding(-200 * 86'400.0);
        *inventory = {n, f, o};
        t.book->rules.push_back(rule("appCaches", "Library/Caches/*", CleanAction::deleteRegenerable));
        t.scan({});
    }

    static void refuseBundleMoves(QuillmoorSession::Deps& d) {
        const std::string home = d.home;
        const platform::Trash trash(home + "/.local/share/Trash");
        GateEnvironment env;
        env.appRoots = std::vector<std::string>{home + "/Applications"};
        env.isReadOnly = [](const std::string&) { return false; };
        env.trash = trash;
        CleanerActions actions;
        actions.moveToTrash = [trash](const GateTarget& target, const platform::Trash::BeforeMove& hook) {
            if (target.path.ends_with(".app"))
                return platform::Trash::Moved({}, platform::FileError::posix(EACCES, "move", target.path));
            return trash.moveToTrash(target.path, {}, hook);
        };
        d.cleaner = std::make_shared<const Cleaner>(
            SafetyGate(home, home, env), d.ledger, [] { return std::int64_t{1'000'000'000}; }, trash, actions);
    }

    // The view model, with its own stores (`answering`, where given, for the one that answers "no
    // app runs"), a fixed clock and a counted sound.
    std::unique_ptr<AppsPageModel> model(RunningApps* answering = nullptr) {
        auto m = std::make_unique<AppsPageModel>();
        m->setServices(&moved, answering ? answering : &runningApps, nullptr);
        m->setClock([] { return now; });
        m->setSystemName("Debian");
        m->setTrashSound(&sound);
        m->setSession(t.session.get());
        return m;
    }

    std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>>(false);
    // A program or folder a process runs from, as /proc tells it.
    std::shared_ptr<Locked<std::string>> runningFrom = std::make_shared<Locked<std::string>>();
    std::shared_ptr<std::vector<AppInfo>> inventory = std::make_shared<std::vector<AppInfo>>();
    std::shared_ptr<std::atomic<bool>> holdInventory = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> inventoryHeld = std::make_shared<std::atomic<bool>>(false);
    TestSession t;
    RecentlyMoved moved;
    RunningApps runningApps{[](const std::string&, const std::string&) { return false; }};
    TrashSoundPlayer sound{[] {}};
    std::string notes, support, caches, tool, toolCache, old;
};

// Inkpot's AppImage in "~/Applications" with its launcher entry, settings, app data and cache,
// added to the home's inventory (listed at its next scan).
struct InkpotHome {
    explicit InkpotHome(AppsHome& f)
        : configHome("XDG_CONFIG_HOME", f.t.home + "/.config"), dataHome("XDG_DATA_HOME", f.t.home + "/.local/share") {
        const std::string home = f.t.home;
        paths = {write(home + "/Applications/Inkpot.AppImage", QByteArray(8192, 'i')),
                 write(home + "/.local/share/applications/inkpot.desktop",
                       "[Desktop Entry]\nType=Application\nName=Inkpot\n"),
                 home + "/.config/Inkpot", home + "/.local/share/Inkpot", home + "/.cache/inkpot"};
        const auto& [image, entry, settings, appData, cache] = paths;
        for (const auto& folder : {settings, appData, cache}) write(folder + "/file", QByteArray(4096, 'd'));
        AppInfo inkpot;
        inkpot.bundle = AppBundle{image, "inkpot", "Inkpot", 8192};
        inkpot.bundle.desktop = DesktopFacts{AppSource::appImage, entry, image, {}, "", "", {}, false};
        inkpot.bundle.desktop->entryBytes = 4096;
        inkpot.data = {DataLocation{DataLocationKind::preferences, settings, 4096},
                       DataLocation{DataLocationKind::applicationSupport, appData, 4096},
                       DataLocation{DataLocationKind::caches, cache, 4096}};
        f.inventory->push_back(inkpot);
    }

    const test::ScopedVariable configHome;
    const test::ScopedVariable dataHome;
    struct Paths {
        std::string image, entry, settings, appData, cache;
    } paths;
};

// An AppImage `file` of `bytes` in the home /home/u's ~/Applications, named `name`, listed by the
// launcher entry `entry` in ~/.local/share/applications.
AppInfo userAppImage(const std::string& file, const std::string& name, const std::string& entry, std::int64_t bytes) {
    AppInfo app;
    app.bundle = AppBundle{"/home/u/Applications/" + file, std::nullopt, name, bytes};
    app.bundle.desktop = DesktopFacts{
        AppSource::appImage, "/home/u/.local/share/applications/" + entry, app.bundle.path, {}, "", "", {}, false};
    return app;
}

// An AppImage whose file name is longer than the uninstall sheet is wide, with 2.5 GB of data.
AppInfo longNamedAppImage() {
    const std::string name = "Northwind-Cartography-Studio-Community-Edition-2024.3.1-x86_64.AppImage";
    AppInfo app = userAppImage(name, name, "northwind.desktop", 182'400'000);
    app.bundle.desktop->entryBytes = 4096;
    app.data = {DataLocation{DataLocationKind::applicationSupport,
                             "/home/u/.local/share/Northwind-Cartography-Studio-Community-Edition/maps-and-tiles",
                             2'500'000'000}};
    return app;
}

QStringList names(AppsPageModel& m) {
    QStringList out;
    for (const auto& row : m.rows()->rows()) out << row.values[0].toString();
    return out;
}

// The screen at 980 × 620 on `t`'s session (no app running, the Trash silent, the clock at `now`,
// named `systemName` where given), its first inventory shown; `model` stays null when the screen
// did not load.
void openScreen(QmlHarness& h, TestSession& t, AppsPageModel*& model, const QString& systemName = {}) {
    h.context().store<RunningApps>()->setCheck([](const std::string&, const std::string&) { return false; });
    h.context().trashSound()->setPlayer([] {});
    QVERIFY2(h.load(QStringLiteral("AppsScreen { width: 980; height: 620 }")), qPrintable(h.warnings().join('\n')));
    model = h.root()->property("model").value<AppsPageModel*>();
    QVERIFY(model);
    model->setClock([] { return now; });
    if (!systemName.isEmpty()) model->setSystemName(systemName);
    h.root()->setProperty("session", QVariant::fromValue<QObject*>(t.session.get()));
    model->applyPendingRefresh();
}

}  // namespace

class AppsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        qputenv("TZ", "UTC");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // By keyboard: the Menu key and Shift+F10 open the chosen app's menu at its row.
    void theCursorRowsMenuOpensByKeys() {
        AppsHome f;
        QmlHarness h;
        AppsPageModel* model = nullptr;
        openScreen(h, f.t, model);
        QVERIFY(model);
        QTRY_VERIFY(model->rows()->count() == 3);
        model->select(QString::fromStdString(f.notes));
        const auto row = [&]() -> QQuickItem* {
            for (int i = 0; i < 3; ++i)
                for (QQuickItem* item :
                     QmlHarness::findAllNow(h.root(), qPrintable(QStringLiteral("appRow-%1").arg(i))))
                    if (item->property("key").toString() == QString::fromStdString(f.notes)) return item;
            return nullptr;
        };
        testing::checkRowMenuByKeys(h, h.item("appsList"), row, {"Reveal in Files"});
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    void listTabsSearchKeysAndFocusRequests() {
        AppsHome f;
        auto m = f.model();
        QCOMPARE(names(*m), (QStringList{"Tool", "Notes", "Old"}));
        QCOMPARE(m->allTitle(), QStringLiteral("All \u00B7 3"));
        QCOMPARE(m->unusedTitle(), QStringLiteral("Not used 90+ days \u00B7 1"));
        QVERIFY(!m->placeholder());
        QCOMPARE(m->selectedKey().toStdString(), f.tool);  // nothing chosen: the first

        // A chosen app hidden by the search falls back to the first match, and comes back after.
        m->select(QString::fromStdString(f.old));
        m->setQuery("NOT");
        QCOMPARE(names(*m), QStringList{"Notes"});
        QCOMPARE(m->selectedKey().toStdString(), f.notes);
        QCOMPARE(m->allTitle(), QStringLiteral("All \u00B7 3"));  // counts ignore the search
        m->setQuery("");
        QCOMPARE(m->selectedKey().toStdString(), f.old);

        // Down on the last row stays there and is handled; an empty list passes the keys on.
        QVERIFY(m->step(true));
        QCOMPARE(m->selectedKey().toStdString(), f.old);
        QVERIFY(m->step(false));
        QCOMPARE(m->selectedKey().toStdString(), f.notes);
        m->setQuery("zzz");
        QVERIFY(!m->step(true) && !m->step(false));
        QCOMPARE(m->emptyTitle(), QStringLiteral("No Results for \u201Czzz\u201D"));
        QVERIFY(!m->hasDetail());

        m->setQuery("");
        m->setTab(int(AppsRules::Tab::unused));
        QCOMPARE(names(*m), QStringList{"Old"});

        // A request for leftovers switches the tab and empties the search.
        m->setQuery("Tool");
        QSignalSpy edited(m.get(), &AppsPageModel::queryChanged);
        m->setLeftoverFocus("org.gone.App");
        QCOMPARE(m->tab(), int(AppsRules::Tab::leftovers));
        QCOMPARE(m->query(), QString());
        QCOMPARE(edited.count(), 1);
    }

    // The page reads the session's inventory snapshot: it holds it, it never copies it.
    void thePageSharesTheInventorySnapshot() {
        AppsHome f;
        const auto snapshot = f.t.session->appInventorySnapshot();
        QVERIFY(!snapshot->empty());
        const long alone = snapshot.use_count();
        auto m = f.model();
        QCOMPARE(snapshot.use_count(), alone + 1);
        QCOMPARE(names(*m), (QStringList{"Tool", "Notes", "Old"}));
        m.reset();
        QCOMPARE(snapshot.use_count(), alone);
    }

    // "Sizing your apps…" only while the inventory is built: one that fails ends in the empty state.
    void aFailedInventoryEndsInTheEmptyState() {
        TestSession t(std::function<void(QuillmoorSession::Deps&)>([](QuillmoorSession::Deps& d) {
            d.inventory = [](const QuillmoorSession::InventoryRequest&) {
                return std::optional<std::vector<AppInfo>>();
            };
        }));
        ModelContext context;
        AppsPageModel m;
        context.attach(m);
        m.setSession(t.session.get());
        t.scan({});
        m.applyPendingRefresh();
        QVERIFY(!t.session->checkingApps());
        QVERIFY(!m.placeholder());
        QCOMPARE(m.emptyTitle(), QStringLiteral("No apps found"));
    }

    // "Not used 90+ days" with nothing in it: every app was opened lately only when every app's
    // last opening is known; apps whose last opening is unknown are counted, never taken as recent.
    void theUnusedTabSaysWhenLastUseIsUnknown_data() {
        QTest::addColumn<QList<int>>("daysAgo");  // -1: never recorded
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        const QString recent = QStringLiteral("Every app was opened in the last 90 days");
        const QString unknown = QStringLiteral("No app is known to be unused for 90 days");
        const QString tail = QStringLiteral("Apps you haven't opened in 3 months show up here.");
        QTest::newRow("all known, all recent") << QList<int>{1, 89} << recent << tail;
        QTest::newRow("one unknown") << QList<int>{1, -1} << unknown
                                     << "1 app has no record of when it was last opened. " + tail;
        QTest::newRow("all unknown") << QList<int>{-1, -1, -1, -1} << unknown
                                     << "4 apps have no record of when they were last opened. " + tail;
    }
    void theUnusedTabSaysWhenLastUseIsUnknown() {
        QFETCH(QList<int>, daysAgo);
        QFETCH(QString, title);
        QFETCH(QString, description);
        std::vector<AppInfo> apps;
        for (int i = 0; i < daysAgo.size(); ++i) {
            AppInfo a;
            const std::string name = "App" + std::to_string(i);
            a.bundle = AppBundle{"/usr/share/applications/" + name + ".desktop", std::nullopt, name, 1000 + i};
            if (daysAgo[i] >= 0) a.lastOpened = now.adding(-86'400.0 * daysAgo[i]);
            apps.push_back(a);
        }
        TestSession t(std::function<void(QuillmoorSession::Deps&)>([apps](QuillmoorSession::Deps& d) {
            d.inventory = [apps](const QuillmoorSession::InventoryRequest&) { return std::optional(apps); };
        }));
        RecentlyMoved moved;
        RunningApps running{[](const std::string&, const std::string&) { return false; }};
        AppsPageModel m;
        m.setServices(&moved, &running, nullptr);
        m.setClock([] { return now; });
        m.setSession(t.session.get());
        t.scan({});
        QTRY_COMPARE(m.rows()->rowCount(), int(daysAgo.size()));
        m.setTab(int(AppsRules::Tab::unused));
        QTRY_COMPARE(m.rows()->rowCount(), 0);
        QCOMPARE(m.emptyTitle(), title);
        QCOMPARE(m.emptyDescription(), description);
    }

    void uninstallWithTheSheetAndPutBack() {
        AppsHome f;
        auto m = f.model();
        m->select(QString::fromStdString(f.notes));
        QTRY_VERIFY(!m->running());  // buttons stay off until the first answer
        m->requestUninstall();
        QVERIFY(m->sheetOpen());
        auto* sheet = m->sheet();
        QCOMPARE(sheet->title(), QStringLiteral("Uninstall Notes?"));
        // Bundle, support and caches ticked; the unreadable container never toggles or counts.
        const QString container = QString::fromStdString(f.t.home + "/Library/Containers/tld.maker.Notes");
        sheet->toggle(container);
        QCOMPARE(sheet->subtitle(), QStringLiteral("These 3 items will move to the Trash. You can undo for 7 days."));
        QCOMPARE(sheet->moveText(), QStringLiteral("Move 16 KB to Trash"));
        QCOMPARE(sheet->rows()->rows()[3].values[1].toString(), QStringLiteral("Not readable"));
        sheet->toggle(QString::fromStdString(f.caches));
        QCOMPARE(sheet->moveText(), QStringLiteral("Move 12 KB to Trash"));

        // The sheet is told closed while it still says what it said, and emptied after: a screen
        // reader never hears it renamed or emptied as it goes.
        QStringList titlesAsItCloses;
        const auto watch = QObject::connect(m.get(), &AppsPageModel::confirmChanged, m.get(), [&] {
            if (!m->sheetOpen() && titlesAsItCloses.isEmpty()) titlesAsItCloses << sheet->title();
        });
        m->confirmUninstall();
        QObject::disconnect(watch);
        QCOMPARE(titlesAsItCloses, QStringList{QStringLiteral("Uninstall Notes?")});
        QCOMPARE(sheet->title(), QString());  // emptied after
        QVERIFY(!m->sheetOpen());
        QVERIFY(m->busy());
        QTRY_VERIFY(!m->busy());
        QCOMPARE(m->pick()->outcome()->text(), QStringLiteral("Moved Notes to the Trash \u00B7 12 KB"));
        QCOMPARE(m->pick()->outcome()->actionTitle(), QStringLiteral("Undo"));
        QVERIFY(!exists(f.notes) && !exists(f.support) && exists(f.caches));
        QCOMPARE(f.sound.played(), 1);
        m->applyPendingRefresh();
        QCOMPARE(names(*m), (QStringList{"Tool", "Old"}));  // hidden at once

        // A page built again while the batch can be put back: still hidden, with the Undo strip.
        auto again = f.model();
        QCOMPARE(names(*again), (QStringList{"Tool", "Old"}));
        QCOMPARE(again->pick()->outcome()->text(), QStringLiteral("Moved Notes to the Trash"));
        m.reset();

        again->stripAction();
        QTRY_VERIFY(!again->busy());
        QCOMPARE(again->pick()->outcome()->text(), QStringLiteral("Put Notes back where it was"));
        QVERIFY(exists(f.notes + "/Contents/MacOS/Notes") && exists(f.support + "/notes.db"));
        // Listed again once the inventory holds it (the rescan the undo starts brings it back).
        QTRY_COMPARE(names(*again), (QStringList{"Tool", "Notes", "Old"}));
        QCOMPARE(f.sound.played(), 1);  // no sound for an undo
        QVERIFY(settled(f.t));          // the rescan the undo asks for as it ends
    }

    // An AppImage in a folder of the home that links outside it: the uninstall's gate would refuse
    // it, so the sheet shows its row unticked and not tickable, with the gate's reason among its
    // notes, and Move counts only what the gate lets go; the move leaves the AppImage where it is.
    void theSheetHoldsBackAnAppImageTheGateWouldRefuse() {
        AppsHome f;
        const std::string outside = std::string(parentPath(f.t.home)) + "/elsewhere";
        write(outside + "/Draw.AppImage",
              "\x7f"
              "ELF image");
        QVERIFY(QFile::link(QString::fromStdString(outside), QString::fromStdString(f.t.home + "/Programs")));
        const std::string image = f.t.home + "/Programs/Draw.AppImage";
        const std::string entry =
            write(f.t.home + "/.local/share/applications/draw.desktop",
                  QByteArray::fromStdString("[Desktop Entry]\nType=Application\nName=Draw\nExec=" + image + "\n"));
        const std::string config = write(f.t.home + "/.config/draw/draw.ini", "a=1");
        AppInfo draw;
        draw.bundle = AppBundle{image, "draw", "Draw", 8192};
        draw.bundle.desktop = DesktopFacts{AppSource::appImage, entry, image, {}, "", "", {}, false};
        draw.bundle.desktop->entryBytes = 4096;
        draw.data = {DataLocation{DataLocationKind::applicationSupport, std::string(parentPath(config)), 4096}};
        f.inventory->push_back(draw);
        f.t.scan({});
        auto m = f.model();
        m->select(QString::fromStdString(image));
        QTRY_VERIFY(!m->running());
        m->requestUninstall();
        QVERIFY(m->sheetOpen());
        auto* sheet = m->sheet();
        const auto rows = [&] { return sheet->rows()->rows(); };
        QCOMPARE(rows().size(), 3);
        QCOMPARE(rows()[0].values[3].toString(), QString::fromStdString(image));
        QCOMPARE(rows()[0].values[8].toString(), QStringLiteral("Outside your home folder"));
        QCOMPARE(rows()[0].values[6].toBool(), false);  // selected
        QCOMPARE(rows()[0].values[7].toBool(), false);  // tickable
        QCOMPARE(rows()[1].values[6].toBool(), false);  // its launcher entry stays with it
        QCOMPARE(rows()[1].values[7].toBool(), true);
        QCOMPARE(rows()[2].values[6].toBool(), true);
        sheet->toggle(QString::fromStdString(image));
        QCOMPARE(rows()[0].values[6].toBool(), false);
        QCOMPARE(sheet->subtitle(), QStringLiteral("This item will move to the Trash. You can undo for 7 days."));
        QCOMPARE(sheet->moveText(), QStringLiteral("Move 4 KB to Trash"));

        m->confirmUninstall();
        QTRY_VERIFY(!m->busy());
        QVERIFY(exists(image) && exists(entry));
        QVERIFY(!exists(config));
    }

    // The button says what the sheet offers; a user's own app's sheet shows its launcher entry
    // with its size, as every other row, and an empty choice reads as none.
    void theButtonAndSheetSayWhatWillHappen() {
        AppsHome f;
        auto m = f.model();
        m->select(QString::fromStdString(f.notes));
        QCOMPARE(m->uninstallText(), QStringLiteral("Uninstall Notes\u2026"));
        m->select(QString::fromStdString(f.tool));
        QCOMPARE(m->uninstallText(), QStringLiteral("Move Tool's data to Trash\u2026"));

        AppInfo jot;
        jot.bundle = AppBundle{"/home/u/Apps/jot", "jot", "Jot", 8192};
        jot.bundle.desktop = DesktopFacts{AppSource::userLocal,
                                          "/home/u/.local/share/applications/jot.desktop",
                                          "/home/u/Apps/jot/jot",
                                          {},
                                          "",
                                          "",
                                          {},
                                          false};
        jot.bundle.desktop->entryBytes = 8192;
        jot.data = {DataLocation{DataLocationKind::caches, "/home/u/.cache/jot", 4096}};
        UninstallSheetModel sheet;
        sheet.setPlan(UninstallPlan(jot), "/home/u", now);
        const auto& rows = sheet.rows()->rows();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[1].values[0].toString(), QStringLiteral("Launcher entry"));
        QCOMPARE(rows[1].values[4].toString(), QStringLiteral("8 KB"));
        QCOMPARE(sheet.moveText(), QStringLiteral("Move 20 KB to Trash"));
        QCOMPARE(rows[2].values[4].toString(), QStringLiteral("4 KB"));
        // The entry goes with the app's row.
        for (const char* path : {"/home/u/Apps/jot", "/home/u/.cache/jot"}) sheet.toggle(QString::fromLatin1(path));
        QCOMPARE(sheet.subtitle(), QStringLiteral("None selected."));
        QVERIFY(!sheet.canMove());

        // An app removed elsewhere with no data: the sheet only says who removes it.
        AppInfo mail;
        mail.bundle = AppBundle{"/usr/share/applications/mail.desktop", "mail", "Mail", 4096};
        mail.bundle.desktop = DesktopFacts{
            AppSource::other, "/usr/share/applications/mail.desktop", "/usr/bin/browser", {}, "", "", {}, false};
        sheet.setPlan(UninstallPlan(mail), "/home/u", now);
        QCOMPARE(sheet.title(), QStringLiteral("How to remove Mail"));
        mail.data = {DataLocation{DataLocationKind::caches, "/home/u/.cache/mail", 4096}};
        sheet.setPlan(UninstallPlan(mail), "/home/u", now);
        QCOMPARE(sheet.title(), QStringLiteral("Move Mail's data to the Trash?"));
    }

    // What the sheets show, light and dark: an AppImage's launcher entry with its size, a
    // shortcut's heading as a sentence naming it, and a tarball's sentence once its folder is ticked.
    void theSheetsWordsFitWhatTheyShow() {
        AppInfo inkpot = userAppImage("Inkpot-2.1.AppImage", "Inkpot", "inkpot.desktop", 96'000'000);
        inkpot.bundle.desktop->entryBytes = 4096;
        inkpot.data = {DataLocation{DataLocationKind::caches, "/home/u/.cache/inkpot", 3'000'000}};
        AppInfo calendar;
        const std::string entry = "/home/u/.local/share/applications/calendar.desktop";
        calendar.bundle = AppBundle{entry, "calendar", "Calendar", 4096};
        calendar.bundle.desktop =
            DesktopFacts{AppSource::shortcut,
                         entry,
                         "/usr/bin/chromium",
                         {},
                         "",
                         "",
                         {},
                         false,
                         {{"/home/u/.local/share/icons/hicolor/128x128/apps/calendar.png", 8192}}};
        AppInfo firefox;
        firefox.bundle = AppBundle{"/home/u/firefox/firefox", "firefox", "Firefox", 250'000'000};
        firefox.bundle.desktop = DesktopFacts{AppSource::userLocal,
                                              "/home/u/.local/share/applications/firefox.desktop",
                                              firefox.bundle.path,
                                              {},
                                              "",
                                              "",
                                              {},
                                              false};
        firefox.bundle.desktop->installFolder = "/home/u/firefox";
        firefox.bundle.desktop->installOffered = true;
        firefox.bundle.desktop->entryBytes = 4096;
        struct Case {
            const char* picture;
            const AppInfo& app;
            const char* tick;  // ticked before the picture
            QString title, refusal;
            QStringList sizes;
        };
        const std::vector<Case> cases{
            {"sheet-appimage",
             inkpot,
             nullptr,
             QStringLiteral("Uninstall Inkpot?"),
             QString(),
             {QStringLiteral("96 MB"), QStringLiteral("4 KB"), QStringLiteral("3 MB")}},
            {"sheet-shortcut",
             calendar,
             nullptr,
             QStringLiteral("Remove the Calendar shortcut?"),
             QString(),
             {QStringLiteral("4 KB"), QStringLiteral("8 KB")}},
            {"sheet-install-ticked",
             firefox,
             "/home/u/firefox",
             QStringLiteral("Uninstall Firefox?"),
             QStringLiteral("Firefox is part of ~/\u2060firefox, which holds more than its program \u2014 all of it "
                            "will move to the Trash."),
             {QStringLiteral("250 MB"), QStringLiteral("4 KB")}},
        };
        for (const bool dark : {false, true}) {
            for (const auto& c : cases) {
                UninstallSheetModel sheet;
                sheet.setPlan(UninstallPlan(c.app), "/home/u", now);
                if (c.tick) sheet.toggle(QString::fromLatin1(c.tick));
                QmlHarness h({.dark = dark, .reduceMotion = false, .accent = std::nullopt});
                QVERIFY2(h.load(QStringLiteral("UninstallSheet {}")), qPrintable(h.warnings().join('\n')));
                h.root()->setProperty("sheet", QVariant::fromValue(&sheet));
                const QByteArray last = "uninstallRow-" + QByteArray::number(c.sizes.size() - 1);
                QVERIFY(h.item(last.constData()));
                h.view().grabWindow();  // a frame lays out the list; the sheet is then as tall as it asks
                h.view().resize(h.root()->width(), int(h.root()->implicitHeight()));
                h.root()->setHeight(h.root()->implicitHeight());
                QCOMPARE(h.item("uninstallTitle")->property("text").toString(), c.title);
                QCOMPARE(h.item("uninstallRefusal")->property("text").toString(), c.refusal);
                QStringList sizes;
                for (auto* size : QmlHarness::findAllNow(h.root(), "uninstallSize"))
                    sizes << size->property("text").toString();
                QCOMPARE(sizes, c.sizes);
                QQuickItem* row = h.item(last.constData());
                QVERIFY2(row->mapToScene(QPointF(0, row->height())).y() <= h.view().height(), c.picture);
                h.shoot("apps", c.picture);
                QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
            }
        }
    }

    // A sheet row with a long name, light and dark: the name and its path give way in the middle
    // with "…", and the row's size shows whole beside them, inside the sheet.
    void aLongNameInTheSheetKeepsItsSize() {
        UninstallSheetModel sheet;
        sheet.setPlan(UninstallPlan(longNamedAppImage()), "/home/u", now);
        for (const bool dark : {false, true}) {
            QmlHarness h({.dark = dark, .reduceMotion = false, .accent = std::nullopt});
            QVERIFY2(h.load(QStringLiteral("UninstallSheet {}")), qPrintable(h.warnings().join('\n')));
            h.root()->setProperty("sheet", QVariant::fromValue(&sheet));
            QVERIFY(h.item("uninstallRow-2"));
            h.view().resize(h.root()->width(), int(h.root()->implicitHeight()));
            h.root()->setHeight(h.root()->implicitHeight());
            h.view().grabWindow();  // a frame lays out the list, shown once the sheet came
            const auto sceneRect = [](QQuickItem* item) {
                return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            };
            const QStringList sizes{QStringLiteral("182.4 MB"), QStringLiteral("4 KB"), QStringLiteral("2.5 GB")};
            for (int i = 0; i < 3; ++i) {
                auto* row = h.item(qPrintable(QStringLiteral("uninstallRow-%1").arg(i)));
                QVERIFY(row);
                const QRectF line = sceneRect(row);
                auto* size = h.items(row, "uninstallSize").value(0);
                auto* named = h.items(row, "uninstallName").value(0);
                auto* path = h.items(row, "uninstallPath").value(0);
                QVERIFY(size && named && path);
                QCOMPARE(size->property("text").toString(), sizes[i]);
                QVERIFY2(size->width() >= size->implicitWidth(), qPrintable(sizes[i]));
                QVERIFY2(sceneRect(size).right() <= line.right() + 0.5, qPrintable(sizes[i]));
                for (auto* text : {named, path}) {
                    QVERIFY2(sceneRect(text).right() <= sceneRect(size).left(), qPrintable(text->objectName()));
                    QVERIFY2(sceneRect(text).left() >= line.left(), qPrintable(text->objectName()));
                }
            }
            auto* first = h.item("uninstallRow-0");
            for (const char* long_ : {"uninstallName", "uninstallPath"}) {
                auto* text = h.items(first, long_).value(0);
                QVERIFY2(text->property("truncated").toBool(), long_);
                QVERIFY2(text->property("elide").toInt() == Qt::ElideMiddle, long_);
            }
            h.shoot("apps", "sheet-long-name");
            QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
        }
    }

    // A row's path can be selected and copied whole, as a user checking it in a terminal first
    // expects, even where the sheet shows it cut in the middle.
    void aSheetPathCanBeSelectedAndCopied() {
        UninstallSheetModel sheet;
        sheet.setPlan(UninstallPlan(longNamedAppImage()), "/home/u", now);
        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("UninstallSheet {}")), qPrintable(h.warnings().join('\n')));
        h.root()->setProperty("sheet", QVariant::fromValue(&sheet));
        QVERIFY(h.item("uninstallRow-2"));
        h.view().resize(h.root()->width(), int(h.root()->implicitHeight()));
        h.view().grabWindow();
        auto* path = h.items(h.item("uninstallRow-2"), "uninstallPath").value(0);
        QVERIFY(path);
        QVERIFY(path->property("truncated").toBool());
        QVERIFY(path->property("selectByMouse").toBool());
        QVERIFY(path->property("readOnly").toBool());
        path->forceActiveFocus();
        QVERIFY(QMetaObject::invokeMethod(path, "selectAll"));
        QCOMPARE(path->property("selectedText").toString(),
                 QStringLiteral("~/.local/share/Northwind-Cartography-Studio-Community-Edition/maps-and-tiles"));
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // Short names are never cut, whatever the rows beside them: an AppImage with its entry, its
    // icon, a cache, and settings with a note.
    void shortNamesInTheSheetShowWhole() {
        AppInfo app = userAppImage("Inkpot-1.0-x86_64.AppImage", "Inkpot", "inkpot.desktop", 3'000'000);
        app.bundle.desktop->icons = {{"/home/u/.local/share/icons/hicolor/256x256/apps/inkpot.png", 8192}};
        app.data = {DataLocation{DataLocationKind::caches, "/home/u/.cache/Inkpot", 205'000},
                    DataLocation{DataLocationKind::preferences, "/home/u/.config/Inkpot", 8192}};
        UninstallSheetModel sheet;
        sheet.setPlan(UninstallPlan(app), "/home/u", now);
        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("UninstallSheet { width: 430 }")), qPrintable(h.warnings().join('\n')));
        h.root()->setProperty("sheet", QVariant::fromValue(&sheet));
        QVERIFY(h.item("uninstallRow-4"));
        h.view().resize(h.root()->width(), int(h.root()->implicitHeight()));
        h.view().grabWindow();
        QStringList names;
        for (auto* name : h.items(h.root(), "uninstallName")) {
            names << name->property("text").toString();
            QVERIFY2(!name->property("truncated").toBool(), qPrintable(names.last()));
            QVERIFY2(name->width() + 0.5 >= name->implicitWidth(), qPrintable(names.last()));
        }
        QCOMPARE(names, (QStringList{"Inkpot-1.0-x86_64.AppImage", "Launcher entry", "Icon", "Cache", "Settings"}));
        h.shoot("apps", "sheet-short-names");
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // Cancel keeps its place as the ticks change the Move button's figure: a click aimed at
    // Cancel never lands on Move.
    void theSheetsCancelStaysPutAsTicksChange() {
        UninstallSheetModel sheet;
        sheet.setPlan(UninstallPlan(longNamedAppImage()), "/home/u", now);
        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("UninstallSheet {}")), qPrintable(h.warnings().join('\n')));
        h.root()->setProperty("sheet", QVariant::fromValue(&sheet));
        QVERIFY(h.item("uninstallRow-2"));
        const QRectF cancel = h.placeOf("uninstallCancel");
        const QRectF move = h.placeOf("uninstallMove");
        QVERIFY(!cancel.isEmpty());
        const struct {
            const char* toggle;
            QString moveText;
        } steps[] = {
            {"/home/u/.local/share/Northwind-Cartography-Studio-Community-Edition/maps-and-tiles",
             QStringLiteral("Move 182.4 MB to Trash")},
            {"/home/u/.local/share/Northwind-Cartography-Studio-Community-Edition/maps-and-tiles",
             QStringLiteral("Move 2.68 GB to Trash")},
            {"/home/u/Applications/Northwind-Cartography-Studio-Community-Edition-2024.3.1-x86_64.AppImage",
             QStringLiteral("Move 2.5 GB to Trash")},
        };
        QCOMPARE(sheet.moveText(), QStringLiteral("Move 2.68 GB to Trash"));
        for (const auto& step : steps) {
            sheet.toggle(QString::fromLatin1(step.toggle));
            QCOMPARE(sheet.moveText(), step.moveText);
            QCOMPARE(h.item("uninstallMove")->property("text").toString(), step.moveText);
            QCOMPARE(h.placeOf("uninstallCancel"), cancel);
            QCOMPARE(h.placeOf("uninstallMove"), move);
        }
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // A shortcut's sheet removes the shortcut and its icon; a program inside a larger install
    // ticks nothing of it and names the folder (and the tool that manages it).
    void sheetsOfShortcutsAndInstallsItCannotTakeWhole() {
        const std::string entry = "/home/u/.local/share/applications/app.desktop";
        struct Case {
            const char* what;
            AppSource source;
            std::string folder;
            std::string manager;
            bool offered;
            QString title, subtitle, refusal, move;
            QStringList sizes;
            QList<bool> ticks;
        };
        const std::vector<Case> cases{
            {"shortcut",
             AppSource::shortcut,
             "",
             "",
             false,
             QStringLiteral("Remove the App shortcut?"),
             QStringLiteral("Only the shortcut is removed; chromium stays installed. These 2 items will move to the "
                            "Trash. You can undo for 7 days."),
             QString(),
             QStringLiteral("Move 12 KB to Trash"),
             {QStringLiteral("4 KB"), QStringLiteral("8 KB")},
             {true, true}},
            {"first-level install",
             AppSource::userLocal,
             "/home/u/firefox",
             "",
             true,
             QStringLiteral("Uninstall App?"),
             QStringLiteral("None selected."),
             QStringLiteral("App is part of ~/\u2060firefox, which holds more than its program \u2014 tick it to "
                            "move the whole folder."),
             QStringLiteral("Move 0 bytes to Trash"),
             {QStringLiteral("250 MB"), QStringLiteral("4 KB")},
             {false, false}},
            {"Toolbox IDE",
             AppSource::userLocal,
             "/home/u/.local/share/JetBrains/Toolbox/apps/IDEA",
             "JetBrains Toolbox",
             false,
             QStringLiteral("How to remove App"),
             QString(),
             // Written as the rows write paths, and never broken after a "/".
             QStringLiteral("Remove App with JetBrains Toolbox, which manages "
                            "~/\u2060.local/\u2060share/\u2060JetBrains/\u2060Toolbox/\u2060apps/\u2060IDEA "
                            "\u2014 its data can be cleaned here afterwards"),
             QStringLiteral("Move 0 bytes to Trash"),
             {},
             {}},
        };
        for (const auto& c : cases) {
            const bool shortcut = c.source == AppSource::shortcut;
            AppInfo a;
            a.bundle =
                AppBundle{shortcut ? entry : "/home/u/firefox/firefox", "app", "App", shortcut ? 4096 : 250'000'000};
            a.bundle.desktop =
                DesktopFacts{c.source, entry, shortcut ? "/usr/bin/chromium" : a.bundle.path, {}, "", "", {}, false};
            if (shortcut) a.bundle.desktop->icons = {{"/home/u/.local/share/icons/app.png", 8192}};
            a.bundle.desktop->installFolder = c.folder;
            a.bundle.desktop->installManager = c.manager;
            a.bundle.desktop->installOffered = c.offered;
            a.bundle.desktop->entryBytes = shortcut ? 0 : 4096;
            UninstallSheetModel sheet;
            sheet.setPlan(UninstallPlan(a), "/home/u", now);
            QVERIFY2(sheet.title() == c.title, c.what);
            QVERIFY2(sheet.subtitle() == c.subtitle, qPrintable(sheet.subtitle()));
            QVERIFY2(sheet.refusal() == c.refusal, qPrintable(sheet.refusal()));
            QVERIFY2(sheet.moveText() == c.move, qPrintable(sheet.moveText()));
            const auto& rows = sheet.rows()->rows();
            QCOMPARE(rows.size(), c.sizes.size());
            for (qsizetype i = 0; i < rows.size(); ++i) {
                QVERIFY2(rows[i].values[4].toString() == c.sizes[i], c.what);
                QVERIFY2(rows[i].values[6].toBool() == c.ticks[i], c.what);
            }
            // Nothing to tick: the sheet only says what to do.
            QVERIFY2(sheet.choosable() == !rows.isEmpty(), c.what);
        }
    }

    // A tarball install's folder takes its launcher entry along: moved alone, the entry would
    // start nothing. The entry may still go alone. The sentence asks for the folder's tick until
    // it is ticked, then says what moves.
    void tickingAnInstallFolderTicksItsEntry() {
        const std::string folder = "/home/u/firefox";
        const std::string entry = "/home/u/.local/share/applications/firefox.desktop";
        AppInfo a;
        a.bundle = AppBundle{folder + "/firefox", "firefox", "Firefox", 250'000'000};
        a.bundle.desktop = DesktopFacts{AppSource::userLocal, entry, a.bundle.path, {}, "", "", {}, false};
        a.bundle.desktop->installFolder = folder;
        a.bundle.desktop->installOffered = true;
        a.data = {DataLocation{DataLocationKind::caches, "/home/u/.cache/mozilla", 4096}};
        UninstallSheetModel sheet;
        sheet.setPlan(UninstallPlan(a), "/home/u", now);
        const auto ticks = [&sheet] {
            QList<bool> out;
            for (const auto& row : sheet.rows()->rows()) out.push_back(row.values[6].toBool());
            return out;
        };
        const QString asks = QStringLiteral(
            "Firefox is part of ~/\u2060firefox, which holds more than its program \u2014 tick it to move the whole "
            "folder.");
        const QString moves = QStringLiteral(
            "Firefox is part of ~/\u2060firefox, which holds more than its program \u2014 all of it will move to the "
            "Trash.");
        QCOMPARE(ticks(), (QList<bool>{false, false, true}));
        QCOMPARE(sheet.refusal(), asks);
        struct Step {
            std::string path;
            QList<bool> ticks;
            QString move;
            QString sentence;
        };
        const std::vector<Step> steps{
            {folder, {true, true, true}, QStringLiteral("Move 250 MB to Trash"), moves},
            {folder, {false, false, true}, QStringLiteral("Move 4 KB to Trash"), asks},
            {entry, {false, true, true}, QStringLiteral("Move 4 KB to Trash"), asks},
            {folder, {true, true, true}, QStringLiteral("Move 250 MB to Trash"), moves},
        };
        for (const auto& step : steps) {
            sheet.toggle(QString::fromStdString(step.path));
            QCOMPARE(ticks(), step.ticks);
            QCOMPARE(sheet.moveText(), step.move);
            QCOMPARE(sheet.refusal(), step.sentence);
        }
    }

    // An app moved while scan N's inventory pass runs stays hidden when that pass lands (it listed
    // the app before the move) and when the screen is left and built again; the inventory of scan
    // N+1, started after the move, decides. Notes' bundle stays on disk here, so that inventory
    // lists it again.
    void aMovedAppStaysHiddenUntilTheInventoryOfALaterScan() {
        AppsHome f;
        auto m = f.model();
        f.holdInventory->store(true);
        [[maybe_unused]] auto scanning = f.t.session->rescan(QualityOfService::userInitiated);
        QTRY_VERIFY(f.inventoryHeld->load());
        const std::int64_t n = f.t.session->scanGeneration();
        QCOMPARE(f.t.session->lastScanGeneration(), n);
        QVERIFY(f.t.session->inventoryGeneration() < n);

        // The move, recorded as the page's uninstall records it.
        f.moved.begin(f.t.session->scanGeneration());
        f.moved.record(f.notes, 8192);
        m->applyPendingRefresh();
        QCOMPARE(names(*m), (QStringList{"Tool", "Old"}));

        f.holdInventory->store(false);
        QTRY_COMPARE(f.t.session->inventoryGeneration(), n);
        m->applyPendingRefresh();
        QCOMPARE(names(*m), (QStringList{"Tool", "Old"}));  // scan N's result and inventory keep it hidden

        m = f.model();  // the screen left and shown again
        QCOMPARE(names(*m), (QStringList{"Tool", "Old"}));

        f.t.scan({});
        QCOMPARE(f.t.session->inventoryGeneration(), n + 1);
        QVERIFY(!f.moved.contains(f.notes));
        m->applyPendingRefresh();
        QCOMPARE(names(*m), (QStringList{"Tool", "Notes", "Old"}));
    }

    // The page follows a new inventory at once: what it shows when the session says the list
    // changed never reads the old list's rows, which would name another app or lie past the end of
    // a shorter list.
    void aNewInventoryIsFollowedAtOnce() {
        AppsHome f;
        auto m = f.model();
        const auto rows = m->rows()->rows();
        const auto old = std::find_if(rows.begin(), rows.end(),
                                      [](const KeyedListModel::Row& row) { return row.values[0] == "Old"; });
        QVERIFY(old != rows.end());
        m->select(old->key);
        QCOMPARE(m->detailName(), QStringLiteral("Old"));
        QStringList shown;
        QString detail;
        connect(f.t.session.get(), &QuillmoorSession::appInventoryChanged, m.get(), [&] {
            shown = names(*m);
            detail = m->detailName();
        });
        std::filesystem::remove_all(f.notes);
        f.t.scan({});
        QTRY_VERIFY(!shown.isEmpty());
        QCOMPARE(shown, (QStringList{"Tool", "Old"}));
        QCOMPARE(detail, QStringLiteral("Old"));
    }

    // Each refusal or empty result leaves everything in place and says why.
    void uninstallsThatMoveNothing() {
        {
            AppsHome f;
            auto m = f.model();
            f.running->store(true);  // the session's own check says so
            m->select(QString::fromStdString(f.notes));
            QTRY_VERIFY(!m->running());
            m->requestUninstall();
            m->confirmUninstall();
            QTRY_VERIFY(!m->busy());
            QCOMPARE(m->pick()->outcome()->text(), QStringLiteral("Quit Notes before uninstalling"));
            QVERIFY(exists(f.notes));
        }
        {
            AppsHome f;
            auto m = f.model();
            m->select(QString::fromStdString(f.tool));
            QTRY_VERIFY(!m->running());
            m->requestUninstall();
            // A Flatpak app: the sheet names the command that removes it and offers its data only.
            QVERIFY(m->sheetOpen());
            QCOMPARE(m->sheet()->refusal(),
                     QStringLiteral("Remove Tool with the command below \u2014 its data can be cleaned here "
                                    "afterwards"));
            QVERIFY(m->sheet()->removeCommand().endsWith(QStringLiteral(" org.example.Tool")));
            for (const auto& item : m->sheet()->plan()->items) QVERIFY(!item.isBundle);
            m->cancelUninstall();
            QVERIFY(exists(f.tool + "/current/active/metadata"));
        }
        {
            // An app we do not remove and that keeps no data: the sheet opens to say why, with
            // nothing to move.
            AppsHome f;
            AppInfo loose;
            loose.bundle = AppBundle{f.t.home + "/Loose.app", std::nullopt, "Loose", 4096};
            write(loose.bundle.path + "/Contents/MacOS/Loose", "#!/bin/sh\n");
            f.inventory->push_back(loose);
            f.t.scan({});
            auto m = f.model();
            m->select(QString::fromStdString(loose.bundle.path));
            QTRY_VERIFY(!m->running());
            m->requestUninstall();
            QVERIFY(m->sheetOpen());
            QVERIFY(!m->sheet()->refusal().isEmpty() && !m->sheet()->canMove());
            m->confirmUninstall();
            QVERIFY(m->sheetOpen() && !m->busy());
            m->cancelUninstall();
            QVERIFY(!m->sheetOpen());
            QVERIFY(exists(loose.bundle.path + "/Contents/MacOS/Loose"));
        }
        {
            AppsHome f(true);
            auto m = f.model();
            m->select(QString::fromStdString(f.notes));
            QTRY_VERIFY(!m->running());
            m->requestUninstall();
            m->confirmUninstall();
            QTRY_VERIFY(!m->busy());
            QCOMPARE(m->pick()->outcome()->text(),
                     QStringLiteral("Debian needs your permission \u2014 Reveal in Files to remove it"));
            QCOMPARE(m->pick()->outcome()->actionTitle(), QStringLiteral("Reveal in Files"));
            QVERIFY(exists(f.notes) && exists(f.support));
            m->applyPendingRefresh();
            QVERIFY(names(*m).contains("Notes"));
            QCOMPARE(f.sound.played(), 0);
        }
    }

    // Of two copies of one app, listed or the other lying in "~/bin" without an entry, the pane's
    // button and the sheet name the copy, the button however narrow it is.
    void aCopyIsNamedByWhatTellsItApart_data() {
        QTest::addColumn<bool>("bothListed");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("whole");
        QTest::addColumn<QString>("shortText");
        QTest::newRow("two listed versions") << true << "Inkpot 2.1"
                                             << "Inkpot 2.1"
                                             << "Uninstall Inkpot 2.1\u2026";
        QTest::newRow("a copy without an entry in ~/bin") << false << "Inkpot"
                                                          << "Inkpot (Applications/Inkpot.AppImage)"
                                                          << "Uninstall from Applications\u2026";
    }
    void aCopyIsNamedByWhatTellsItApart() {
        QFETCH(bool, bothListed);
        QFETCH(QString, listed);
        QFETCH(QString, whole);
        QFETCH(QString, shortText);
        AppsHome f;
        std::string image;
        if (bothListed) {
            for (const char* version : {"2.1", "2.2"}) {
                const std::string file = write(f.t.home + "/Apps/Inkpot-" + version + ".AppImage", "AI");
                AppInfo copy;
                copy.bundle = AppBundle{file, std::string("inkpot-") + version, "Inkpot", 4096};
                copy.bundle.desktop = DesktopFacts{AppSource::appImage, "", file, version, "", "", {}, false};
                copy.version = version;
                f.inventory->push_back(copy);
                if (image.empty()) image = file;
            }
        } else {
            image = write(f.t.home + "/Applications/Inkpot.AppImage", "AI");
            const std::string other = write(f.t.home + "/bin/Inkpot.AppImage", "AI");
            AppInfo app;
            app.bundle = AppBundle{image, std::string("inkpot"), "Inkpot", 4096};
            app.bundle.desktop = DesktopFacts{AppSource::appImage, "", image, {}, "", "", {}, false};
            app.bundle.desktop->copies = {other};
            f.inventory->push_back(app);
        }
        f.t.scan({});
        QmlHarness h;
        AppsPageModel* m = nullptr;
        openScreen(h, f.t, m);
        QVERIFY(m);
        m->select(QString::fromStdString(image));
        QTRY_VERIFY(!m->running());
        QCOMPARE(m->detailName(), listed);
        QCOMPARE(m->uninstallText(), QStringLiteral("Uninstall %1\u2026").arg(whole));
        QCOMPARE(m->uninstallShortText(), shortText);
        m->requestUninstall();
        QCOMPARE(m->sheet()->title(), QStringLiteral("Uninstall %1?").arg(whole));
        m->cancelUninstall();
    }

    // An AppImage the user trashes by hand while its uninstall sheet is open: once the apps are
    // listed again, or when Move is pressed before that, the sheet says the app is gone and offers
    // what it left, which then moves without a word about the gone file.
    void aSheetWhoseAppWentOffersWhatIsLeft_data() {
        QTest::addColumn<bool>("listedAgain");
        QTest::newRow("the apps listed again") << true;
        QTest::newRow("Move before they are") << false;
    }
    void aSheetWhoseAppWentOffersWhatIsLeft() {
        QFETCH(bool, listedAgain);
        AppsHome f;
        const std::string image = write(f.t.home + "/Apps/Sketch.AppImage", "AI");
        const std::string entry = write(f.t.home + "/.local/share/applications/sketch.desktop",
                                        "[Desktop Entry]\nType=Application\nName=Sketch\n");
        const std::string settings = f.t.home + "/.config/sketch";
        write(settings + "/sketch.ini", "a=1");
        AppInfo sketch;
        sketch.bundle = AppBundle{image, "sketch.desktop", "Sketch", 4096};
        sketch.bundle.desktop = DesktopFacts{AppSource::appImage, entry, image, {}, "", "", {}, false};
        sketch.data = {DataLocation{DataLocationKind::preferences, settings, 4096}};
        f.inventory->push_back(sketch);
        f.t.scan({});
        QmlHarness h;
        AppsPageModel* m = nullptr;
        openScreen(h, f.t, m);
        QVERIFY(m);
        m->select(QString::fromStdString(image));
        QTRY_VERIFY(!m->running());
        m->requestUninstall();
        QCOMPARE(m->sheet()->title(), QStringLiteral("Uninstall Sketch?"));

        QVERIFY(!f.t.trash.moveToTrash(image).error);
        QSignalSpy confirm(m, &AppsPageModel::confirmChanged);
        if (listedAgain) {
            QCoro::waitFor(f.t.session->refreshApps());
        } else {
            m->confirmUninstall();
            QVERIFY(!m->busy());
        }
        QVERIFY(m->sheetOpen());
        QVERIFY(confirm.count() >= 1);
        QCOMPARE(m->sheet()->title(), QStringLiteral("Move what Sketch left to the Trash?"));
        QCOMPARE(m->sheet()->refusal(),
                 QStringLiteral("Sketch is no longer installed \u2014 it was moved to the Trash or deleted."));
        QStringList rows;
        for (const auto& row : m->sheet()->rows()->rows()) rows << row.values[0].toString();
        QCOMPARE(rows, (QStringList{"Launcher entry", "Settings"}));
        QCOMPARE(m->sheet()->subtitle(), QStringLiteral("This item will move to the Trash. You can undo for 7 days."));
        if (listedAgain)
            for (const bool dark : {false, true}) {
                h.setAppearance({.dark = dark, .reduceMotion = false, .accent = std::nullopt});
                h.shoot("apps", "sheet-app-gone");
            }
        m->sheet()->toggle(QString::fromStdString(settings));

        m->confirmUninstall();
        QTRY_VERIFY(!m->busy());
        const QString outcome = m->pick()->outcome()->text();
        QVERIFY2(outcome.startsWith(QStringLiteral("Moved Sketch's leftovers to the Trash")), qPrintable(outcome));
        QVERIFY(!exists(entry) && !exists(settings));
        QTRY_VERIFY(!f.t.session->isBusy());
        // What the sheet left unticked would now be a leftover; here everything went.
        QVERIFY(f.t.session->trashedApps().contains("sketch"));
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    void clearCaches() {
        AppsHome f;
        auto m = f.model();
        m->select(QString::fromStdString(f.notes));
        QTRY_VERIFY(!m->running());
        QCOMPARE(m->clearCachesText(), QStringLiteral("Clear caches \u00B7 4 KB"));
        m->requestClearCaches();
        QCOMPARE(m->cachesTitle(), QStringLiteral("Clear Notes's caches?"));
        m->confirmClearCaches();
        QTRY_VERIFY(!m->busy());
        QVERIFY(!exists(f.caches + "/blob"));
        QVERIFY(m->pick()->outcome()->text().startsWith(QStringLiteral("Cleared ")));
        QCOMPARE(m->pick()->outcome()->tone(), QStringLiteral("done"));
        QCOMPARE(f.sound.played(), 1);
    }

    // With the rule book the app ships, clearing caches never takes a socket a program listens on:
    // the rest goes, and the strip says what was cleared, what stayed and why.
    void clearCachesLeavesASocketAndSaysWhy() {
        AppsHome f;
        const std::string sock = f.caches + "/ipc/live.sock";
        write(f.caches + "/ipc/x.bin", QByteArray(3000, 'x'));
        const test::ListeningSocket listener(sock);
        QVERIFY(listener.listening());
        *f.t.book = RuleBook::bundled();
        f.t.scan({});
        auto m = f.model();
        m->select(QString::fromStdString(f.notes));
        QTRY_VERIFY(!m->running());
        m->requestClearCaches();
        m->confirmClearCaches();
        QTRY_VERIFY(!m->busy());
        QVERIFY(!exists(f.caches + "/blob") && !exists(f.caches + "/ipc/x.bin"));
        QVERIFY(test::ListeningSocket::accepts(sock));
        QVERIFY(m->pick()->outcome()->text().startsWith(QStringLiteral("Cleared ")));
        QCOMPARE(m->pick()->outcome()->tone(), QStringLiteral("warning"));
        QCOMPARE(m->pick()->outcome()->lines(),
                 QStringList{QStringLiteral("tld.maker.Notes wasn't cleared: \u201cipc/live.sock\u201d inside is a "
                                            "socket a program may be listening on \u2014 it stays, with the folders "
                                            "that hold it")});
    }

    // With the rule book the app ships, a Flatpak app's caches clear: everything inside its cache
    // folder goes, the folder stays; the dialog's figure is the strip's; the folder's own entry
    // left behind is nothing more to clear.
    void clearCachesOfAFlatpakAppWithTheShippedBook() {
        AppsHome f;
        write(f.toolCache + "/sub/c2.bin", QByteArray(40'000, 's'));
        struct stat folder {};
        QCOMPARE(::lstat(f.toolCache.c_str(), &folder), 0);
        const std::int64_t folderBytes = std::int64_t(folder.st_blocks) * 512;
        AppInfo& tool = (*f.inventory)[1];
        QCOMPARE(tool.bundle.path, f.tool);
        tool.data[0].bytes = platform::allocatedTreeBytes(f.toolCache);
        tool.data[0].folderBytes = folderBytes;
        *f.t.book = RuleBook::bundled();
        f.t.scan({});
        auto m = f.model();
        m->select(QString::fromStdString(f.tool));
        QTRY_VERIFY(!m->running());
        const QString figure = formatBytes(*tool.data[0].bytes - folderBytes);
        QCOMPARE(m->clearCachesText(), QStringLiteral("Clear caches \u00B7 %1").arg(figure));
        m->requestClearCaches();
        QCOMPARE(m->cachesButton(), QStringLiteral("Clear %1").arg(figure));
        m->confirmClearCaches();
        QTRY_VERIFY(!m->busy());
        QCOMPARE(m->pick()->outcome()->text(), QStringLiteral("Cleared %1 of Tool's caches").arg(figure));
        QCOMPARE(m->pick()->outcome()->tone(), QStringLiteral("done"));
        QVERIFY(m->pick()->outcome()->lines().isEmpty());
        QVERIFY(exists(f.toolCache) && !exists(f.toolCache + "/blob") && !exists(f.toolCache + "/sub"));

        // Listed again as the inventory measures it now: the emptied folder offers nothing.
        QTRY_VERIFY(!f.t.session->isBusy() && f.t.session->inventoryIsCurrent() && !f.t.session->checkingApps());
        tool.data[0].bytes = platform::allocatedTreeBytes(f.toolCache);
        QCOMPARE(*tool.data[0].bytes, folderBytes);
        QCoro::waitFor(f.t.session->refreshApps());
        m->applyPendingRefresh();
        QTRY_COMPARE(m->clearCachesText(), QString());
    }

    // A Flatpak app's cache with a folder holding only a pipe and a listening socket, measured as the
    // inventory measures it: the clear offers and takes everything else, says it cleared it all,
    // and leaves the folder, the pipe and the socket; nothing of it is told as a failure.
    void clearCachesLeavesWhatTheMeasureKnewStays() {
        AppsHome f;
        const std::string run = f.toolCache + "/run";
        write(f.toolCache + "/sub/c2.bin", QByteArray(40'000, 's'));
        QVERIFY(QDir().mkpath(QString::fromStdString(run)));
        QCOMPARE(::mkfifo((run + "/pipe").c_str(), 0600), 0);
        const test::ListeningSocket listener(run + "/sock");
        QVERIFY(listener.listening());
        AppInfo& tool = (*f.inventory)[1];
        const platform::TreeSize measured = platform::measuredTree(f.toolCache);
        QVERIFY(measured.hold.cause == platform::HoldCause::special);
        tool.data[0].bytes = measured.bytes;
        tool.data[0].unremovableBytes = measured.unremovable;
        tool.data[0].hold = measured.hold;
        *f.t.book = RuleBook::bundled();
        f.t.scan({});
        auto m = f.model();
        m->select(QString::fromStdString(f.tool));
        QTRY_VERIFY(!m->running());
        const std::int64_t before = platform::allocatedTreeBytes(f.toolCache);
        m->requestClearCaches();
        m->confirmClearCaches();
        QTRY_VERIFY(!m->busy());
        const std::int64_t gone = before - platform::allocatedTreeBytes(f.toolCache);
        QCOMPARE(gone, measured.bytes - measured.unremovable);
        QCOMPARE(m->pick()->outcome()->text(), QStringLiteral("Cleared %1 of Tool's caches").arg(formatBytes(gone)));
        QCOMPARE(m->pick()->outcome()->tone(), QStringLiteral("done"));
        QCOMPARE(m->pick()->outcome()->lines(), QStringList());
        QVERIFY(test::ListeningSocket::accepts(run + "/sock") && exists(run + "/pipe"));
        QVERIFY(!exists(f.toolCache + "/blob") && !exists(f.toolCache + "/sub"));
    }

    // Inkpot's AppImage, listed with its data. While a process runs from the AppImage, Inkpot
    // runs. A newer copy downloaded after the apps were listed: the sheet looks again as it opens
    // and keeps the data the copy uses, saying so; Move takes the AppImage and its entry only.
    void aRunningAppImageAndACopyDownloadedAfterTheScan() {
        AppsHome f;
        const InkpotHome ink(f);
        const auto& [image, entry, settings, appData, cache] = ink.paths;
        f.t.scan({});
        RunningApps running;  // answered by the session's own check
        auto m = f.model(&running);
        f.runningFrom->set(image);
        m->select(QString::fromStdString(image));
        QTRY_COMPARE(m->quitNote(), QStringLiteral("Quit Inkpot before uninstalling"));
        QVERIFY(m->running());
        f.runningFrom->set({});
        m->checkRunning();
        QTRY_VERIFY(!m->running());

        write(f.t.home + "/Downloads/Inkpot-2.3-x86_64.AppImage", "AI");
        m->requestUninstall();
        const QString copy = QStringLiteral("Another copy of Inkpot still uses this");
        QTRY_COMPARE(sheetRows(*m),
                     (QStringList{"Inkpot.AppImage |  | ticked", "Launcher entry |  | ticked",
                                  "Settings | " + copy + " | not ticked", "App data | " + copy + " | not ticked",
                                  "Cache | " + copy + " | not ticked"}));
        QCOMPARE(m->sheet()->subtitle(),
                 QStringLiteral("These 2 items will move to the Trash. You can undo for 7 days."));
        m->confirmUninstall();
        QTRY_VERIFY(!m->busy());
        QVERIFY(m->pick()->outcome()->text().startsWith(QStringLiteral("Moved Inkpot to the Trash")));
        QVERIFY(m->pick()->outcome()->lines().isEmpty());
        QVERIFY(!exists(image) && !exists(entry));
        QVERIFY(exists(settings) && exists(appData) && exists(cache));
        QVERIFY(settled(f.t));
    }

    // An app data folder holding a socket a program listens on can't go to the Trash whole: the
    // sheet, looking as it opens, unticks it for good and says why, and Move takes the rest.
    void theSheetKeepsDataAMoveCannotTakeWhole() {
        AppsHome f;
        const InkpotHome ink(f);
        const auto& [image, entry, settings, appData, cache] = ink.paths;
        QVERIFY(QDir().mkpath(QString::fromStdString(appData + "/ipc")));
        const test::ListeningSocket listener(appData + "/ipc/live.sock");
        QVERIFY(listener.listening());
        f.t.scan({});
        auto m = f.model();
        m->select(QString::fromStdString(image));
        QTRY_VERIFY(!m->running());
        m->requestUninstall();
        const QString held = QStringLiteral(
            "can't be moved: \u201cipc/live.sock\u201d inside is a socket a program may be listening on");
        const QStringList expected{"Inkpot.AppImage |  | ticked", "Launcher entry |  | ticked",
                                   "Settings | keep if you might reinstall | not ticked",
                                   "App data |  | " + held + " | not ticked", "Cache |  | ticked"};
        QTRY_COMPARE(sheetRows(*m), expected);
        m->sheet()->toggle(QString::fromStdString(appData));
        QCOMPARE(sheetRows(*m), expected);
        m->confirmUninstall();
        QTRY_VERIFY(!m->busy());
        QVERIFY(m->pick()->outcome()->text().startsWith(QStringLiteral("Moved Inkpot to the Trash")));
        QVERIFY(m->pick()->outcome()->lines().isEmpty());
        QVERIFY(!exists(image) && !exists(entry) && !exists(cache) && exists(settings));
        QVERIFY(test::ListeningSocket::accepts(appData + "/ipc/live.sock") && exists(appData + "/file"));
        QVERIFY(settled(f.t));
    }

    // Clearing the caches of the app the pane shows (chosen by nobody: the first) moves it down
    // the list as its figures shrink; the pane stays on it and shows its new figures.
    void thePaneStaysOnTheAppWhoseCachesWereCleared() {
        AppsHome f;
        write(f.toolCache + "/big", QByteArray(100'000, 'b'));
        AppInfo& tool = (*f.inventory)[1];
        tool.bundle.bytes = 1000;
        tool.data[0].bytes = platform::allocatedTreeBytes(f.toolCache);
        *f.t.book = RuleBook::bundled();
        f.t.scan({});
        auto m = f.model();
        QCOMPARE(names(*m), (QStringList{"Tool", "Notes", "Old"}));
        QCOMPARE(m->selectedKey().toStdString(), f.tool);
        QTRY_VERIFY(!m->running());
        m->requestClearCaches();
        m->confirmClearCaches();
        QTRY_VERIFY(!m->busy());
        QTRY_VERIFY(!f.t.session->isBusy() && f.t.session->inventoryIsCurrent() && !f.t.session->checkingApps());
        tool.data[0].bytes = platform::allocatedTreeBytes(f.toolCache);
        QCoro::waitFor(f.t.session->refreshApps());
        m->applyPendingRefresh();
        QCOMPARE(names(*m), (QStringList{"Notes", "Tool", "Old"}));
        QCOMPARE(m->selectedKey().toStdString(), f.tool);
        QCOMPARE(m->detailTotal(), formatBytes(tool.bundle.bytes + *tool.data[0].bytes));
    }

    // Answers come off the GUI thread, with the app's id; a pane never starts enabled.
    void runningAppsAreCheckedOffTheGuiThread() {
        QThread* checkedOn = nullptr;
        RunningApps running([&checkedOn](const std::string& id, const std::string&) {
            checkedOn = QThread::currentThread();
            return id == "tld.maker.Notes";
        });
        QSignalSpy answered(&running, &RunningApps::answered);
        running.refresh("/a/Notes.app", std::string("tld.maker.Notes"));
        QVERIFY(!running.known("/a/Notes.app"));
        QTRY_COMPARE(answered.count(), 1);
        QCOMPARE(answered.at(0).at(0).toString(), QStringLiteral("/a/Notes.app"));
        QVERIFY(checkedOn && checkedOn != QThread::currentThread());
        QCOMPARE(running.known("/a/Notes.app"), std::optional(true));
        running.refresh("/a/Plain.app", std::nullopt);  // no identifier: never running
        QCOMPARE(running.known("/a/Plain.app"), std::optional(false));

        AppsHome f;
        auto m = f.model();
        m->select(QString::fromStdString(f.notes));
        QVERIFY(m->running());  // unknown until answered
        QTRY_VERIFY(!m->running());
        QCOMPARE(m->quitNote(), QString());
    }

    // Without a check of its own, the store answers through the session's running check (the app
    // registry of that session's deps), asking again once it comes; two sessions in one process
    // each answer from their own.
    void runningAppsAnswerThroughTheSession() {
        const auto runs = [](const char* id) {
            return [id](QuillmoorSession::Deps& d) {
                d.tagContext.isAppRunning = [id](const std::string& bundleID) { return bundleID == id; };
            };
        };
        TestSession notes(runs("tld.maker.Notes"));
        TestSession other(runs("tld.maker.Other"));
        RunningApps running;
        running.refresh("/a/Notes.app", std::string("tld.maker.Notes"));
        QVERIFY(postedCallsHandled());
        QVERIFY(!running.known("/a/Notes.app"));  // nothing to ask yet: still counts as running
        running.followSession(notes.session->appRunningCheck());
        QTRY_COMPARE(running.known("/a/Notes.app"), std::optional(true));
        running.followSession(other.session->appRunningCheck());
        running.refresh("/a/Notes.app", std::string("tld.maker.Notes"));
        QTRY_COMPARE(running.known("/a/Notes.app"), std::optional(false));
    }

    // A Flatpak app that starts shows without waiting for the poll: the instance folder is
    // watched, also when it appears only after the watch began.
    void aStartingFlatpakIsSeenWithoutAPoll() {
        QTemporaryDir runtime;
        std::atomic<bool> live = false;
        RunningApps running([&live](const std::string&, const std::string&) { return live.load(); });
        running.watchInstances(runtime.path());
        QSignalSpy answered(&running, &RunningApps::answered);
        running.refresh("/f/org.a.Notes", std::string("org.a.Notes"));
        QTRY_COMPARE(running.known("/f/org.a.Notes"), std::optional(false));

        live = true;
        QVERIFY(QDir(runtime.path()).mkpath(".flatpak"));  // the first instance makes the folder
        QTRY_COMPARE(running.known("/f/org.a.Notes"), std::optional(true));
        live = false;
        QVERIFY(QDir(runtime.path()).rmdir(".flatpak"));
        QTRY_COMPARE(running.known("/f/org.a.Notes"), std::optional(false));

        QVERIFY(QDir(runtime.path()).mkpath(".flatpak"));
        QTRY_COMPARE(running.known("/f/org.a.Notes"), std::optional(false));  // the folder came back
        live = true;
        QVERIFY(QDir(runtime.path()).mkpath(".flatpak/1234"));  // an instance in a folder already there
        QTRY_COMPARE(running.known("/f/org.a.Notes"), std::optional(true));
        QCOMPARE(answered.count(), 4);
    }

    // Where icons come from, and the generic symbol when there is none.
    void icons() {
        QTemporaryDir dir;
        const std::string root = dir.path().toStdString();
        QImage red(64, 64, QImage::Format_ARGB32);
        red.fill(Qt::red);
        const auto png = [&](const std::string& path) {
            write(path, {});
            red.save(QString::fromStdString(path), "PNG");
            return path;
        };
        // A Flatpak app: the installation's exported icon first, the app's own after it.
        const std::string installation = root + "/flatpak";
        const std::string tool = installation + "/app/org.example.Tool";
        write(tool + "/current/active/export/share/applications/org.example.Tool.desktop",
              "[Desktop Entry]\nName=Tool\nIcon=org.example.Tool\n");
        const std::string own =
            png(tool + "/current/active/export/share/icons/hicolor/64x64/apps/org.example.Tool.png");
        QCOMPARE(appIconFile(tool), std::optional(own));
        const std::string exported =
            png(installation + "/exports/share/icons/hicolor/128x128/apps/org.example.Tool.png");
        QCOMPARE(appIconFile(tool), std::optional(exported));
        // A bundle: CFBundleIconFile in Resources, ".icns" added; a name with "/" is never followed.
        const std::string notes = root + "/Apps/Notes Pro.app";
        write(
            notes + "/Contents/Info.plist",
            R"(<?xml version="1.0"?><plist version="1.0"><dict><key>CFBundleIconFile</key><string>Notes</string></dict></plist>)");
        QVERIFY(!appIconFile(notes));
        const std::string icns = png(notes + "/Contents/Resources/Notes.icns");
        QCOMPARE(appIconFile(notes), std::optional(icns));
        const std::string sneaky = root + "/Apps/Sneaky.app";
        write(
            sneaky + "/Contents/Info.plist",
            R"(<?xml version="1.0"?><plist version="1.0"><dict><key>CFBundleIconFile</key><string>../../Notes Pro.app/Contents/Resources/Notes.icns</string></dict></plist>)");
        QVERIFY(!appIconFile(sneaky));

        // Decoded at the asked size and cached; no icon gives the generic symbol in the asked colour.
        AppIconCache cache;
        const QImage found = AppIconProvider::load(appIconID(QString::fromStdString(notes), Qt::gray), {32, 32}, cache);
        QCOMPARE(found.size(), QSize(32, 32));
        QCOMPARE(found.pixelColor(16, 16), QColor(Qt::red));
        QVERIFY(cache.totalKB() >= 4);
        const QImage generic =
            AppIconProvider::load(appIconID(QString::fromStdString(sneaky), QColor(0x11, 0x22, 0x33)), {32, 32}, cache);
        QCOMPARE(generic.size(), QSize(32, 32));
        bool tinted = false;
        for (int y = 0; y < 32 && !tinted; ++y)
            for (int x = 0; x < 32 && !tinted; ++x)
                tinted = generic.pixelColor(x, y).alpha() == 255 &&
                         generic.pixelColor(x, y).rgb() == QColor(0x11, 0x22, 0x33).rgb();
        QVERIFY(tinted);
    }

    // An icon saved with few colours (1-bit or 8-bit palette, grey) shows its colours, decoded and
    // on screen, as the same icon saved in full colour does.
    void aFewColouredIconShowsItsColours() {
        QTemporaryDir dir;
        const QColor blue(0x1e, 0x66, 0xd0), amber(0xf0, 0xb0, 0x20);
        const QColor dim(0x40, 0x40, 0x40), pale(0xc0, 0xc0, 0xc0);
        // Left half one colour, right half the other (an index, or a colour for grey).
        const auto halves = [](QImage picture, uint left, uint right) {
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    picture.setPixel(x, y, x < picture.width() / 2 ? left : right);
            return picture;
        };
        QImage mono(128, 128, QImage::Format_Mono);
        mono.setColorTable({blue.rgb(), amber.rgb()});
        QImage indexed(128, 128, QImage::Format_Indexed8);
        indexed.setColorTable({qRgb(0, 0, 0), blue.rgb(), amber.rgb(), qRgb(255, 255, 255)});
        QImage grey(128, 128, QImage::Format_Grayscale8);
        struct Case {
            const char* name;
            QImage picture;
            QColor left, right;
        };
        const std::vector<Case> cases{
            {"1-bit", halves(mono, 0, 1), blue, amber},
            {"palette", halves(indexed, 1, 2), blue, amber},
            {"grey", halves(grey, dim.rgb(), pale.rgb()), dim, pale},
        };
        const auto near = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 &&
                   std::abs(a.blue() - b.blue()) <= 6;
        };
        for (const auto& c : cases) {
            const std::string png = dir.path().toStdString() + "/" + c.name + ".png";
            QVERIFY(c.picture.save(QString::fromStdString(png), "PNG"));
            const QString entry = QString::fromStdString(
                write(dir.path().toStdString() + "/" + c.name + ".desktop",
                      QByteArray::fromStdString("[Desktop Entry]\nName=Pad\nIcon=" + png + "\n")));
            // At the list's size and at the sheet's.
            AppIconCache cache;
            for (const int size : {22, 64}) {
                const QImage found = AppIconProvider::load(appIconID(entry, Qt::gray), {size, size}, cache);
                QVERIFY2(near(found.pixelColor(size / 4, size / 2), c.left), c.name);
                QVERIFY2(near(found.pixelColor(size * 3 / 4, size / 2), c.right), c.name);
            }

            QmlHarness h;
            QVERIFY2(h.load(QStringLiteral("Rectangle { width: 80; height: 80; color: Colors.windowBackground;"
                                           " property alias path: icon.path;"
                                           " AppIcon { id: icon; objectName: \"icon\"; x: 8; y: 8; size: 64 } }")),
                     qPrintable(h.warnings().join('\n')));
            h.root()->setProperty("path", entry);
            QQuickItem* icon = h.item("icon");
            const auto shown = [&](qreal x) {
                return h.view().grabWindow().pixelColor(icon->mapToScene(QPointF(x, 32)).toPoint());
            };
            QTRY_VERIFY2(near(shown(20), c.left), c.name);
            QVERIFY2(near(shown(44), c.right), c.name);
            QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
        }
    }

    // An icon drawn in white, on a clear ground or as a white square, shows on its tile in light
    // and dark: the tile stands off the list and the window, and the white stands off the tile.
    void aWhiteIconShowsOnItsTile() {
        QTemporaryDir dir;
        const auto bundle = [&](const std::string& name, const QImage& picture) {
            const std::string path = dir.path().toStdString() + "/" + name + ".app";
            write(path + "/Contents/Info.plist",
                  QByteArray::fromStdString("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                                            "<key>CFBundleIconFile</key><string>" +
                                            name + "</string></dict></plist>"));
            write(path + "/Contents/Resources/" + name + ".icns", {});
            picture.save(QString::fromStdString(path + "/Contents/Resources/" + name + ".icns"), "PNG");
            return QString::fromStdString(path);
        };
        // White artwork (a disc) on a clear ground, and a square all white.
        QImage artwork(128, 128, QImage::Format_ARGB32);
        artwork.fill(Qt::transparent);
        {
            QPainter paint(&artwork);
            paint.setRenderHint(QPainter::Antialiasing);
            paint.setPen(Qt::NoPen);
            paint.setBrush(Qt::white);
            paint.drawEllipse(QRectF(8, 8, 112, 112));
        }
        QImage square(128, 128, QImage::Format_ARGB32);
        square.fill(Qt::white);
        const QString onClear = bundle("Artwork", artwork);
        const QString allWhite = bundle("Square", square);

        for (const bool dark : {false, true}) {
            QmlHarness h({.dark = dark, .reduceMotion = false, .accent = std::nullopt});
            QVERIFY2(h.load(QStringLiteral(R"(
Rectangle {
    id: root
    width: 300; height: 120
    color: Colors.windowBackground
    property string artwork
    property string square
    // As the list shows them: on a card.
    Rectangle {
        objectName: "card"
        x: 10; y: 10; width: 280; height: 52; radius: 10
        color: Colors.cardFill
        Row {
            x: 12; anchors.verticalCenter: parent.verticalCenter; spacing: 14
            AppIcon { objectName: "artworkIcon"; path: root.artwork; size: 28 }
            AppIcon { objectName: "squareIcon"; path: root.square; size: 28 }
            AppIcon { path: root.artwork; size: 44 }
        }
    }
    // As the sheet and the detail show them: on the window.
    Row {
        x: 22; y: 74; spacing: 14
        AppIcon { objectName: "windowIcon"; path: root.artwork; size: 30 }
        AppIcon { path: root.square; size: 30 }
    }
}
)")),
                     qPrintable(h.warnings().join('\n')));
            h.root()->setProperty("artwork", onClear);
            h.root()->setProperty("square", allWhite);
            const auto at = [](QQuickItem* item, qreal x, qreal y) {
                return item->mapToScene(QPointF(x, y)).toPoint();
            };
            const auto middleIsWhite = [&] {
                const QImage picture = h.shoot(QStringLiteral("apps"), QStringLiteral("white-icons"));
                for (const char* name : {"artworkIcon", "squareIcon", "windowIcon"}) {
                    QQuickItem* icon = h.item(name);
                    if (!icon || picture.pixelColor(at(icon, icon->width() / 2, icon->height() / 2)).lightness() < 250)
                        return false;
                }
                return true;
            };
            QTRY_VERIFY(middleIsWhite());
            const QImage picture = h.shoot(QStringLiteral("apps"), QStringLiteral("white-icons"));
            const auto lightness = [](QColor c) { return c.lightness(); };
            for (const char* name : {"artworkIcon", "windowIcon"}) {
                QQuickItem* icon = h.item(name);
                // The tile, between its edge and the icon; the ground just left of the tile.
                const QColor tile = picture.pixelColor(at(icon, 2, icon->height() / 2));
                const QColor ground = picture.pixelColor(at(icon, -3, icon->height() / 2));
                const QColor white = picture.pixelColor(at(icon, icon->width() / 2, icon->height() / 2));
                const QString seen = QStringLiteral("%1: tile %2 on %3, white %4")
                                         .arg(QString::fromLatin1(name), tile.name(), ground.name(), white.name());
                QVERIFY2(std::abs(lightness(tile) - lightness(ground)) >= 10, qPrintable(seen));
                QVERIFY2(lightness(white) - lightness(tile) >= 20, qPrintable(seen));
            }
            QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
        }
    }

    // Apps removed elsewhere that keep nothing here (a package's Vim, a Toolbox IDE): the sheet says
    // what to do, with paths as the rows write them and never broken after a "/", and one button
    // that closes it; nothing to tick, no Move.
    void aSheetWithNothingToMoveSaysWhatToDo() {
        AppsHome f;
        const std::string system = std::string(parentPath(f.t.home)) + "/usr/share/applications/vim.desktop";
        write(system, "[Desktop Entry]\nType=Application\nName=Vim\n");
        AppInfo vim;
        vim.bundle = AppBundle{system, "vim", "Vim", 3'700'000};
        vim.bundle.desktop = DesktopFacts{AppSource::package, system, "/usr/bin/vim", {}, "", "vim", {}, false};
        const std::string install = f.t.home + "/.local/share/JetBrains/Toolbox/apps/intellij-idea-community-edition";
        AppInfo idea;
        idea.bundle = AppBundle{write(install + "/bin/idea.sh", "#!/bin/sh\n"), "jetbrains-idea-ce",
                                "IntelliJ IDEA Community Edition", 900'000'000};
        idea.bundle.desktop = DesktopFacts{AppSource::userLocal,
                                           f.t.home + "/.local/share/applications/jetbrains-idea-ce.desktop",
                                           idea.bundle.path,
                                           {},
                                           "",
                                           "",
                                           {},
                                           false};
        idea.bundle.desktop->installFolder = install;
        idea.bundle.desktop->installManager = "JetBrains Toolbox";
        f.inventory->push_back(vim);
        f.inventory->push_back(idea);
        f.t.scan({});
        QmlHarness h;
        AppsPageModel* model = nullptr;
        openScreen(h, f.t, model);
        QVERIFY(model);
        for (const auto& [app, picture] :
             {std::pair{vim, "sheet-nothing-package"}, std::pair{idea, "sheet-nothing-toolbox"}}) {
            for (const bool dark : {false, true}) {
                h.setAppearance({.dark = dark, .reduceMotion = false, .accent = std::nullopt});
                model->select(QString::fromStdString(app.bundle.path));
                QTRY_VERIFY(!model->running());
                model->requestUninstall();
                QTRY_VERIFY(h.item("uninstallCancel")->isVisible());
                QVERIFY(!model->sheet()->choosable());
                QVERIFY(!h.item("uninstallMove")->isVisible());
                QVERIFY(!h.item("uninstallList")->isVisible());
                QVERIFY(!h.item("uninstallSubtitle")->isVisible());
                QCOMPARE(h.item("uninstallCancel")->property("text").toString(), QStringLiteral("Close"));
                QQuickItem* sentence = h.item("uninstallRefusal");
                const QString text = sentence->property("text").toString();
                QVERIFY2(!text.contains(QString::fromStdString(f.t.home)), qPrintable(text));
                // However wide the sheet, no line of the sentence ends right after a path's first "/"
                // (a path longer than a line still breaks somewhere).
                for (int width = 120; width <= 460; ++width) {
                    QTextLayout layout(text, sentence->property("font").value<QFont>());
                    QTextOption option;
                    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                    layout.setTextOption(option);
                    layout.beginLayout();
                    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                        line.setLineWidth(width);
                        QString shown = text.mid(line.textStart(), line.textLength());
                        shown.remove(QChar(0x2060));
                        shown = shown.trimmed();
                        QVERIFY2(!shown.endsWith(QLatin1String("~/")) && !shown.endsWith(QLatin1String(" /")) &&
                                     shown != QLatin1String("/"),
                                 qPrintable(shown));
                    }
                    layout.endLayout();
                }
                h.shoot("apps", picture);
                QQuickItem* close = h.item("uninstallCancel");
                QTest::mouseClick(&h.view(), Qt::LeftButton, Qt::NoModifier,
                                  close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint());
                QTRY_VERIFY(!model->sheetOpen());
            }
        }
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    void theScreenAndItsSheetInLightAndDark() {
        AppsHome f;
        QmlHarness h;
        AppsPageModel* model = nullptr;
        openScreen(h, f.t, model, QStringLiteral("Debian"));
        QVERIFY(model);
        model->select(QString::fromStdString(f.notes));
        QTRY_VERIFY(!model->running());
        // Tab reaches every control shown, with an app chosen that can be uninstalled.
        QStringList missed;
        QTRY_VERIFY2((missed = missedByTab(h.view())).isEmpty(), qPrintable(missed.join(QStringLiteral(", "))));

        // The sheet, heard whole as it opens: the focus starts on Cancel, Return does not confirm,
        // Escape cancels.
        model->requestUninstall();
        QTRY_VERIFY(h.item("uninstallCancel")->hasActiveFocus());
        auto* uninstallPopup = h.root()->findChild<QObject*>("uninstallPopup");
        QVERIFY(uninstallPopup);
        QCOMPARE(testing::heardPopup(uninstallPopup),
                 testing::dialogHeard(QStringLiteral("Uninstall Notes?"),
                                      QStringLiteral("These 3 items will move to the Trash. You can undo for 7 days. "
                                                     "Move 16 KB to Trash.")));
        QCOMPARE(testing::heardFocus(h.view()), (testing::HeardFocus{"Cancel", false}));
        // Each row is heard once, with where it is and its size; its tick box is the one check box.
        for (int i = 0; i < 3; ++i) {
            QQuickItem* row = h.item(qPrintable(QStringLiteral("uninstallRow-%1").arg(i)));
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(row);
            QVERIFY(face);
            QCOMPARE(face->role(), QAccessible::ListItem);
            QVERIFY2(face->text(QAccessible::Name).count(QStringLiteral(", ")) >= 2,
                     qPrintable(face->text(QAccessible::Name)));
            int boxes = 0;
            for (QQuickItem* inside : row->findChildren<QQuickItem*>()) {
                QAccessibleInterface* part = QAccessible::queryAccessibleInterface(inside);
                if (part && part->role() == QAccessible::CheckBox && inside->isVisible()) ++boxes;
            }
            QCOMPARE(boxes, 1);
        }
        QTest::keyClick(&h.view(), Qt::Key_Return);  // presses Cancel at most
        QTRY_VERIFY(!model->sheetOpen());
        QVERIFY(!model->busy() && exists(f.notes));
        model->requestUninstall();
        QTRY_VERIFY(h.item("uninstallMove")->isVisible());
        h.item("uninstallMove")->forceActiveFocus();
        QTest::keyClick(&h.view(), Qt::Key_Enter);
        QTest::keyClick(&h.view(), Qt::Key_Return);
        QVERIFY(model->sheetOpen() && !model->busy());
        // Closed, the sheet forgets its rows; none of them comes up as it goes.
        QList<QPointer<QQuickItem>> ticks;
        for (int i = 0; i < 3; ++i) ticks << h.item(qPrintable(QStringLiteral("uninstallTick-%1").arg(i)));
        QTest::keyClick(&h.view(), Qt::Key_Escape);
        QTRY_VERIFY(!model->sheetOpen());
        for (const QPointer<QQuickItem>& tick : ticks) QVERIFY(!tick || !tick->isVisible());
        QVERIFY(exists(f.notes));

        // Clearing caches deletes them for good: the alert opens on Cancel, and Return cancels.
        model->requestClearCaches();
        auto* cachesAlert = h.root()->findChild<QObject*>("clearCachesAlert");
        QVERIFY(cachesAlert);
        QTRY_VERIFY(cachesAlert->property("opened").toBool());
        QCOMPARE(
            testing::heardPopup(cachesAlert),
            testing::dialogHeard(
                QStringLiteral("Clear Notes's caches?"),
                QStringLiteral("Temporary files Notes rebuilds on its own. They're deleted, not moved to the Trash.")));
        QCOMPARE(testing::heardFocus(h.view()), (testing::HeardFocus{"Cancel", true}));
        QTest::keyClick(&h.view(), Qt::Key_Return);
        QTRY_VERIFY(!cachesAlert->property("visible").toBool());
        QVERIFY(!model->busy() && exists(f.caches + "/blob"));

        for (const bool dark : {false, true}) {
            h.setAppearance({.dark = dark, .reduceMotion = false, .accent = std::nullopt});
            model->setQuery("");
            model->select(QString::fromStdString(f.notes));
            QVERIFY(postedCallsHandled());
            h.shoot("apps", "list");
            model->requestUninstall();
            QTRY_VERIFY(h.item("uninstallCancel")->isVisible());
            h.shoot("apps", "sheet");
            model->cancelUninstall();
            model->select(QString::fromStdString(f.tool));
            QTRY_VERIFY(!model->running());
            model->requestUninstall();
            QTRY_VERIFY(h.item("uninstallCancel")->isVisible());
            h.shoot("apps", "outcome");
            model->pick()->dismiss();
            model->setQuery("zzz");
            QTRY_COMPARE(model->rows()->rowCount(), 0);
            h.shoot("apps", "empty-search");
        }
        // The strip of an uninstall, with its Undo.
        model->cancelUninstall();
        model->setQuery("");
        model->select(QString::fromStdString(f.notes));
        QTRY_VERIFY(!model->running());
        model->requestUninstall();
        model->confirmUninstall();
        QTRY_VERIFY(!model->busy());
        for (const bool dark : {false, true}) {
            h.setAppearance({.dark = dark, .reduceMotion = false, .accent = std::nullopt});
            h.shoot("apps", "moved");
        }
        // The strip's Undo puts the app back.
        const auto undo = h.items(h.item("appsOutcome"), "outcomeAction");
        QCOMPARE(undo.size(), 1);
        QTest::mouseClick(
            &h.view(), Qt::LeftButton, Qt::NoModifier,
            undo.first()->mapToScene(QPointF(undo.first()->width() / 2, undo.first()->height() / 2)).toPoint());
        QTRY_COMPARE(model->pick()->outcome()->text(), QStringLiteral("Put Notes back where it was"));
        QVERIFY(exists(f.notes + "/Contents/MacOS/Notes"));
        QVERIFY(settled(f.t));  // the rescan the undo asks for as it ends
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }
};

QTEST_MAIN(AppsTest)
#include "apps_test.moc"
