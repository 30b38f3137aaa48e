// SPDX-License-Identifier: GPL-3.0-or-later
// A launcher app's whole life in one session and across restarts: uninstalled here and put back,
// trashed by hand and reinstalled. What its data counts as (a cache of Cleanup, the app's own, a
// leftover) follows whether the app is installed, whatever was recorded on the way.

#include <QThread>

#include "core/apps/apps_model.h"
#include "core/apps/gone_apps.h"
#include "core/apps/leftovers.h"
#include "core/storage/app_bundle_scanner.h"
#include "platform/desktop_apps.h"
#include "session_fixture.h"
#include "support/path_text.h"
#include "test_support/scoped_variable.h"

namespace quillmoor::test {
namespace {

class SessionAppLife : public SessionFixture {
protected:
    SessionAppLife() {
        image = dir.write("home/Apps/Foo.AppImage",
                          "\x7f"
                          "ELF foo");
        writeEntry();
        icon = dir.write("home/.local/share/icons/hicolor/48x48/apps/foo.png", "png");
        cache = std::string(parentPath(dir.write("home/.cache/foo/blob", "cached")));
        settings = std::string(parentPath(dir.write("home/.config/foo/settings.ini", "a=1")));
    }

    ~SessionAppLife() override {
        // Before the desktop's folders are the host's again.
        session.reset();
        drain();
    }

    void writeEntry() {
        entry = dir.write("home/.local/share/applications/foo.desktop",
                          "[Desktop Entry]\nType=Application\nName=Foo\nIcon=foo\nExec=" + image + "\n");
    }
    void writeImage() {
        dir.write("home/Apps/Foo.AppImage",
                  "\x7f"
                  "ELF foo");
    }

    // Foo as the launcher lists it: its desktop id is its entry's name less ".desktop".
    AppInfo foo() const {
        AppInfo app;
        app.bundle = AppBundle{image, "foo", "Foo", 4096};
        app.bundle.desktop = DesktopFacts{AppSource::appImage, entry, image, {}, "", "", {}, false};
        if (ownIcon) {
            app.bundle.desktop->icon = "foo";
            app.bundle.desktop->icons = {{icon, 3}};
        }
        app.data = {DataLocation{DataLocationKind::caches, cache, 6},
                    DataLocation{DataLocationKind::preferences, settings, 3}};
        return app;
    }

    // A session whose inventory lists Foo while its program is there, started on what is cached.
    void begin() {
        gone = std::make_shared<GoneApps>(home);
        auto d = deps();
        d.goneApps = gone;
        d.inventory = [this](const QuillmoorSession::InventoryRequest& request) {
            if (realInventory) {
                platform::DesktopPlaces places;
                places.applicationFolders = {home + "/.local/share/applications"};
                places.home = home;
                places.dpkgRoot = dir / "no-dpkg";
                // As the storage measuring hands them on: where the scan saw AppImages.
                if (request.extras) places.appImageFolders = request.extras->appImageFolders;
                return std::optional(
                    QCoro::waitFor(AppsModel::inventory(request.queues, AppBundleScanner::desktopBundles(places), home,
                                                        nullptr, QualityOfService::utility, {})));
            }
            // The launcher lists an app by its entry: an AppImage back without one is not listed.
            const bool listed = exists(image) && (!listedByEntry || exists(entry));
            return std::optional(listed ? std::vector<AppInfo>{foo()} : std::vector<AppInfo>{});
        };
        d.programBack = [this](const std::string& program) {
            if (QThread::currentThread() == QCoreApplication::instance()->thread()) ++programLooksOnGui;
            return gone->isBack(program);
        };
        d.leftLaunchers = [this] {
            platform::DesktopPlaces places;
            places.applicationFolders = {home + "/.local/share/applications"};
            places.home = home;
            return Leftovers::leftFiles(platform::leftLaunchers(places));
        };
        session = std::make_unique<QuillmoorSession>(d);
        QCoro::waitFor(session->start(false));
        fed = scans.scans.size();
    }
    void restart() {
        session.reset();
        drain();
        begin();
    }

