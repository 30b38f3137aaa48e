// SPDX-License-Identifier: GPL-3.0-or-later
// Uninstalling an app with its data and putting it back, and the uninstalls that must move nothing.

#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "core/apps/app_fixture.h"
#include "session_fixture.h"
#include "support/path_text.h"

namespace quillmoor::test {
namespace {

using Result = QuillmoorSession::UninstallResult;

// "Tool", the AppImage at `image` with its launcher entry `entry`, its data the folder of
// `settings`.
AppInfo toolAppImage(const std::string& image, const std::string& entry, const std::string& settings) {
    AppInfo app;
    app.bundle = AppBundle{image, "tool", "Tool", 4096};
    app.bundle.desktop = DesktopFacts{AppSource::appImage, entry, image, {}, "", "", {}, false};
    app.bundle.desktop->entryBytes = 4096;
    app.data = {DataLocation{DataLocationKind::applicationSupport, std::string(parentPath(settings)), 4096}};
    return app;
}

class SessionUninstall : public SessionFixture {
protected:
    SessionUninstall() {
        bundlePath = makeBundle(dir, "home/Applications/Notes.app", xmlInfo("tld.maker.Notes", "Notes"), "Notes");
        support = dir.write("home/Library/Application Support/tld.maker.Notes/notes.db", "\x01\x02 notes");
        prefs = dir.write("home/Library/Preferences/tld.maker.Notes.plist", "<plist/>");
    }

    UninstallPlan notesPlan(std::optional<std::string> id = "tld.maker.Notes") const {
        AppInfo app;
        app.bundle = AppBundle{bundlePath, id, "Notes", 4096};
        app.data = {DataLocation{DataLocationKind::applicationSupport, std::string(parentPath(support)), 10},
                    DataLocation{DataLocationKind::caches, home + "/Library/Caches/tld.maker.Notes", 10}};
        UninstallPlan plan(app);
        plan.items.push_back({"Preferences", prefs, 8, true, false, true});
        return plan;
    }

    static CleanReport reportOf(const Result& result) {
        EXPECT_TRUE(std::holds_alternative<CleanReport>(result));
        return std::holds_alternative<CleanReport>(result) ? std::get<CleanReport>(result) : CleanReport();
    }

    std::size_t ledgerEntries() { return QCoro::waitFor(ledger->all()).size(); }

