// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/apps/uninstall_plan.h"

#include <gtest/gtest.h>

namespace quillmoor {
namespace {

// Builds an app with a fixed bundle of 1000 bytes directly in /Applications, so the tests that use
// it differ only in their data locations and in whether another copy shares the identifier. The
// locations keep the order given, which the tests rely on when they index rows.
AppInfo app(std::vector<DataLocation> data, bool shared = false) {
    AppInfo a;
    a.bundle = {"/Applications/Notes.app", "tld.maker.Notes", "Notes", 1000};
    a.data = std::move(data);
    a.sharedID = shared;
    return a;
}

// With no data locations the plan still holds one row, the app itself, and the plan's id is the
// bundle path.
TEST(UninstallPlan, BundleAloneIsTicked) {
    const UninstallPlan plan(app({}));
    // ASSERT rather than EXPECT, because the next line reads items[0] and must not run on an empty
    // list.
    ASSERT_EQ(plan.items.size(), 1u);
    // The three flags are, in order, ticked, is the app itself, and has a known size. The extra
    // parentheses keep the macro from splitting its argument at the commas inside the braces.
    EXPECT_EQ(plan.items[0], (UninstallItem{"Notes.app", "/Applications/Notes.app", 1000, true, true, true}));
    EXPECT_EQ(plan.selectedBytes(), 1000);
    EXPECT_EQ(plan.id(), "/Applications/Notes.app");
    EXPECT_EQ(plan.refusal, std::nullopt);
}

TEST(UninstallPlan, LabelsNotesAndTicksPerLocation) {
    // Each kind has its own label and default tick. The two locations with std::nullopt as their
    // size stand for folders that could not be measured; one is a cache and one is preferences, to
    // show that the missing size decides the outcome and not the kind.
    const std::vector<DataLocation> data{{DataLocationKind::applicationSupport, "/h/AS/Notes", 10},
                                         {DataLocationKind::preferences, "/h/P/tld.maker.Notes.plist", 20},
                                         {DataLocationKind::caches, "/h/C/tld.maker.Notes", std::nullopt},
                                         {DataLocationKind::preferences, "/h/P/x.plist", std::nullopt},
                                         {DataLocationKind::logs, "/h/L/Notes", 40},
                                         {DataLocationKind::webKit, "/h/W/tld.maker.Notes", 80}};
    UninstallPlan plan(app(data));
    // The app row comes first and the data rows follow in input order. An unmeasured row shows 0
    // bytes, starts unticked and carries the Full Disk Access note, which for preferences takes
    // the place of the reinstall hint. Measured preferences are the one kind here that starts
    // unticked although its size is known.
    const std::vector<UninstallItem> expected{
        {"Notes.app", "/Applications/Notes.app", 1000, true, true, true},
        {"App data", "/h/AS/Notes", 10, true, false, true},
        {"Settings \u00B7 keep if you might reinstall", "/h/P/tld.maker.Notes.plist", 20, false, false, true},
        {"Cache \u00B7 Needs Full Disk Access", "/h/C/tld.maker.Notes", 0, false, false, false},
        {"Settings \u00B7 Needs Full Disk Access", "/h/P/x.plist", 0, false, false, false},
        {"Logs", "/h/L/Notes", 40, true, false, true},
        {"Web data", "/h/W/tld.maker.Notes", 80, true, false, true}};
    EXPECT_EQ(plan.items, expected);
    // 1000 for the app, 10 for app data, 40 for logs and 80 for web data make 1130; the 20 bytes
    // of settings are left out because that row is unticked.
    EXPECT_EQ(plan.selectedBytes(), 1130);
    // Sets the flag directly instead of going through tick(), so the total must be worked out from
    // the rows on each call: 1130 + 20 = 1150.
    plan.items[2].selected = true;
    plan.items[3].selected = true;  // unmeasured: never counts
    EXPECT_EQ(plan.selectedBytes(), 1150);

    // The same data with another copy using the identifier: every data row starts unticked and
    // only the app's 1000 bytes count. The copy note replaces the reinstall hint on settings, but
    // an unmeasured row keeps its Full Disk Access note.
    const UninstallPlan shared(app(data, true));
    EXPECT_EQ(shared.items[0].selected, true);
    EXPECT_EQ(shared.items[1].label, "App data \u00B7 Another copy of Notes still uses this");
    EXPECT_EQ(shared.items[2].label, "Settings \u00B7 Another copy of Notes still uses this");
    EXPECT_EQ(shared.items[3].label, "Cache \u00B7 Needs Full Disk Access");
    // Starts at 1 because row 0 is the app, which stays ticked even when its data is shared.
    for (std::size_t i = 1; i < shared.items.size(); ++i) EXPECT_FALSE(shared.items[i].selected) << i;
    EXPECT_EQ(shared.selectedBytes(), 1000);
}

// A copy found after the plan was made: each data row that did not know of a copy yet is
// unticked and says so, and only the rows it unticked are returned; a row the user ticked knowing
// of a copy keeps the tick, and the app row stays as it was.
TEST(UninstallPlan, ACopyFoundLaterKeepsTheDataNotKnownToBeItsToo) {
    // The trailing true on the cache marks a copy that was already known when the plan was made.
    // The other three do not know of one, and they cover a ticked row, a row that starts unticked
    // and an unmeasured row.
    UninstallPlan plan(app({{DataLocationKind::applicationSupport, "/h/AS/Notes", 10},
                            {DataLocationKind::caches, "/h/C/Notes", 20, {}, true},
                            {DataLocationKind::preferences, "/h/P/Notes", 30},
                            {DataLocationKind::logs, "/h/L/Notes", std::nullopt}}));
    // Stands for the user ticking the cache despite its note, a choice keepForCopies() has to
    // leave alone.
    ASSERT_TRUE(plan.tick("/h/C/Notes", true));
    // Only app data goes from ticked to unticked. Settings gains the note too but was unticked
    // from the start, so its path is not returned.
    EXPECT_EQ(plan.keepForCopies(), std::vector<std::string>{"/h/AS/Notes"});
    const std::string copy = " \u00B7 Another copy of Notes still uses this";
    const std::vector<UninstallItem> expected{
        {"Notes.app", "/Applications/Notes.app", 1000, true, true, true},
        {"App data" + copy, "/h/AS/Notes", 10, false, false, true},
        {"Cache" + copy, "/h/C/Notes", 20, true, false, true},
        {"Settings" + copy, "/h/P/Notes", 30, false, false, true},
        {"Logs \u00B7 Needs Full Disk Access", "/h/L/Notes", 0, false, false, false}};
    EXPECT_EQ(plan.items, expected);
    // A second call finds no row left to untick, so repeating it is harmless and reports nothing.
    EXPECT_TRUE(plan.keepForCopies().empty());
}

// A folder other apps claim too is never ticked and names them; one inside the app's own folder
// goes with the app's row.
TEST(UninstallPlan, SharedAndInnerLocations) {
    AppInfo a;
    a.bundle = {"/home/u/Apps/notes", "notes", "Notes", 1000};
    // The launcher entry lies in /usr/share, outside the home, so it gets no row of its own in the
    // expected plan.
    a.bundle.desktop =
        DesktopFacts{AppSource::userLocal, "/usr/share/applications/notes.desktop", {}, {}, "", "", {}, false};
    // One, two and three other apps exercise the three wordings: "Jot", "Jot and Pad", and "Jot
    // and 2 other apps", where the number leaves out the one already named. The fourth location is
    // inside the app's folder and must not appear as a row. The last is claimed by nobody else and
    // keeps the normal tick for a cache.
    a.data = {{DataLocationKind::applicationSupport, "/home/u/.local/share/notes", 10, {"Jot"}},
              {DataLocationKind::caches, "/home/u/.cache/notes", 20, {"Jot", "Pad"}},
              {DataLocationKind::caches, "/home/u/.cache/notes2", 30, {"Jot", "Pad", "Ink"}},
              {DataLocationKind::applicationSupport, "/home/u/Apps/notes/data", 40},
              {DataLocationKind::caches, "/home/u/.cache/notes-own", 50}};
    const UninstallPlan plan(a);
    const std::vector<UninstallItem> expected{
        {"notes", "/home/u/Apps/notes", 1000, true, true, true},
        {"App data \u00B7 Also used by Jot", "/home/u/.local/share/notes", 10, false, false, true},
        {"Cache \u00B7 Also used by Jot and Pad", "/home/u/.cache/notes", 20, false, false, true},
        {"Cache \u00B7 Also used by Jot and 2 other apps", "/home/u/.cache/notes2", 30, false, false, true},
        {"Cache", "/home/u/.cache/notes-own", 50, true, false, true}};
    EXPECT_EQ(plan.items, expected);
    // 1000 for the app plus 50 for its own cache. The 40 bytes inside the app folder are not added
    // separately, as that folder moves with the app row.
    EXPECT_EQ(plan.selectedBytes(), 1050);
}

// What installed an app decides whether it moves: only the user's own files do; the rest say who
// removes them and offer their data alone.
TEST(UninstallPlan, WhatMayBeRemovedFollowsWhatInstalledTheApp) {
    // Endings shared by several expected refusals. They are plain character pointers, so the cases
    // wrap the first half in std::string before joining the two.
    constexpr auto software = " with your software manager \u2014 its data can be cleaned here afterwards";
    constexpr auto command = " with the command below \u2014 its data can be cleaned here afterwards";
    // One row of the table. Without a source the app gets no desktop facts at all, and its entry
    // is then ignored; a refusal of std::nullopt means the app itself may be moved.
    struct Case {
        const char* what;
        std::string path;
        std::optional<std::string> bundleID;
        std::optional<AppSource> source;
        std::string entry;
        std::optional<std::string> refusal;
        std::optional<std::string> removeCommand;
        std::vector<std::string> rows;  // paths, in order
    };
    // An entry inside the home, which the AppImage case expects as a row between the program and
    // the data. The user-local case has its entry in /usr/share instead and expects no such row.
    const std::string userEntry = "/home/u/.local/share/applications/tool.desktop";
    // The Flatpak cases carry no desktop facts, so their path alone tells them apart: an install
    // below the home needs --user in the command, one in /var/lib/flatpak does not. The last three
    // cases show that a bundle must sit directly in a root and have an identifier;
    // /Applications/Tools/Paint.app is one folder too deep.
    const std::vector<Case> cases{
        {"package",
         "/usr/share/applications/paint.desktop",
         "paint",
         AppSource::package,
         "/usr/share/applications/paint.desktop",
         std::string("Remove Paint") + software,
         std::nullopt,
         {"/d"}},
        {"other launcher app, its program not found",
         "/usr/local/share/applications/paint.desktop",
         "paint",
         AppSource::other,
         "/usr/local/share/applications/paint.desktop",
         std::string("Quillmoor can't find the program Paint runs, so it can't move it \u2014 its data can be cleaned "
                     "here"),
         std::nullopt,
         {"/d"}},
        {"snap",
         "/snap/paint",
         "paint_paint",
         AppSource::snap,
         "/var/lib/snapd/desktop/applications/p.desktop",
         std::string("Remove Paint") + command,
         "snap remove paint",
         {"/d"}},
        {"user Flatpak",
         "/home/u/.local/share/flatpak/app/org.example.Paint",
         "org.example.Paint",
         std::nullopt,
         "",
         std::string("Remove Paint") + command,
         "flatpak uninstall --user org.example.Paint",
         {"/d"}},
        {"system Flatpak",
         "/var/lib/flatpak/app/org.example.Paint",
         "org.example.Paint",
         std::nullopt,
         "",
         std::string("Remove Paint") + command,
         "flatpak uninstall org.example.Paint",
         {"/d"}},
        {"AppImage",
         "/home/u/Apps/Paint.AppImage",
         "tool",
         AppSource::appImage,
         userEntry,
         std::nullopt,
         std::nullopt,
         {"/home/u/Apps/Paint.AppImage", userEntry, "/d"}},
        {"user-local, system entry",
         "/home/u/paint",
         "tool",
         AppSource::userLocal,
         "/usr/share/applications/tool.desktop",
         std::nullopt,
         std::nullopt,
         {"/home/u/paint", "/d"}},
        {"bundle in a root",
         "/Applications/Paint.app",
         "tld.maker.Paint",
         std::nullopt,
         "",
         std::nullopt,
         std::nullopt,
         {"/Applications/Paint.app", "/d"}},
        {"bundle one folder down",
         "/Applications/Tools/Paint.app",
         "tld.maker.Paint",
         std::nullopt,
         "",
         "Paint is not in an app folder \u2014 move it to the Trash yourself",
         std::nullopt,
         {"/d"}},
        {"bundle without identifier",
         "/Applications/Paint.app",
         std::nullopt,
         std::nullopt,
         "",
         "Paint is not in an app folder \u2014 move it to the Trash yourself",
         std::nullopt,
         {"/d"}},
    };
    // Folders in which a bundle may be moved. The AppImage in /home/u/Apps is in neither and is
    // still offered, so the roots do not limit programs described by desktop facts.
    const std::vector<std::string> roots{"/Applications", "/home/u/Applications"};
    for (const auto& c : cases) {
        AppInfo a;
        a.bundle = {c.path, c.bundleID, "Paint", 5000};
        if (c.source) {
            DesktopFacts facts;
            facts.source = *c.source;
            facts.entry = c.entry;
            // For a snap this is the name that goes into the command: the bundle identifier is
            // paint_paint, yet the expected text is "snap remove paint".
            facts.owner = "paint";
            a.bundle.desktop = facts;
        }
        // A single measured cache outside the app's path gives every case one data row, which
        // front() and back() below need in order to have something to read.
        a.data = {{DataLocationKind::caches, "/d", 10}};
        const UninstallPlan plan(a, roots);
        EXPECT_EQ(plan.refusal, c.refusal) << c.what;
        EXPECT_EQ(plan.removeCommand, c.removeCommand) << c.what;
        std::vector<std::string> rows;
        for (const auto& item : plan.items) rows.push_back(item.path);
        EXPECT_EQ(rows, c.rows) << c.what;
        EXPECT_EQ(plan.items.back().selected, true) << c.what;  // the data stays on offer
        // When the app is refused it has no row, so the first row is the data and not the bundle.
        EXPECT_EQ(plan.items.front().isBundle, !c.refusal) << c.what;
    }
    // Installed by hand outside the home (an AppImage in /opt): no software manager knows it.
    AppInfo outside;
    outside.bundle = {"/home/u/.local/share/applications/paint.desktop", "paint", "Paint", 5000};
    // The entry is in the home but the program is in /opt, and it is the program's place that
    // decides. Unlike the earlier case with no program found, the location is known here, so the
    // refusal has its own wording.
    outside.bundle.desktop = DesktopFacts{AppSource::other,
                                          "/home/u/.local/share/applications/paint.desktop",
                                          "/opt/Paint.AppImage",
                                          {},
                                          "",
                                          "",
                                          {},
                                          false};
    EXPECT_EQ(UninstallPlan(outside).refusal,
              "Paint is installed outside your home folder, so Quillmoor can't move it \u2014 its data can be "
              "cleaned here");
    // A snap name that snapd would not accept is never shown as a command.
    AppInfo odd;
    odd.bundle = {"/snap/x", "x", "X", 1};
    // The path holds a plain name while the owner field holds a space and a semicolon, which a
    // shell would read as the end of one command and the start of another. The command must
    // therefore be left out entirely.
    odd.bundle.desktop = DesktopFacts{AppSource::snap, "/e.desktop", {}, {}, "", "x; rm -rf ~", {}, false};
    EXPECT_EQ(UninstallPlan(odd).removeCommand, std::nullopt);
}

// A shortcut is its entry and icons of its own, all ticked; a program inside a larger install
// never moves alone: the install is offered unticked, or named with who removes it.
TEST(UninstallPlan, ShortcutsAndProgramsInsideLargerInstalls) {
    const std::string entry = "/home/u/.local/share/applications/app.desktop";
    const std::string icon = "/home/u/.local/share/icons/hicolor/48x48/apps/app.png";
    // A refusal means the app gets no row; a notice goes with a row that is offered but left
    // unticked. No case here has both.
    struct Case {
        const char* what;
        AppSource source;
        std::string bundle;
        std::string installFolder;
        std::string manager;
        bool offered;
        std::optional<std::string> refusal;
        std::optional<std::string> notice;
        std::vector<UninstallItem> rows;
    };
    // Expected in every case, ticked, whatever happens to the app itself.
    const UninstallItem data{"Cache", "/home/u/.cache/app", 10, true, false, true};
    // The four outcomes: a shortcut whose bundle is the entry itself; an install with a named
    // manager, refused in favour of that manager; an install with no manager that is not offered,
    // refused with its folder named; and one that is offered. In the last, the row is the whole
    // folder instead of bin/idea.sh, and the launcher entry starts unticked along with it. The two
    // refused installs give the entry no row either.
    const std::vector<Case> cases{
        {"web-app shortcut",
         AppSource::shortcut,
         entry,
         "",
         "",
         false,
         std::nullopt,
         std::nullopt,
         {{"Launcher entry", entry, 4096, true, true, true}, {"Icon", icon, 8192, true, false, true}, data}},
        {"Toolbox IDE",
         AppSource::userLocal,
         "/home/u/.local/share/JetBrains/Toolbox/apps/IDEA/bin/idea.sh",
         "/home/u/.local/share/JetBrains/Toolbox/apps/IDEA",
         "JetBrains Toolbox",
         false,
         "Remove IDEA with JetBrains Toolbox, which manages /home/u/.local/share/JetBrains/Toolbox/apps/IDEA \u2014 "
         "its data can be cleaned here afterwards",
         std::nullopt,
         {data}},
        {"install not named after the app",
         AppSource::userLocal,
         "/home/u/tools/ide/bin/idea.sh",
         "/home/u/tools/ide",
         "",
         false,
         "IDEA is part of /home/u/tools/ide, which holds more than its program, so Quillmoor moves none of it "
         "\u2014 its data can be cleaned here",
         std::nullopt,
         {data}},
        {"first-level tarball install",
         AppSource::userLocal,
         "/home/u/idea-IC-2024.1/bin/idea.sh",
         "/home/u/idea-IC-2024.1",
         "",
         true,
         std::nullopt,
         "IDEA is part of /home/u/idea-IC-2024.1, which holds more than its program \u2014 tick it to move the "
         "whole folder.",
         {{"idea-IC-2024.1", "/home/u/idea-IC-2024.1", 30'000'000, false, true, true},
          {"Launcher entry", entry, 4096, false, false, true},
          data}},
    };
    for (const auto& c : cases) {
        AppInfo a;
        a.bundle = {c.bundle, "app", "IDEA", c.source == AppSource::shortcut ? 4096 : 30'000'000};
        DesktopFacts facts;
        facts.source = c.source;
        facts.entry = entry;
        // A shortcut runs a browser that belongs to the system. No expected row names
        // /usr/bin/chromium, so removing the shortcut leaves the browser in place.
        facts.executable = c.source == AppSource::shortcut ? "/usr/bin/chromium" : c.bundle;
        if (c.source == AppSource::shortcut) facts.icons = {{icon, 8192}};
        facts.installFolder = c.installFolder;
        facts.installManager = c.manager;
        facts.installOffered = c.offered;
        // A shortcut has its entry's size as the bundle size already, so the separate entry size
        // is set only where the entry is a row beside the program.
        if (c.source != AppSource::shortcut) facts.entryBytes = 4096;
        a.bundle.desktop = facts;
        a.data = {{DataLocationKind::caches, "/home/u/.cache/app", 10}};
        const UninstallPlan plan(a);
        EXPECT_EQ(plan.refusal, c.refusal) << c.what;
        EXPECT_EQ(plan.notice, c.notice) << c.what;
        EXPECT_EQ(plan.items, c.rows) << c.what;
        EXPECT_EQ(UninstallPlan::isShortcut(a), c.source == AppSource::shortcut) << c.what;
    }
}

// An AppImage's or user-local program's launcher entry in the home and that entry's own icons
// go with the app row: ticked with it, unticked with it; the data keeps its own tick.
TEST(UninstallPlan, TheEntryAndItsIconsFollowTheAppRow) {
    const std::string program = "/home/u/Applications/Inkpot.AppImage";
    const std::string entry = "/home/u/.local/share/applications/inkpot.desktop";
    const std::string icon = "/home/u/.local/share/icons/hicolor/256x256/apps/inkpot.png";
    // Hides the app() helper within this test, which needs desktop facts that the helper does not
    // set.
    AppInfo app;
    app.bundle = {program, "inkpot", "Inkpot", 90'000'000};
    DesktopFacts facts;
    facts.source = AppSource::appImage;
    facts.entry = entry;
    facts.executable = program;
    facts.icons = {{icon, 8192}};
    app.bundle.desktop = facts;
    app.data = {{DataLocationKind::caches, "/home/u/.cache/inkpot", 10}};
    UninstallPlan plan(app);
    // Captures the plan by reference, so each call reads the ticks as they are at that moment.
    const auto ticks = [&] {
        std::vector<std::pair<std::string, bool>> out;
        for (const auto& item : plan.items) out.emplace_back(item.label, item.selected);
        return out;
    };
    using Ticks = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(ticks(), (Ticks{{"Inkpot.AppImage", true}, {"Launcher entry", true}, {"Icon", true}, {"Cache", true}}));
    EXPECT_EQ(plan.items[2].path, icon);
    // The entry's size was never set, so its ticked row adds nothing: 90,000,000 + 8,192 + 10 =
    // 90,008,202.
    EXPECT_EQ(plan.selectedBytes(), 90'000'000 + 8192 + 10);
    // Unticking the program carries over to its entry and icon, which would be of no use without
    // it in one direction or left behind in the other; the cache is not touched.
    ASSERT_TRUE(plan.tick(program, false));
    EXPECT_EQ(ticks(),
              (Ticks{{"Inkpot.AppImage", false}, {"Launcher entry", false}, {"Icon", false}, {"Cache", true}}));
    // Ticking it again brings both followers back, so the link works both ways.
    ASSERT_TRUE(plan.tick(program, true));
    EXPECT_EQ(ticks(), (Ticks{{"Inkpot.AppImage", true}, {"Launcher entry", true}, {"Icon", true}, {"Cache", true}}));
    // The icon alone may still be kept.
    ASSERT_TRUE(plan.tick(icon, false));
    // The link runs from the app row to its followers only: unticking the icon changes neither the
    // entry nor, by the same rule, needs the program to be unticked.
    EXPECT_FALSE(plan.items[2].selected);
    EXPECT_TRUE(plan.items[1].selected);
}

}  // namespace
}  // namespace quillmoor