    // Feeds each scan the session starts as the walker would walk it now (the app's cache folder
    // is a cache, or a leftover while its app is known gone; its settings only ever a leftover),
    // until the scans and the apps check after them come to rest.
    void settleScans() {
        for (int round = 0; round < 8; ++round) {
            bool started = false;
            ASSERT_TRUE(waitFor([&] {
                settle(1);
                started = scans.scans.size() > fed;
                return started || rested();
            }));
            if (!started) {
                settle();
                if (scans.scans.size() == fed && rested()) return;
                continue;
            }
            auto& next = *scans.scans[fed++];
            std::vector<Hit> hits;
            const bool left = gone->known("foo");
            if (exists(cache)) hits.push_back(hit(left ? "appLeftovers" : "caches", ".cache/foo", 6, true));
            if (exists(settings) && left) hits.push_back(hit("appLeftovers", ".config/foo", 3, true));
            if (exists(entry) && gone->isLeftFile(entry))
                hits.push_back(hit("appLeftovers", ".local/share/applications/foo.desktop", 1));
            if (exists(icon) && gone->isLeftFile(icon))
                hits.push_back(hit("appLeftovers", ".local/share/icons/hicolor/48x48/apps/foo.png", 1));
            batch(next, std::move(hits));
            finish(next, 1, walkedExtras());
        }
        ADD_FAILURE() << "the scans did not come to rest";
    }
    // What the walker reports of the home besides findings: the folders holding "*.AppImage"
    // files, the Trash's included, links never followed.
    ScanExtras walkedExtras() const {
        std::set<std::string> folders;
        std::error_code error;
        namespace fs = std::filesystem;
        for (fs::recursive_directory_iterator it(home, fs::directory_options::skip_permission_denied, error), end;
             !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (it->is_symlink() || !it->is_regular_file() || !asciiLower(name).ends_with(".appimage")) continue;
            folders.insert(it->path().parent_path().string());
        }
        ScanExtras extras;
        extras.appImageFolders.assign(folders.begin(), folders.end());
        return extras;
    }
    bool rested() const {
        return session->phase().is(QuillmoorSession::Phase::Kind::ready) && session->inventoryIsCurrent() &&
               !session->checkingApps() && session->actionsRunning() == 0;
    }
    // A scan of now, as Scan Again starts it.
    void scanAgain() {
        [[maybe_unused]] auto task = session->rescan(QualityOfService::userInitiated);
        settleScans();
    }

    std::vector<std::string> inFinding(const std::string& ruleID) const {
        std::vector<std::string> out;
        for (const auto& f : session->findings())
            if (f.rule.id == ruleID)
                for (const auto& item : f.items) out.push_back(item.path);
        return out;
    }
    std::vector<std::string> leftovers() const {
        std::vector<std::string> out;
        if (const auto groups = session->leftovers())
            for (const auto& group : *groups)
                for (const auto& item : group.items) out.push_back(item.path);
        std::sort(out.begin(), out.end());
        return out;
    }

    // As before the app went: its cache is Cleanup's, nothing is left over, nothing recorded.
    void expectWhole() {
        EXPECT_TRUE(exists(image) && exists(entry) && exists(cache) && exists(settings));
        EXPECT_EQ(inFinding("caches"), std::vector<std::string>{cache});
        EXPECT_TRUE(leftovers().empty());
        EXPECT_EQ(session->appInventory().size(), 1u);
        EXPECT_FALSE(session->trashedApps().contains("foo") || session->trashedApps().contains("foo.desktop"));
        EXPECT_FALSE(gone->known("foo"));
    }