    std::string bundlePath, support, prefs;
};

TEST_F(SessionUninstall, UninstallMovesTheAppAndItsDataAndUndoPutsThemBackAsTheyWere) {
    ready();
    const std::string executable = bundlePath + "/Contents/MacOS/Notes";
    const std::string before[] = {slurp(support), slurp(prefs), slurp(executable)};

    const CleanReport report = reportOf(QCoro::waitFor(session->uninstall(notesPlan())));
    // The caches row was never there: reported, not moved.
    EXPECT_EQ(report.failures, (std::map<std::string, std::string>{{home + "/Library/Caches/tld.maker.Notes",
                                                                    "Changed since the scan \u2014 skipped"}}));
    EXPECT_EQ(report.cleanedIDs, (std::set<std::string>{bundlePath, std::string(parentPath(support)), prefs}));
    EXPECT_FALSE(exists(bundlePath) || exists(support) || exists(prefs));
    ASSERT_TRUE(session->lastUninstall());
    EXPECT_EQ(session->lastUninstall()->id, report.batch);
    EXPECT_EQ(session->lastUninstall()->appName, "Notes");
    EXPECT_TRUE(session->recentlyUninstalled().contains("tld.maker.Notes"));
    EXPECT_EQ(session->actionsRunning(), 0);

    const RestoreReport restored = QCoro::waitFor(session->undoUninstall());
    EXPECT_EQ(restored.restored.size(), 3u);
    EXPECT_EQ((std::vector<std::string>{slurp(support), slurp(prefs), slurp(executable)}),
              std::vector<std::string>(std::begin(before), std::end(before)));
    EXPECT_FALSE(session->lastUninstall());
    EXPECT_FALSE(defaults->dictionaryValue(QuillmoorSession::lastUninstallKey));
}

// An app installed by a package manager stays; only its ticked data moves, even when a row that
// claims to be the app is slipped into the plan.
TEST_F(SessionUninstall, AFlatpakAppStaysAndOnlyItsTickedDataMoves) {
    ready();
    const std::string folder =
        makeFlatpak(dir, "home/.local/share/flatpak/app", "org.example.Tool", "[Desktop Entry]\nName=Tool\n");
    const std::string cache = dir.write("home/.var/app/org.example.Tool/cache/blob", "cached");
    AppInfo app;
    app.bundle = AppBundle{folder, "org.example.Tool", "Tool", 4096};
    app.data = {DataLocation{DataLocationKind::caches, std::string(parentPath(cache)), 6}};
    UninstallPlan plan(app);
    ASSERT_TRUE(plan.refusal);
    ASSERT_EQ(plan.items.size(), 1u);  // no row for the app itself
    plan.items.insert(plan.items.begin(), UninstallItem{"Tool", folder, 4096, true, true, true});

    const CleanReport report = reportOf(QCoro::waitFor(session->uninstall(plan)));
    EXPECT_EQ(report.failures.at(folder),
              "Remove Tool with the command below \u2014 its data can be cleaned here afterwards");
    EXPECT_EQ(report.cleanedIDs, (std::set<std::string>{std::string(parentPath(cache))}));
    EXPECT_TRUE(exists(folder + "/current/active/metadata"));
    EXPECT_FALSE(exists(cache));
    EXPECT_TRUE(session->recentlyUninstalled().empty());
}

// An AppImage is the user's own: it, its launcher entry and its ticked data go to the Trash as one
// batch, and undo puts them all back.
TEST_F(SessionUninstall, AnAppImageGoesToTheTrashWithItsEntryAndComesBack) {
    ready();
    const std::string image = dir.write("home/Apps/Tool.AppImage",
                                        "\x7f"
                                        "ELF image");
    const std::string entry = dir.write("home/.local/share/applications/tool.desktop",
                                        "[Desktop Entry]\nType=Application\nName=Tool\nExec=" + image + "\n");
    const std::string settings = dir.write("home/.config/tool/settings.ini", "a=1");
    UninstallPlan plan(toolAppImage(image, entry, settings));
    ASSERT_FALSE(plan.refusal);
    ASSERT_EQ(plan.items.size(), 3u);
    for (auto& row : plan.items) row.selected = true;

    const CleanReport report = reportOf(QCoro::waitFor(session->uninstall(plan)));
    EXPECT_TRUE(report.failures.empty());
    EXPECT_EQ(report.cleanedIDs, (std::set<std::string>{image, entry, std::string(parentPath(settings))}));
    EXPECT_FALSE(exists(image) || exists(entry) || exists(settings));
    const RestoreReport restored = QCoro::waitFor(session->undoUninstall());
    EXPECT_EQ(restored.restored.size(), 3u);
    EXPECT_EQ(slurp(settings), "a=1");
    EXPECT_TRUE(exists(image) && exists(entry));
}

// An AppImage in a "~/Applications" that is a link to a folder outside the home: the gate refuses
// to move it there, so the plan the sheet shows holds its row back, unticked and not tickable, with
// the gate's own reason; a move of it asked anyway is refused with those very words. Its data,
// inside the home, still goes.
TEST_F(SessionUninstall, AnAppImageInALinkedApplicationsFolderIsHeldBackForTheGatesReason) {
    ready();
    const std::string outside = dir.mkdir("elsewhere/apps");
    dir.write("elsewhere/apps/Tool.AppImage",
              "\x7f"
              "ELF image");
    std::filesystem::remove_all(home + "/Applications");
    ASSERT_EQ(::symlink(outside.c_str(), (home + "/Applications").c_str()), 0);
    const std::string image = home + "/Applications/Tool.AppImage";
    const std::string entry = dir.write("home/.local/share/applications/tool.desktop",
                                        "[Desktop Entry]\nType=Application\nName=Tool\nExec=" + image + "\n");
    const std::string settings = dir.write("home/.config/tool/settings.ini", "a=1");
    UninstallPlan plan(toolAppImage(image, entry, settings));
    ASSERT_FALSE(plan.refusal);
    ASSERT_EQ(plan.items.size(), 3u);
    ASSERT_TRUE(plan.items[0].isBundle && plan.items[0].selected);

    // What the sheet shows: the gate's check of where each row lies.
    const auto refused = session->uninstallRefusals(plan);
    EXPECT_EQ(refused, (std::map<std::string, std::string>{{image, "Outside your home folder"}}));
    EXPECT_EQ(plan.holdBack(refused), std::vector<std::string>{image});
    EXPECT_EQ(plan.items[0].held, std::optional<std::string>("Outside your home folder"));
    EXPECT_FALSE(plan.items[0].selected || plan.items[0].tickable());
    EXPECT_FALSE(plan.tick(image, true));
    EXPECT_FALSE(plan.items[0].selected);
    EXPECT_FALSE(plan.items[1].selected);  // its launcher entry stays with it, unticked
    EXPECT_TRUE(plan.items[1].tickable());
    EXPECT_TRUE(plan.items[2].selected);
    EXPECT_EQ(plan.selectedBytes(), 4096);

    // The gate agrees at the move: the row ticked regardless is refused for the sheet's reason.
    UninstallPlan forced = plan;
    forced.items[0].selected = true;
    const CleanReport refusedMove = reportOf(QCoro::waitFor(session->uninstall(forced)));
    EXPECT_EQ(refusedMove.failures, (std::map<std::string, std::string>{{image, *plan.items[0].held}}));
    EXPECT_TRUE(refusedMove.cleanedIDs.empty());
    EXPECT_TRUE(exists(image) && exists(settings));

    // As the sheet leaves it: the data goes, the AppImage stays and nothing fails.
    const CleanReport report = reportOf(QCoro::waitFor(session->uninstall(plan)));
    EXPECT_TRUE(report.failures.empty());
    EXPECT_EQ(report.cleanedIDs, std::set<std::string>{std::string(parentPath(settings))});
    EXPECT_TRUE(exists(image) && exists(entry));
    EXPECT_FALSE(exists(settings));
}

TEST_F(SessionUninstall, ATickedInstallFolderStaysWhileAnyOfItsProgramsRuns) {
    ready();
    const std::string program = dir.write("home/firefox/firefox",
                                          "\x7f"
                                          "ELF program");
    const std::string helper = dir.write("home/firefox/lib/helper",
                                         "\x7f"
                                         "ELF helper");
    const std::string entry = dir.write("home/.local/share/applications/firefox-local.desktop",
                                        "[Desktop Entry]\nType=Application\nName=Firefox\nExec=" + program + "\n");
    AppInfo app;
    app.bundle = AppBundle{program, "firefox-local", "Firefox", 8192};
    DesktopFacts facts{AppSource::userLocal, entry, program, {}, "", "", {}, false};
    facts.installFolder = home + "/firefox";
    facts.installOffered = true;
    app.bundle.desktop = facts;
    UninstallPlan plan(app);
    ASSERT_FALSE(plan.refusal);
    ASSERT_FALSE(plan.items.empty());
    ASSERT_EQ(plan.items.front().path, home + "/firefox");
    for (auto& row : plan.items) row.selected = true;

    // The program the entry runs is idle, but another program of its install is not.
    installRunning = [&](const std::string& path) { return helper.starts_with(path + "/"); };
    const Result running = QCoro::waitFor(session->uninstall(plan));
    ASSERT_TRUE(std::holds_alternative<UninstallError>(running));
    EXPECT_EQ(std::get<UninstallError>(running), UninstallError::running);
    EXPECT_TRUE(exists(program) && exists(helper) && exists(entry));

    installRunning = nullptr;
    const CleanReport report = reportOf(QCoro::waitFor(session->uninstall(plan)));
    EXPECT_TRUE(report.failures.empty());
    EXPECT_FALSE(exists(program) || exists(helper) || exists(entry));
}

TEST_F(SessionUninstall, ABundleTheSystemWillNotMoveNeedsPermissionAndLeavesNoTrace) {
    // The move of the bundle is refused for permission; data moves would succeed.
    auto d = deps();
    GateEnvironment env;
    env.appRoots = std::vector<std::string>{home + "/Applications"};
    env.isReadOnly = [](const std::string&) { return false; };
    env.trash = trash;
    CleanerActions actions;
    const std::string refused = bundlePath;
    const platform::Trash realTrash = trash;
    actions.moveToTrash = [refused, realTrash](const GateTarget& target, const platform::Trash::BeforeMove& hook) {
        if (target.path == refused)
            return platform::Trash::Moved({}, platform::FileError::posix(EACCES, "move", target.path));
        return realTrash.moveToTrash(target.path, {}, hook);
    };
    d.cleaner = std::make_shared<const Cleaner>(
        SafetyGate(home, home, env), ledger, [] { return std::int64_t{1000}; }, trash, actions);
    session = std::make_unique<QuillmoorSession>(std::move(d));
    QCoro::waitFor(session->start(false));

    const Result result = QCoro::waitFor(session->uninstall(notesPlan()));
    ASSERT_TRUE(std::holds_alternative<UninstallError>(result));
    EXPECT_EQ(std::get<UninstallError>(result), UninstallError::needsPermission);
    EXPECT_TRUE(exists(bundlePath) && exists(support) && exists(prefs));
    EXPECT_TRUE(session->recentlyUninstalled().empty());  // what was recorded is rolled back
    EXPECT_EQ(ledgerEntries(), 0u);
    EXPECT_FALSE(session->lastUninstall());
    EXPECT_EQ(session->actionsRunning(), 0);
}

TEST_F(SessionUninstall, UninstallsThatMoveNothing) {
    ready();
    // No identifier: every ticked row is reported, nothing recorded.
    // The plan offers no row for such a bundle: the gate would refuse it.
    const CleanReport unknown = reportOf(QCoro::waitFor(session->uninstall(notesPlan(std::nullopt))));
    EXPECT_FALSE(unknown.failures.contains(bundlePath));
    EXPECT_EQ(unknown.failures.at(prefs), "Not something Quillmoor cleans");

    // A running app.
    apps->add({"tld.maker.Notes", bundlePath, "Notes", true});
    const Result running = QCoro::waitFor(session->uninstall(notesPlan()));
    EXPECT_EQ(std::get<UninstallError>(running), UninstallError::running);
    apps->setRunning("tld.maker.Notes", false);

    // An app of the system, before anything else.
    UninstallPlan system = notesPlan();
    system.app.isApple = true;
    EXPECT_EQ(std::get<UninstallError>(QCoro::waitFor(session->uninstall(system))), UninstallError::appleApp);

    // A bundle gone since the scan: its data stays too.
    std::filesystem::remove_all(bundlePath);
    const CleanReport gone = reportOf(QCoro::waitFor(session->uninstall(notesPlan())));
    EXPECT_EQ(gone.failures.at(bundlePath), "Changed since the scan \u2014 skipped");
    EXPECT_TRUE(gone.cleanedIDs.empty());
    EXPECT_TRUE(exists(support) && exists(prefs));
    EXPECT_EQ(ledgerEntries(), 0u);
    EXPECT_FALSE(session->lastUninstall());
}

}  // namespace
}  // namespace quillmoor::test