    std::string image, entry, icon, cache, settings;
    bool listedByEntry = false;  // the inventory lists Foo only while its entry is there too
    bool ownIcon = false;        // Foo's entry shows an icon no other entry shows
    bool realInventory = false;  // the launcher's apps of the fixture home, as the app lists them
    std::shared_ptr<GoneApps> gone;
    std::size_t fed = 0;
    std::atomic<int> programLooksOnGui = 0;  // looks for a gone program made on the GUI thread
    // The desktop's folders and Trash are the fixture home's.
    const ScopedVariable configHome{"XDG_CONFIG_HOME", home + "/.config"};
    const ScopedVariable dataHome{"XDG_DATA_HOME", home + "/.local/share"};
};

// Uninstall, then Undo: the app and its data are as they were, in this session and the next.
TEST_F(SessionAppLife, UndoOfAnUninstallBringsTheAppBackWhole) {
    struct Case {
        const char* name;
        bool watcherSawIt;  // the Trash watcher reported the move and the apps were listed again
        bool restartBeforeUndo;
    };
    for (const Case& c : {Case{"undo at once", false, false}, Case{"undo after the watcher saw it", true, false},
                          Case{"undo after a restart", true, true}}) {
        SCOPED_TRACE(c.name);
        begin();
        scanAgain();
        expectWhole();

        // The defaults: the app, its entry and its cache go; its settings stay.
        const UninstallPlan plan(foo());
        ASSERT_TRUE(std::holds_alternative<CleanReport>(QCoro::waitFor(session->uninstall(plan))));
        settleScans();
        EXPECT_FALSE(exists(image) || exists(cache));
        EXPECT_EQ(leftovers(), std::vector<std::string>{settings});
        if (c.watcherSawIt) {
            session->appLeft("foo", "Foo");
            QCoro::waitFor(session->refreshApps());
            settleScans();
        }
        if (c.restartBeforeUndo) restart();

        EXPECT_FALSE(QCoro::waitFor(session->undoUninstall()).restored.empty());
        settleScans();
        expectWhole();
        restart();
        scanAgain();
        expectWhole();
        session.reset();
        drain();
    }
}

// Trashed by hand and installed again (or recorded gone by an earlier run while installed): its
// data is its own again, now and after a restart.
TEST_F(SessionAppLife, AReinstalledAppOwnsItsDataAgain) {
    struct Case {
        const char* name;
        bool restart;  // between the reinstall and the scan that follows it
    };
    for (const Case& c : {Case{"reinstalled while running", false}, Case{"reinstalled, then restarted", true}}) {
        SCOPED_TRACE(c.name);
        begin();
        scanAgain();
        const auto moved = trash.moveToTrash(image);
        ASSERT_FALSE(moved.error);
        session->appLeft("foo", "Foo");
        QCoro::waitFor(session->refreshApps());
        settleScans();
        EXPECT_EQ(leftovers(), (std::vector<std::string>{cache, settings, entry, icon}));

        ASSERT_EQ(::rename(moved.trashed.c_str(), image.c_str()), 0);
        if (c.restart) {
            restart();
        } else {
            QCoro::waitFor(session->refreshApps());
            settleScans();
        }
        scanAgain();
        expectWhole();
        restart();
        scanAgain();
        expectWhole();
        session.reset();
        drain();
    }

    // Recorded gone by an earlier run, yet installed: never treated as gone.
    std::map<std::string, TrashedApp> stale{{"foo", TrashedApp{"Foo", clock.get()}}};
    defaults->set(QuillmoorSession::trashedAppsKey, platform::DefaultsValue::data(json::dump(toJson(stale))));
    std::filesystem::remove(dir / "support/scan-cache.json");
    begin();
    scanAgain();
    expectWhole();
}

// An app is gone only while its program is. Uninstalled with its settings kept, Foo comes back the
// ways a user brings it back: its program at the path it was recorded under makes its data its own
// again, with or without its entry, now and after a restart, and the old uninstall's undo finds the
// place taken. Its entry back alone starts nothing and is offered with the settings. So too when
// the Trash watcher saw the uninstall's move only once the apps were listed without Foo.
TEST_F(SessionAppLife, AnAppIsGoneOnlyWhileItsProgramIs) {
    struct Case {
        const char* name;
        bool program, entry, restart;
        std::vector<std::string> left;  // relative to home
        bool watcherSawIt = false;      // the watcher reported the uninstall's move after the listing
    };
    const std::vector<Case> cases{
        {"program back without its entry", true, false, false, {}},
        {"program back with its entry", true, true, false, {}},
        {"entry back alone",
         false,
         true,
         false,
         {".config/foo", ".local/share/applications/foo.desktop", ".local/share/icons/hicolor/48x48/apps/foo.png"}},
        {"program back without its entry, then a restart", true, false, true, {}},
        {"both back, then a restart", true, true, true, {}},
        {"seen by the watcher, program back without its entry", true, false, false, {}, true},
        {"seen by the watcher, program back with its entry", true, true, false, {}, true},
        {"seen by the watcher, program back without its entry, then a restart", true, false, true, {}, true},
    };
    listedByEntry = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin();
        scanAgain();
        expectWhole();
        // The defaults: the AppImage, its entry and its cache go; its settings stay.
        ASSERT_TRUE(std::holds_alternative<CleanReport>(QCoro::waitFor(session->uninstall(UninstallPlan(foo())))));
        settleScans();
        EXPECT_EQ(leftovers(), std::vector<std::string>{settings});
        ASSERT_TRUE(session->lastUninstall());
        EXPECT_EQ(session->lastUninstall()->program, image);
        if (c.watcherSawIt) {
            session->appLeft("foo", "Foo");
            QCoro::waitFor(session->refreshApps());
            settleScans();
            EXPECT_EQ(leftovers(), std::vector<std::string>{settings});
        }

        if (c.program) writeImage();
        if (c.entry) writeEntry();
        if (c.restart) restart();
        scanAgain();
        std::vector<std::string> expected;
        for (const auto& relative : c.left) expected.push_back(home + "/" + relative);
        EXPECT_EQ(leftovers(), expected);
        EXPECT_EQ(gone->known("foo"), !c.program);
        EXPECT_EQ(session->goneNames().contains("foo"), !c.program);
        EXPECT_EQ(session->appInventory().size(), c.program && c.entry ? 1u : 0u);
        if (c.program) {
            // The old copy cannot go back where the new one is.
            const RestoreReport undone = QCoro::waitFor(session->undoUninstall());
            EXPECT_EQ(undone.skipped.count(image), 1u);
            EXPECT_EQ(slurp(image),
                      "\x7f"
                      "ELF foo");
            settleScans();
            EXPECT_TRUE(leftovers().empty());
        }

        session.reset();
        drain();
        std::filesystem::remove(dir / "support/scan-cache.json");
        defaults->remove(QuillmoorSession::trashedAppsKey);
        defaults->remove(QuillmoorSession::lastUninstallKey);
        for (const auto& path : {image, entry, cache})
            if (exists(path)) std::filesystem::remove_all(path);
        writeImage();
        writeEntry();
        dir.write("home/.cache/foo/blob", "cached");
    }
}

// A launcher app that goes while the session runs leaves its data listed in Leftovers, one group
// under its name, without a Scan Again of the user's; and so after a restart. Trashed with its
// entry, it leaves the icon only that entry showed.
TEST_F(SessionAppLife, ALauncherAppThatGoesLeavesItsDataListed) {
    enum class Way {
        noticeThenListed,
        noticeDuringAScan,
        noNoticeScanAgain,
        uninstalledHere,
        withEntryNoticed,
        withEntryScanAgain
    };
    struct Case {
        const char* name;
        Way way;
        std::vector<std::string> left;  // relative to home
    };
    // Trashed by hand, the AppImage leaves its launcher entry and icon too, which start nothing now.
    const std::vector<std::string> byHand{".cache/foo", ".config/foo", ".local/share/applications/foo.desktop",
                                          ".local/share/icons/hicolor/48x48/apps/foo.png"};
    const std::vector<std::string> withEntry{".cache/foo", ".config/foo",
                                             ".local/share/icons/hicolor/48x48/apps/foo.png"};
    const std::vector<Case> cases{
        {"the watcher's notice, then the apps listed again", Way::noticeThenListed, byHand},
        {"the notice while a scan runs", Way::noticeDuringAScan, byHand},
        {"no notice, then Scan Again", Way::noNoticeScanAgain, byHand},
        {"uninstalled here with its settings kept", Way::uninstalledHere, {".config/foo"}},
        {"trashed with its entry, the watcher's notice", Way::withEntryNoticed, withEntry},
        {"trashed with its entry, no notice, then Scan Again", Way::withEntryScanAgain, withEntry},
    };
    ownIcon = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin();
        scanAgain();
        expectWhole();
        switch (c.way) {
            case Way::noticeThenListed:
                ASSERT_FALSE(trash.moveToTrash(image).error);
                session->appLeft("foo", "Foo");
                QCoro::waitFor(session->refreshApps());
                break;
            case Way::noticeDuringAScan: {
                [[maybe_unused]] auto scanning = session->rescan(QualityOfService::userInitiated);
                ASSERT_TRUE(waitFor([&] { return scans.scans.size() > fed; }));
                ASSERT_FALSE(trash.moveToTrash(image).error);
                session->appLeft("foo", "Foo");
                [[maybe_unused]] auto listing = session->refreshApps();
                break;
            }
            case Way::noNoticeScanAgain: {
                ASSERT_FALSE(trash.moveToTrash(image).error);
                [[maybe_unused]] auto task = session->rescan(QualityOfService::userInitiated);
                break;
            }
            case Way::uninstalledHere: {
                const auto result = QCoro::waitFor(session->uninstall(UninstallPlan(foo())));
                ASSERT_TRUE(std::holds_alternative<CleanReport>(result));
                break;
            }
            case Way::withEntryNoticed:
                ASSERT_FALSE(trash.moveToTrash(image).error);
                ASSERT_FALSE(trash.moveToTrash(entry).error);
                session->appLeft("foo", "Foo");
                QCoro::waitFor(session->refreshApps());
                break;
            case Way::withEntryScanAgain: {
                ASSERT_FALSE(trash.moveToTrash(image).error);
                ASSERT_FALSE(trash.moveToTrash(entry).error);
                [[maybe_unused]] auto task = session->rescan(QualityOfService::userInitiated);
                break;
            }
        }
        settleScans();
        std::vector<std::string> expected;
        for (const auto& relative : c.left) expected.push_back(home + "/" + relative);
        std::sort(expected.begin(), expected.end());
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run == 0 ? "now" : "after a restart");
            EXPECT_EQ(leftovers(), expected);
            EXPECT_TRUE(session->appInventory().empty());
            ASSERT_TRUE(session->leftovers());
            ASSERT_EQ(session->leftovers()->size(), 1u);
            EXPECT_EQ(session->leftovers()->front().displayName, std::optional<std::string>("Foo"));
            restart();
            scanAgain();
        }

        // Put back for the next case, as a reinstall would.
        session.reset();
        drain();
        std::filesystem::remove(dir / "support/scan-cache.json");
        defaults->remove(QuillmoorSession::trashedAppsKey);
        defaults->remove(QuillmoorSession::lastUninstallKey);
        if (!exists(image)) writeImage();
        if (!exists(entry)) writeEntry();
        if (!exists(cache)) dir.write("home/.cache/foo/blob", "cached");
        if (!exists(icon)) dir.write("home/.local/share/icons/hicolor/48x48/apps/foo.png", "png");
    }
}

// Two copies of Foo, listed as the launcher lists them: 2.1 with its entry, 2.2 with an entry of
// its own or none, in 2.1's folder or in one of the home's folders of programs. Once 2.1 and its
// entry go to the Trash by hand, nothing 2.2 runs on is a leftover, now, after a Scan Again and
// after a restart.
TEST_F(SessionAppLife, DataAnotherCopyUsesIsNeverALeftover) {
    struct Case {
        const char* name;
        const char* newer;  // the second copy's file, in the home
        bool newerEntry;
    };
    const std::vector<Case> cases{
        {"2.2 with its entry", "Apps/Foo-2.2.AppImage", true},
        {"2.2 without an entry", "Apps/Foo-2.2.AppImage", false},
        {"2.2 with its architecture, without an entry", "Apps/Foo-2.2-x86_64.AppImage", false},
        {"2.2 in ~/bin without an entry", "bin/Foo-2.2.AppImage", false},
        {"2.2 in ~/Applications with its entry", "Applications/Foo.AppImage", true},
        {"2.2 in ~/.local/bin without an entry", ".local/bin/foo-2.2-x86_64.AppImage", false},
    };
    realInventory = true;
    std::filesystem::remove(image);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image = dir.write("home/Apps/Foo-2.1.AppImage", "AI");
        writeEntry();
        const std::string newer = dir.write(std::string("home/") + c.newer, "AI");
        const std::string newerEntry = home + "/.local/share/applications/foo-2.2.desktop";
        if (c.newerEntry)
            dir.write("home/.local/share/applications/foo-2.2.desktop",
                      "[Desktop Entry]\nType=Application\nName=Foo\nIcon=foo\nExec=" + newer + "\n");
        for (const auto& path : {image, newer}) ::chmod(path.c_str(), 0755);
        begin();
        scanAgain();
        EXPECT_EQ(session->appInventory().size(), c.newerEntry ? 2u : 1u);
        EXPECT_EQ(inFinding("caches"), std::vector<std::string>{cache});

        ASSERT_FALSE(trash.moveToTrash(image).error);
        ASSERT_FALSE(trash.moveToTrash(entry).error);
        session->appLeft("foo", "Foo");
        QCoro::waitFor(session->refreshApps());
        settleScans();
        EXPECT_TRUE(leftovers().empty());
        EXPECT_FALSE(gone->known("foo"));
        scanAgain();
        EXPECT_TRUE(leftovers().empty());
        restart();
        scanAgain();
        EXPECT_TRUE(leftovers().empty());
        EXPECT_EQ(inFinding("caches"), std::vector<std::string>{cache});

        session.reset();
        drain();
        std::filesystem::remove(dir / "support/scan-cache.json");
        defaults->remove(QuillmoorSession::trashedAppsKey);
        for (const auto& path : {newer, newerEntry}) std::filesystem::remove(path);
    }
}

// Foo 2.1 goes, uninstalled here (its data kept where another copy uses it) or moved to the
// Trash by hand with its entry; the desktop Trash's report, a new listing of the apps and a restart
// then come in any order. Beside a copy 2.2, with an entry of its own or none, in 2.1's folder or in
// "~/bin", nothing is offered and the data stays, now, after Scan Again and after a restart; with
// no copy, what 2.1 left is.
// Whether a program is back is never looked up on the GUI thread.
TEST_F(SessionAppLife, LeftoversAreTheDiskOfNowWhateverOrderThingsArriveIn) {
    enum class Step { report, listing, restart };
    struct Order {
        const char* name;
        bool byHand;
        std::vector<Step> steps;
    };
    const std::vector<Order> orders{
        {"uninstalled; report; listing", false, {Step::report, Step::listing}},
        {"uninstalled; listing; report", false, {Step::listing, Step::report}},
        {"uninstalled; listing; report; restart", false, {Step::listing, Step::report, Step::restart}},
        {"uninstalled; report; restart; listing", false, {Step::report, Step::restart, Step::listing}},
        {"uninstalled; restart", false, {Step::restart}},
        {"by hand; report; listing", true, {Step::report, Step::listing}},
        {"by hand; listing; report", true, {Step::listing, Step::report}},
        {"by hand; listing; restart", true, {Step::listing, Step::restart}},
        {"by hand; restart", true, {Step::restart}},
    };
    enum class Copy { none, withoutEntry, withEntry, inBinWithoutEntry };
    realInventory = true;
    std::filesystem::remove(image);
    std::filesystem::remove(entry);
    const std::string newerEntry = home + "/.local/share/applications/foo-2.2.desktop";
    for (const Copy copy : {Copy::none, Copy::withoutEntry, Copy::withEntry, Copy::inBinWithoutEntry}) {
        for (const Order& order : orders) {
            SCOPED_TRACE(std::string(order.name) + (copy == Copy::none           ? ", no other copy"
                                                    : copy == Copy::withoutEntry ? ", 2.2 without an entry"
                                                    : copy == Copy::inBinWithoutEntry
                                                        ? ", 2.2 in ~/bin without an entry"
                                                        : ", 2.2 with its entry"));
            image = dir.write("home/Apps/Foo-2.1.AppImage", "AI");
            ::chmod(image.c_str(), 0755);
            writeEntry();
            std::string newer;
            if (copy != Copy::none) {
                newer = dir.write(copy == Copy::inBinWithoutEntry ? "home/bin/Foo-2.2-x86_64.AppImage"
                                                                  : "home/Apps/Foo-2.2-x86_64.AppImage",
                                  "AI");
                ::chmod(newer.c_str(), 0755);
            }
            if (copy == Copy::withEntry)
                dir.write("home/.local/share/applications/foo-2.2.desktop",
                          "[Desktop Entry]\nType=Application\nName=Foo\nExec=" + newer + "\n");
            begin();
            scanAgain();
            ASSERT_EQ(session->appInventory().size(), copy == Copy::withEntry ? 2u : 1u);
            const AppInfo older = *std::find_if(session->appInventory().begin(), session->appInventory().end(),
                                                [&](const AppInfo& app) { return app.bundle.path == image; });

            if (order.byHand) {
                ASSERT_FALSE(trash.moveToTrash(image).error);
                ASSERT_FALSE(trash.moveToTrash(entry).error);
            } else {
                ASSERT_TRUE(
                    std::holds_alternative<CleanReport>(QCoro::waitFor(session->uninstall(UninstallPlan(older)))));
                settleScans();
            }
            for (const Step step : order.steps) {
                switch (step) {
                    case Step::report:
                        session->appLeft("foo", "Foo");
                        break;
                    case Step::listing:
                        QCoro::waitFor(session->refreshApps());
                        break;
                    case Step::restart:
                        // Started again, the app scans.
                        restart();
                        [[maybe_unused]] auto task = session->rescan(QualityOfService::utility);
                        break;
                }
                settleScans();
            }
            EXPECT_FALSE(exists(image));

            std::vector<std::string> expected;
            if (copy == Copy::none && order.byHand) expected = {cache, settings};
            if (copy == Copy::none && !order.byHand) expected = {settings};
            for (const char* when : {"at once", "after Scan Again", "after a restart"}) {
                SCOPED_TRACE(when);
                if (std::string(when) == "after Scan Again") scanAgain();
                if (std::string(when) == "after a restart") {
                    restart();
                    scanAgain();
                }
                EXPECT_EQ(leftovers(), expected);
                if (copy != Copy::none) {
                    EXPECT_TRUE(exists(cache) && exists(settings));
                }
            }
            EXPECT_EQ(programLooksOnGui.load(), 0);

            session.reset();
            drain();
            std::filesystem::remove(dir / "support/scan-cache.json");
            defaults->remove(QuillmoorSession::trashedAppsKey);
            defaults->remove(QuillmoorSession::lastUninstallKey);
            for (const auto& path : {entry, newer, newerEntry})
                if (!path.empty()) std::filesystem::remove(path);
            if (!exists(cache)) dir.write("home/.cache/foo/blob", "cached");
        }
    }
}

// A copy of Foo that the launcher does not list, wherever the home keeps programs it runs: the
// desktop's Downloads or Desktop folder (as "user-dirs.dirs" names it), or a folder in which the
// scan saw an AppImage, also where a link of the user's leads Downloads out of the home. There
// from the start, moved there while the sheet is open, downloaded after the apps were listed or
// arriving after the uninstall, it keeps Foo's data: the sheet ticks none of it (the uninstall
// keeps what it ticked, saying why), it stays in place and is never a leftover, now, after Scan
// Again and after a restart. A copy in the Trash is none.
TEST_F(SessionAppLife, ACopyWhereverTheHomeKeepsProgramsKeepsItsData) {
    enum class Arrives { atStart, whileSheetOpen, beforeUninstall, afterUninstall };
    struct Case {
        const char* name;
        const char* copy;  // the copy's file in the home; empty: none
        Arrives arrives;
        const char* userDirs;    // the "user-dirs.dirs" text, if any
        const char* before;      // another AppImage there from the start, if any
        bool keeps;              // whether the copy keeps Foo's data
        bool linkedOut = false;  // the copy lies out of the home, in "~/Linked", a link
    };
    const std::string translated =
        "T\xe9l\xe9"
        "chargements";  // not UTF-8
    const std::string translatedDirs = "XDG_DOWNLOAD_DIR=\"$HOME/" + translated + "\"\n";
    const std::string translatedCopy = translated + "/Foo.AppImage";
    const std::vector<Case> cases{
        {"in Downloads from the start", "Downloads/Foo.AppImage", Arrives::atStart, nullptr, nullptr, true},
        {"on the Desktop from the start", "Desktop/foo-2.2-x86_64.AppImage", Arrives::atStart, nullptr, nullptr, true},
        {"in a translated Downloads from the start", translatedCopy.c_str(), Arrives::atStart, translatedDirs.c_str(),
         nullptr, true},
        {"in a scanned folder from the start", "Tools/Foo.AppImage", Arrives::atStart, nullptr, nullptr, true},
        {"moved from ~/bin to Downloads while the sheet is open", "Downloads/Foo.AppImage", Arrives::whileSheetOpen,
         nullptr, nullptr, true},
        {"downloaded after the apps were listed", "Downloads/Foo-2.3-x86_64.AppImage", Arrives::beforeUninstall,
         nullptr, nullptr, true},
        {"in Downloads after the uninstall", "Downloads/Foo.AppImage", Arrives::afterUninstall, nullptr, nullptr, true},
        {"in a scanned folder after the uninstall", "Tools/Foo.AppImage", Arrives::afterUninstall, nullptr,
         "Tools/Other.AppImage", true},
        {"in Downloads, a link out of the home", "Downloads/Foo.AppImage", Arrives::atStart,
         "XDG_DOWNLOAD_DIR=\"$HOME/Linked\"\n", nullptr, true, true},
        {"in the Trash", ".local/share/Trash/files/Foo.AppImage", Arrives::atStart, nullptr, nullptr, false},
    };
    realInventory = true;
    std::filesystem::remove(image);
    std::filesystem::remove(entry);
    dir.mkdir("outside");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image = dir.write("home/Apps/Foo-2.1.AppImage", "AI");
        ::chmod(image.c_str(), 0755);
        writeEntry();
        if (c.userDirs) dir.write("home/.config/user-dirs.dirs", c.userDirs);
        std::string copy = home + "/" + c.copy;
        const bool linkedOut = c.linkedOut;
        if (linkedOut) {
            // "~/Linked" leads out of the home; the file lies there, reached through a link too.
            ASSERT_EQ(::symlink((dir / "outside").c_str(), (home + "/Linked").c_str()), 0);
            copy = dir.write("outside/Foo.AppImage", "AI other");
            ASSERT_EQ(::symlink((home + "/Linked/Foo.AppImage").c_str(), (home + "/Downloads-Foo.AppImage").c_str()),
                      0);
        }
        if (c.before) dir.write(std::string("home/") + c.before, "AI other app");
        const std::string bin = home + "/bin/Foo.AppImage";
        if (c.arrives == Arrives::atStart && !linkedOut) dir.write(std::string("home/") + c.copy, "AI other");
        if (c.arrives == Arrives::whileSheetOpen) dir.write("home/bin/Foo.AppImage", "AI other");
        begin();
        scanAgain();
        ASSERT_EQ(session->appInventory().size(), 1u);
        const AppInfo older = session->appInventory().front();

        const UninstallPlan plan(older);
        const bool copyInSheet = (c.arrives == Arrives::atStart || c.arrives == Arrives::whileSheetOpen) && c.keeps;
        const bool keepsCache = c.keeps && c.arrives != Arrives::afterUninstall;
        int shared = 0;
        for (const auto& item : plan.items) {
            if (item.path != cache && item.path != settings) continue;
            ++shared;
            EXPECT_TRUE(!copyInSheet || !item.selected) << item.path;
        }
        EXPECT_EQ(shared, 2);
        if (c.arrives == Arrives::whileSheetOpen) {
            std::filesystem::create_directories(parentPath(copy));
            ASSERT_EQ(::rename(bin.c_str(), copy.c_str()), 0);
        }
        if (c.arrives == Arrives::beforeUninstall) dir.write(std::string("home/") + c.copy, "AI other");
        const auto result = QCoro::waitFor(session->uninstall(plan));
        ASSERT_TRUE(std::holds_alternative<CleanReport>(result));
        if (c.arrives == Arrives::beforeUninstall) {
            EXPECT_EQ(std::get<CleanReport>(result).failures,
                      (std::map<std::string, std::string>{{cache, "Another copy of Foo still uses this"}}));
        }
        settleScans();
        if (c.arrives == Arrives::afterUninstall) {
            EXPECT_EQ(leftovers(), std::vector<std::string>{settings});
            dir.write(std::string("home/") + c.copy, "AI other");
            // What the folder watcher starts when a copy arrives where it looks.
            QCoro::waitFor(session->refreshApps());
            settleScans();
        }
        EXPECT_FALSE(exists(image));
        const std::vector<std::string> expected = c.keeps ? std::vector<std::string>{} : std::vector{settings};
        for (const char* when : {"at once", "after Scan Again", "after a restart"}) {
            SCOPED_TRACE(when);
            if (std::string(when) == "after Scan Again") scanAgain();
            if (std::string(when) == "after a restart") {
                restart();
                scanAgain();
            }
            EXPECT_EQ(leftovers(), expected);
            EXPECT_TRUE(exists(settings));
            EXPECT_EQ(exists(cache), keepsCache);
        }
        EXPECT_TRUE(exists(copy));

        session.reset();
        drain();
        std::filesystem::remove(dir / "support/scan-cache.json");
        defaults->remove(QuillmoorSession::trashedAppsKey);
        defaults->remove(QuillmoorSession::lastUninstallKey);
        for (const auto& path : {copy, entry, home + "/.config/user-dirs.dirs", home + "/Linked",
                                 home + "/Downloads-Foo.AppImage", c.before ? home + "/" + c.before : std::string()})
            if (!path.empty()) std::filesystem::remove(path);
        if (!exists(cache)) dir.write("home/.cache/foo/blob", "cached");
    }
}

}  // namespace
}  // namespace quillmoor::test
