// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/apps/leftovers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "app_fixture.h"
#include "core/apps/gone_apps.h"
#include "core/findings/tagging.h"
#include "core/storage/app_bundle_scanner.h"
#include "platform/app_registry.h"
#include "platform/trash.h"
#include "test_support/scoped_variable.h"
#include "test_support/temp_dir.h"

namespace quillmoor {
namespace {

// Decimal, and 64 bits wide like the byte counts it is multiplied into.
constexpr std::int64_t MB = 1'000'000;

// `modified` is in seconds from the reference date, the same scale the tests use for removal
// times. The item starts unlocked; tests that need a lock set it afterwards.
FindingItem item(std::string path, std::string name, std::int64_t bytes, double modified = 0) {
    FindingItem i;
    i.path = std::move(path);
    i.name = std::move(name);
    i.bytes = bytes;
    i.modified = Date::fromReference(modified);
    return i;
}

// Keeps the items in the order given, which the tests rely on when they check the order inside a
// group and which item names it.
Finding leftovers(std::vector<FindingItem> items) {
    Rule rule;
    rule.id = "appLeftovers";
    return Finding::unsorted(rule, std::move(items));
}

std::vector<std::string> ids(const std::vector<LeftoverGroup>& groups) {
    std::vector<std::string> out;
    for (const auto& g : groups) out.push_back(g.id);
    return out;
}

// Installed identifiers are passed in lower case and still cover items spelled otherwise, here
// "tld.maker.Tool" and "TLD.Maker.Tool.plist", the latter once its ending is removed.
TEST(Leftovers, NothingToGroupWithoutAFindingOrWhenEveryAppIsInstalled) {
    EXPECT_TRUE(Leftovers::group(std::nullopt, {}, {}).empty());
    const Finding f = leftovers({item("/h/Library/Caches/tld.maker.Tool", "Tool", 10),
                                 item("/h/Library/Preferences/TLD.Maker.Tool.plist", "Tool", 1)});
    EXPECT_TRUE(Leftovers::group(f, {"tld.maker.tool"}, {}).empty());
}

TEST(Leftovers, PreferencesAndFoldersOfOneAppFormOneGroupInFindingOrder) {
    // The first three reduce to one identifier when case is ignored. The group keeps the spelling
    // of the item that comes first, not of the largest.
    const Finding f = leftovers({item("/h/Library/Preferences/tld.maker.Tool.plist", "tld.maker.Tool", 1, 100),
                                 item("/h/Library/Application Support/TLD.Maker.Tool", "Maker Tool", 5, 300),
                                 item("/h/Library/Caches/tld.maker.tool", "Tool Cache", 4, 200),
                                 item("/h/Library/Preferences/tld.maker.Tool.PLIST", "tld.maker.Tool.PLIST", 2, 50)});
    const auto groups = Leftovers::group(f, {}, {});
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].id, "tld.maker.Tool");
    ASSERT_EQ(groups[0].items.size(), 3u);
    EXPECT_EQ(groups[0].items[1].path, "/h/Library/Application Support/TLD.Maker.Tool");
    // 1 + 5 + 4; the fourth item's 2 bytes belong to the other group.
    EXPECT_EQ(groups[0].bytes(), 10);
    // The first item is named only by its identifier, so the second names the group.
    EXPECT_EQ(groups[0].displayName, "Maker Tool");
    // With no trash record, the latest modification among the items (100, 300, 200) stands in for
    // the removal time.
    EXPECT_EQ(groups[0].removedAbout, Date::fromReference(300));
    // Only a lower-case ".plist" ending is taken off.
    EXPECT_EQ(groups[1].id, "tld.maker.Tool.PLIST");
    // The item's name merely repeats the identifier, so the group has no name to show.
    EXPECT_EQ(groups[1].displayName, std::nullopt);
}

TEST(Leftovers, TrashedRecordNamesAndDatesTheGroup) {
    // The item offers a name and a date of its own, "Paint Data" and 500, so the test shows that
    // the record wins over both. Records are keyed by the lower-case identifier.
    const Finding f = leftovers({item("/h/.var/app/org.example.Paint", "Paint Data", 7, 500)});
    const std::map<std::string, TrashedApp> trashed{{"org.example.paint", {"Paint", Date::fromReference(42)}}};
    const auto groups = Leftovers::group(f, {}, trashed);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].displayName, "Paint");
    EXPECT_EQ(groups[0].removedAbout, Date::fromReference(42));
}

// A launcher app's data carries several names (its program's, its window class's): the folders
// recorded together under one app's name are one group, while another app of the same name
// removed at another time, or one of another name removed at the same time, stays apart.
TEST(Leftovers, FoldersRecordedTogetherForOneRemovedAppAreOneGroup) {
    // Paint's three folders are scattered between the others and spelled differently, so neither
    // neighbouring positions nor equal identifiers can explain the grouping.
    const Finding f = leftovers(
        {item("/h/.config/paint", "paint", 3 * MB, 10), item("/h/.cache/tune", "tune", 1 * MB, 10),
         item("/h/.local/share/PaintApp", "PaintApp", 5 * MB, 10), item("/h/.cache/paint-app", "paint-app", 2 * MB, 10),
         item("/h/.config/paint-old", "paint-old", 4 * MB, 10)});
    const Date at = Date::fromReference(1'000);
    // Keys are the folder names in lower case. Joining needs both the same app name and nearly the
    // same time: Tune shares the time but not the name, and paint-old shares the name but is a day
    // apart.
    const std::map<std::string, TrashedApp> trashed{
        {"paint", {"Paint", at}},
        {"paintapp", {"Paint", at.adding(0.2)}},  // one pass records each name a moment apart
        {"paint-app", {"Paint", at.adding(0.4)}},
        {"tune", {"Tune", at}},
        {"paint-old", {"Paint", at.adding(-86'400)}},  // an older Paint, removed a day before
    };
    const auto groups = Leftovers::group(f, {}, trashed);
    // Groups come largest first: 3 + 5 + 2 = 10 MB for Paint, then 4 MB for paint-old and 1 MB for
    // tune.
    ASSERT_EQ(groups.size(), 3u);
    // The joined group takes its identifier from its first item in the finding.
    EXPECT_EQ(groups[0].id, "paint");
    EXPECT_EQ(groups[0].displayName, "Paint");
    EXPECT_EQ(groups[0].bytes(), 10 * MB);
    ASSERT_EQ(groups[0].items.size(), 3u);  // in the finding's order
    EXPECT_EQ(groups[0].items[1].path, "/h/.local/share/PaintApp");
    EXPECT_EQ(groups[0].items[2].path, "/h/.cache/paint-app");
    EXPECT_EQ(groups[0].removedAbout, at);
    EXPECT_EQ(groups[1].id, "paint-old");
    EXPECT_EQ(groups[2].id, "tune");
}

// What no clean can take (a data folder a program's socket keeps) stays in its group, to be shown
// with its reason, and never counts: a group of nothing else is held, one with more counts the rest.
TEST(Leftovers, LockedItemsAreListedButNeverCounted) {
    // The item itself has 0 bytes to free; what cannot be removed is kept apart in
    // `unremovableBytes`.
    FindingItem held = item("/h/.local/share/tld.maker.Held", "Held", 0);
    held.locked = true;
    held.unremovableBytes = 4096;
    held.hold = platform::Hold{platform::HoldCause::special, "bus", S_IFSOCK, 1};
    // Locked but with 7 bytes of its own, so counting it by mistake would make the group 12 bytes
    // instead of 5.
    FindingItem heldToo = item("/h/.config/tld.maker.Tool", "Tool", 7);
    heldToo.locked = true;
    const Finding f = leftovers({held, item("/h/.local/share/tld.maker.Tool", "Tool", 5), heldToo});
    const auto groups = Leftovers::group(f, {}, {});
    // The held group came first in the finding but sorts last, because its countable size is 0.
    ASSERT_EQ(ids(groups), (std::vector<std::string>{"tld.maker.Tool", "tld.maker.Held"}));
    EXPECT_FALSE(groups[0].held());
    EXPECT_EQ(groups[0].bytes(), 5);
    EXPECT_EQ(groups[0].items.size(), 2u);
    // A group that is not held as a whole still reports its locked item, so the reason can be
    // shown beside what can be cleaned.
    ASSERT_TRUE(groups[0].heldItem());
    EXPECT_EQ(groups[0].heldItem()->path, "/h/.config/tld.maker.Tool");
    EXPECT_TRUE(groups[1].held());
    EXPECT_EQ(groups[1].bytes(), 0);
    ASSERT_TRUE(groups[1].heldItem());
    // The hold reaches the group unchanged, with the cause and the socket that keeps the folder.
    EXPECT_EQ(groups[1].heldItem()->hold, held.hold);
}

TEST(Leftovers, LargerGroupsFirstThenIdentifierOrder) {
    // Three groups tie at 10 MB and are given in the order B, A, C, so the finding's order cannot
    // pass for the tie-break.
    const Finding f =
        leftovers({item("/h/Library/Caches/tld.b.App", "B", 10 * MB), item("/h/Library/Caches/tld.a.App", "A", 10 * MB),
                   item("/h/Library/Caches/tld.C.App", "C", 10 * MB), item("/h/Library/Caches/tld.small.App", "S", 1),
                   item("/h/Library/Caches/tld.big.App", "Big", 11 * MB)});
    // Identifiers are compared with case, by character code, which puts "tld.C.App" before
    // "tld.a.App".
    EXPECT_EQ(ids(Leftovers::group(f, {}, {})),
              (std::vector<std::string>{"tld.big.App", "tld.C.App", "tld.a.App", "tld.b.App", "tld.small.App"}));
}

TEST(Leftovers, DotEntriesNeverStandForAnApp) {
    // "..plist" looks like a preferences file, but without its ".plist" ending it is ".", so the
    // check has to come after the ending is removed. The 100-byte entries would head the list if
    // they got through.
    const Finding f = leftovers({item("/h/Library/Caches/..", "..", 100), item("/h/Library/Caches/.", ".", 100),
                                 item("/h/Library/Preferences/..plist", "..plist", 3),
                                 item("/h/Library/Caches/tld.maker.Tool", "Tool", 1)});
    EXPECT_EQ(ids(Leftovers::group(f, {}, {})), (std::vector<std::string>{"tld.maker.Tool"}));
}

TEST(Leftovers, ListedBytesCountOnlyLocationsNamedAfterTheIdentifier) {
    // The sizes that should count are 1, 2, 4 and 8, so the total tells which of them were added;
    // the others are in the thousands. An unknown size adds nothing.
    const std::vector<DataLocation> data{
        {DataLocationKind::applicationSupport, "/h/Library/Application Support/TLD.Maker.Tool", 1},
        {DataLocationKind::applicationSupport, "/h/Library/Application Support/Tool", 1000},  // by name
        {DataLocationKind::caches, "/h/Library/Caches/tld.maker.tool", 2},
        {DataLocationKind::caches, "/h/Library/Caches/tld.maker.tool.gated", std::nullopt},
        {DataLocationKind::containers, "/h/Library/Containers/tld.maker.Tool", 4},
        {DataLocationKind::preferences, "/h/Library/Preferences/tld.maker.Tool.plist", 8},
        {DataLocationKind::preferences, "/h/Library/Preferences/tld.maker.Tool", 2000},
        {DataLocationKind::logs, "/h/Library/Logs/tld.maker.Tool", 3000},
        {DataLocationKind::webKit, "/h/Library/WebKit/tld.maker.Tool", 4000},
        {DataLocationKind::groupContainers, "/h/Library/Group Containers/tld.maker.Tool", 5000}};
    // 1 + 2 + 4 + 8. Folder names match whatever their case, and a preferences entry needs its
    // ".plist" ending. Logs, WebKit and group containers do not count even under the exact
    // identifier.
    EXPECT_EQ(Leftovers::listedBytes("tld.maker.Tool", data), 15);
    // A two-part identifier counts nothing, even though the folder bears exactly that name;
    // neither does one of Apple's own.
    EXPECT_EQ(Leftovers::listedBytes("maker.Tool", {{DataLocationKind::caches, "/h/Library/Caches/maker.Tool", 9}}), 0);
    EXPECT_EQ(
        Leftovers::listedBytes("com.apple.Tool", {{DataLocationKind::caches, "/h/Library/Caches/com.apple.Tool", 9}}),
        0);
    EXPECT_EQ(Leftovers::listedBytes("tld.maker.Tool", {}), 0);
}

TEST(Leftovers, ListedBytesCountAFlatpakAppsOwnDataFolder) {
    // Here the identifier is the parent folder's name rather than the last part of the path. That
    // holds only under ".var/app", so the 100 bytes elsewhere are left out of 1 + 2 + 4 = 7.
    const std::vector<DataLocation> data{
        {DataLocationKind::caches, "/h/.var/app/org.example.Paint/cache", 1},
        {DataLocationKind::applicationSupport, "/h/.var/app/org.example.Paint/data", 2},
        {DataLocationKind::preferences, "/h/.var/app/org.example.Paint/config", 4},
        {DataLocationKind::caches, "/h/elsewhere/org.example.Paint/cache", 100}};
    EXPECT_EQ(Leftovers::listedBytes("org.example.Paint", data), 7);
}

TEST(Leftovers, AFlatpakAppsDataIsLeftOverOnceItsFolderVanishes) {
    test::TempDir dir;
    const std::string app = test::makeFlatpak(dir, "flatpak/app", "org.example.Paint", "[Desktop Entry]\nName=Paint\n");
    const std::string data = dir.mkdir("home/.var/app/org.example.Paint");
    dir.mkdir("home/.var/app/org.example.Paint/cache");
    platform::LinuxAppRegistry::Places places;
    // The registry is given only the fixture's Flatpak folder, so apps installed on the machine
    // running the tests do not come in through it.
    places.flatpakRoots = {dir / "flatpak/app"};
    const platform::LinuxAppRegistry registry(places);
    const platform::Trash trash(dir / "Trash");
    // Holds the registry by reference, so the registry has to outlive each use of this lookup.
    const auto copies = [&registry](const std::string& id) { return registry.copies(id); };

    // Nothing is recorded in this GoneApps, neither here nor below: for Flatpak data the answer
    // turns on whether a copy is installed.
    EXPECT_FALSE(Tagging::isUninstalledApp(data, copies, GoneApps(dir / "home"), trash));
    std::filesystem::remove_all(app);
    // The same registry object is asked again, so its answer has to follow the disk and not an
    // earlier lookup.
    EXPECT_TRUE(Tagging::isUninstalledApp(data, copies, GoneApps(dir / "home"), trash));

    const auto groups = Leftovers::group(leftovers({item(data, "org.example.Paint", 4096, 10)}), {}, {});
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].id, "org.example.Paint");
    EXPECT_EQ(groups[0].items[0].path, data);
}

}  // namespace
// Only Flatpak apps that left the inventory are named from it; ids compare ignoring case.
TEST(Leftovers, VanishedFlatpaksKeepTheirLastName) {
    // Builds an inventory entry from the path, the optional identifier and the name; the path is
    // what tells a Flatpak app from others.
    const auto app = [](std::string path, std::optional<std::string> id, std::string name) {
        AppInfo info;
        info.bundle = AppBundle{std::move(path), std::move(id), std::move(name), 1};
        return info;
    };
    // Only Paint qualifies. Stays is in both lists, Renamed returns with another case and in
    // another folder, Tool lies outside the Flatpak folders, and NoID has no identifier to be
    // listed under.
    const std::vector<AppInfo> before{
        app("/home/ana/.local/share/flatpak/app/org.example.Paint", "org.example.Paint", "Paint"),
        app("/var/lib/flatpak/app/org.example.Stays", "org.example.Stays", "Stays"),
        app("/var/lib/flatpak/app/org.example.Renamed", "org.example.Renamed", "Renamed"),
        app("/home/ana/Applications/Tool.app", "tld.maker.tool", "Tool"),
        app("/var/lib/flatpak/app/org.example.NoID", std::nullopt, "NoID"),
    };
    const std::vector<AppInfo> after{
        app("/var/lib/flatpak/app/org.example.Stays", "org.example.Stays", "Stays"),
        app("/home/ana/.local/share/flatpak/app/ORG.EXAMPLE.RENAMED", "ORG.EXAMPLE.RENAMED", "Renamed")};
    // The key is in lower case, the form in which trash records are looked up when grouping, while
    // the name keeps its spelling.
    EXPECT_EQ(Leftovers::vanishedFlatpaks(before, after),
              (std::map<std::string, std::string>{{"org.example.paint", "Paint"}}));
    // With no earlier inventory there is nothing that could have vanished, whatever is installed
    // now.
    EXPECT_TRUE(Leftovers::vanishedFlatpaks({}, after).empty());
}

}  // namespace quillmoor

namespace quillmoor {
namespace {

// Setting `desktop` matters: tests that build on this helper fill in its fields and would
// otherwise reach into an empty optional. Each data path becomes a one-byte preferences location.
AppInfo launcherApp(const std::string& id, const std::string& name, std::vector<std::string> dataPaths) {
    AppInfo app;
    app.bundle = {"/usr/share/applications/" + id + ".desktop", id, name, 1};
    app.bundle.desktop = DesktopFacts{};
    for (auto& path : dataPaths) app.data.push_back({DataLocationKind::preferences, std::move(path), 1});
    return app;
}

// Only data whose app is known to be gone is a leftover in the XDG folders: a folder with no app
// proves nothing by itself.
TEST(Leftovers, LauncherAppDataIsLeftOverOnlyOnceItsAppIsKnownGone) {
    // Data is known by the last part of its path in lower case, so "/h/snap/PaintSnap" becomes
    // "paintsnap".
    const auto paint = launcherApp("org.example.Paint", "Paint", {"/h/.config/paint", "/h/snap/PaintSnap"});
    const auto tune = launcherApp("tune", "Tune", {"/h/.config/tune", "/h/.config/paint"});
    // Paint went; Tune stays and still uses "paint".
    const auto nothing = [](const std::string&) { return false; };
    // Paint named two folders, but "paint" is still in use by Tune and is dropped. One app's
    // removal must not put another's data on offer.
    EXPECT_EQ(Leftovers::vanishedDesktopData({paint, tune}, {tune}, nothing),
              (std::map<std::string, Leftovers::Vanished>{{"paintsnap", {"Paint", std::nullopt}}}));
    // The lookup claims that no file exists, yet nothing is gone: an app still in the later
    // inventory counts as installed without a look at the disk.
    EXPECT_TRUE(Leftovers::vanishedDesktopData({paint, tune}, {paint, tune}, nothing).empty());
    EXPECT_EQ(Leftovers::desktopDataNames({tune}), (std::set<std::string>{"paint", "tune"}));

    // Names are remembered in lower case and matched ignoring case, which is why "OLD" and
    // "PaintSnap" in the table are found.
    GoneApps gone("/h");
    gone.remember({"paintsnap", "old"});
    // Reports no installed copy for any identifier, so the table depends on the records and on
    // where each path lies.
    const Tagging::CopiesLookup none = [](const std::string&) { return std::vector<std::string>(); };
    struct Case {
        const char* path;
        bool leftover;
    } cases[] = {
        {"/h/.config/old", true},
        {"/h/.local/share/OLD", true},
        {"/h/.local/state/old", true},
        {"/h/.cache/old", true},
        {"/h/snap/PaintSnap", true},
        {"/h/.config/lonely", false},              // no app known to be gone
        {"/h/.config/org.example.Lonely", false},  // not even with an identifier's shape
        {"/h/.var/app/org.example.Gone", true},    // a Flatpak id no longer installed, as before
        {"/h/.config/old/nested", false},          // only the folders' own entries
    };
    for (const auto& c : cases) EXPECT_EQ(Tagging::isUninstalledApp(c.path, none, gone), c.leftover) << c.path;
    // Remembering an empty set replaces the earlier names instead of adding to them, so the same
    // folder stops being a leftover.
    gone.remember({});
    EXPECT_FALSE(Tagging::isUninstalledApp("/h/.config/old", none, gone));
}

// What Leftovers offers of an AppImage trashed by hand: its data while its program is gone, and
// the launcher entry and icon it left, in one group under the entry's name; nothing of another
// entry, whatever its name's shape; none of it once a file is back at the program's path, or while
// a copy of it lies wherever the home keeps programs: its folders of programs, the desktop's
// Downloads and Desktop, and the folders the last scan saw AppImages in.
TEST(Leftovers, ALauncherLeftBehindIsOfferedWithTheDataWhileItsProgramIsGone) {
    test::TempDir dir;
    const std::string home = dir.mkdir("home");
    // Keeps code that reads XDG_CONFIG_HOME inside the temporary home instead of the settings of
    // the account running the tests.
    const test::ScopedVariable configHome("XDG_CONFIG_HOME", home + "/.config");
    // Only a path for now: no file is written there until the end of the test, and that absence is
    // what makes the program gone.
    const std::string program = home + "/Applications/Inkpot.AppImage";
    const std::string entry = home + "/.local/share/applications/inkpot.desktop";
    const std::string icon = home + "/.local/share/icons/hicolor/48x48/apps/inkpot.png";
    const std::string settings = home + "/.config/Inkpot";
    // Keyed by the full path of the file left behind; the value holds the program's path, the data
    // name it belongs to and the name to show.
    const std::map<std::string, GoneApps::LeftFile> left{{entry, {program, "inkpot", "Inkpot"}},
                                                         {icon, {program, "inkpot", "Inkpot"}}};
    GoneApps gone(home);
    // The name is stored with its program's path, so a later check can look on disk for the
    // program instead of relying on the record alone.
    gone.remember({"inkpot"}, {{"inkpot", program}});
    gone.rememberLeftFiles(left);
    const Tagging::CopiesLookup none = [](const std::string&) { return std::vector<std::string>(); };
    struct Case {
        std::string path;
        bool whileGone;
    };
    // The last three lie in the same folders as the recorded entry and icon but have no record of
    // their own, so they are never offered.
    const std::vector<Case> cases{
        {settings, true},
        {entry, true},
        {icon, true},
        {home + "/.local/share/applications/org.example.Other.desktop", false},
        {home + "/.local/share/icons/hicolor/48x48/apps/org.example.Other.png", false},
        {home + "/.local/share/applications/other.desktop", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Tagging::isUninstalledApp(c.path, none, gone), c.whileGone) << c.path;

    // The trash records are empty, so `left` has to supply the link: "inkpot.desktop" and
    // "inkpot.png" do not match the folder's name, but their records carry "inkpot".
    const auto groups =
        Leftovers::group(leftovers({item(settings, "Inkpot", 3 * MB), item(entry, "inkpot.desktop", 4096),
                                    item(icon, "inkpot.png", 4096)}),
                         {}, {}, left);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].displayName, std::optional<std::string>("Inkpot"));
    EXPECT_EQ(groups[0].items.size(), 3u);

    // Another copy where the home keeps programs: none of it is left over, before any record
    // changes; one in a folder no scan saw an AppImage in is no copy in use.
    gone.setScannedFolders({home + "/Tools"});
    // `file` is relative to the temporary folder, hence the leading "home/".
    struct Copy {
        const char* file;
        bool inUse;
    };
    // The names vary in case, version and architecture and must still be taken for the same
    // program. Documents is neither a usual place for programs nor a scanned folder, so the copy
    // there changes nothing.
    for (const Copy copy :
         {Copy{"home/bin/Inkpot.AppImage", true}, Copy{"home/.local/bin/inkpot-2.0.AppImage", true},
          Copy{"home/Inkpot-x86_64.AppImage", true}, Copy{"home/Applications/Inkpot-3.0.AppImage", true},
          Copy{"home/Downloads/Inkpot.AppImage", true}, Copy{"home/Desktop/Inkpot-2.1.AppImage", true},
          Copy{"home/Tools/Inkpot.AppImage", true}, Copy{"home/Documents/Inkpot.AppImage", false}}) {
        SCOPED_TRACE(copy.file);
        const std::string path = dir.write(copy.file, "AI");
        // A copy in use turns the three offered paths to false; the unrelated ones are false
        // either way.
        for (const auto& c : cases)
            EXPECT_EQ(Tagging::isUninstalledApp(c.path, none, gone), c.whileGone && !copy.inUse) << c.path;
        // Each copy is removed before the next is written, otherwise an earlier one would answer
        // for a later one.
        std::filesystem::remove(path);
    }

    // Downloaded again at the same path: none of it is left over, before any record changes.
    dir.write("home/Applications/Inkpot.AppImage", "AI");
    // The records in `gone` still name the program and its files; the file back at its path is
    // enough to overrule them.
    for (const auto& c : cases) EXPECT_FALSE(Tagging::isUninstalledApp(c.path, none, gone)) << c.path;
}

}  // namespace
}  // namespace quillmoor

namespace quillmoor {
namespace {

// One launcher app on a fixture desktop, listed twice: before and after a change the test makes.
struct TwoInventories {
    // Has to stay the first member: members are initialized in the order they are declared, and
    // the folders below are made through it.
    test::TempDir dir;
    std::string home = dir.mkdir("home");
    std::string user = dir.mkdir("home/.local/share/applications");
    std::string system = dir.mkdir("usr/share/applications");
    std::string bin = dir.mkdir("usr/bin");
    // The desktops of the simulated session; a case may replace them between the two inventories
    // without touching a file.
    std::vector<std::string> desktops{"GNOME"};

    // Built anew on each call, so a changed `desktops` takes effect in the next inventory.
    platform::DesktopPlaces places() const {
        platform::DesktopPlaces p;
        // The user's folder comes before the system's, so an entry there overrides the system
        // entry with the same file name.
        p.applicationFolders = {user, system};
        p.path = bin;
        p.desktops = desktops;
        p.home = home;
        // Package and snap lookups also point into the temporary folder, which keeps the host's
        // own packages out of the result.
        p.dpkgRoot = dir / "dpkg";
        p.snapRoot = dir / "snap";
        p.snapFiles = dir / "snaps";
        return p;
    }
    std::vector<AppInfo> inventory() const {
        std::vector<AppInfo> apps;
        for (auto& bundle : AppBundleScanner::desktopBundles(places())) {
            AppInfo app;
            app.bundle = std::move(bundle);
            // Gives each listed app the same data folder, so its loss shows up under the one name
            // "paint".
            app.data.push_back({DataLocationKind::preferences, home + "/.config/paint", 1});
            apps.push_back(std::move(app));
        }
        return apps;
    }
};

// An app is gone only when its entry and its program are: one the launcher stopped showing is
// still installed, and its data never becomes leftovers.
TEST(Leftovers, HiddenIsNotGone) {
    // `change` runs between the two inventories; `gone` says whether the app's data may then count
    // as left over.
    struct Case {
        const char* name;
        std::function<void(TwoInventories&)> change;
        bool gone;
    };
    // Ends with a newline and has a single section, so a case can append another key and it still
    // belongs to the desktop entry.
    const std::string entry = "[Desktop Entry]\nType=Application\nName=Paint\nExec=paint %U\n";
    const std::vector<Case> cases{
        {"hidden by a user copy",
         [&](TwoInventories& d) {
             // The system entry stays as it was; the user's copy masks it.
             d.dir.write("home/.local/share/applications/paint.desktop", entry + "Hidden=true\n");
         },
         false},
        {"left out of menus by a user copy",
         [&](TwoInventories& d) {
             d.dir.write("home/.local/share/applications/paint.desktop", entry + "NoDisplay=true\n");
         },
         false},
        {"a TryExec not in PATH",
         [&](TwoInventories& d) { d.dir.write("usr/share/applications/paint.desktop", entry + "TryExec=paint-x\n"); },
         false},
        {"shown only on another desktop",
         [&](TwoInventories& d) { d.dir.write("usr/share/applications/paint.desktop", entry + "OnlyShowIn=KDE;\n"); },
         false},
        {"not shown on this desktop",
         [&](TwoInventories& d) {
             // GNOME, the desktop of the fixture, is second in the list, so the whole list has to
             // be read.
             d.dir.write("usr/share/applications/paint.desktop", entry + "NotShowIn=XFCE;GNOME;\n");
         },
         false},
        {"the session now runs another desktop", [](TwoInventories& d) { d.desktops = {"XFCE"}; }, false},
        {"the entry removed, the program kept",
         [](TwoInventories& d) { std::filesystem::remove(d.system + "/paint.desktop"); }, false},
        {"the program removed, the entry kept",
         [](TwoInventories& d) {
             // TryExec is added so that the launcher drops the entry once the program is missing.
             // The entry file is still there, and for a system program that alone keeps the app
             // installed.
             std::filesystem::remove(d.bin + "/paint");
             d.dir.write("usr/share/applications/paint.desktop",
                         "[Desktop Entry]\nType=Application\nName=Paint\nExec=paint\nTryExec=paint\n");
         },
         false},
        {"entry and program removed",
         [](TwoInventories& d) {
             // The one case in which both are missing, and so the one that counts as gone.
             std::filesystem::remove(d.system + "/paint.desktop");
             std::filesystem::remove(d.bin + "/paint");
         },
         true},
    };
    for (const auto& c : cases) {
        // A new fixture for each case, so no change carries over into the next.
        TwoInventories d;
        d.dir.write("usr/bin/paint", "#!/bin/sh\n");
        ::chmod((d.bin + "/paint").c_str(), 0755);
        // Names GNOME and KDE so that the entry shows at first and disappears when a case switches
        // the session to XFCE.
        d.dir.write("usr/share/applications/paint.desktop", entry + "OnlyShowIn=GNOME;KDE;\n");
        const auto before = d.inventory();
        // Without the app in the first inventory, the cases expecting "not gone" would pass
        // without testing anything.
        ASSERT_EQ(before.size(), 1U) << c.name;
        c.change(d);
        const auto after = d.inventory();
        // The launcher must drop the app in each case; otherwise its place in the inventory, and
        // not the look at the disk, would explain the result.
        EXPECT_TRUE(after.empty()) << c.name << ": the launcher still lists it";
        // Asks the real disk. The form with an error code does not throw, and a failed lookup
        // counts as a missing file.
        const auto gone = Leftovers::vanishedDesktopData(before, after, [](const std::string& path) {
            std::error_code error;
            return std::filesystem::exists(path, error);
        });
        EXPECT_EQ(gone.contains("paint"), c.gone) << c.name;
    }
}

// A program in the home folder is the app: its entry left behind does not keep it installed, and a
// snap is there while its folder is.
TEST(Leftovers, HomeProgramsAndSnapsAreGoneWithTheirFiles) {
    // Starts from a launcher app with one data folder, "tool", and sets what the decision depends
    // on: the source, the bundle's path and the program. The entry path is the same for all
    // sources.
    const auto app = [](AppSource source, std::string path, std::optional<std::string> program) {
        AppInfo info = launcherApp("tool", "Tool", {"/h/.config/tool"});
        info.bundle.path = std::move(path);
        info.bundle.desktop->source = source;
        info.bundle.desktop->entry = "/h/.local/share/applications/tool.desktop";
        info.bundle.desktop->executable = std::move(program);
        return info;
    };
    struct Case {
        const char* name;
        AppInfo app;
        // Stands in for the disk: a path exists exactly when it is in this set.
        std::set<std::string> there;
        bool gone;
    } cases[] = {
        {"an AppImage gone, its entry kept",
         app(AppSource::appImage, "/h/Apps/Tool.AppImage", "/h/Apps/Tool.AppImage"),
         {"/h/.local/share/applications/tool.desktop"},
         true},
        {"an AppImage kept",
         app(AppSource::appImage, "/h/Apps/Tool.AppImage", "/h/Apps/Tool.AppImage"),
         {"/h/Apps/Tool.AppImage"},
         false},
        {"a home program gone, its entry kept",
         app(AppSource::userLocal, "/h/tool", "/h/tool/bin/tool"),
         {"/h/.local/share/applications/tool.desktop", "/h/tool"},
         true},
        {"a snap removed", app(AppSource::snap, "/snap/tool", std::nullopt), {}, true},
        {"a snap whose entry went", app(AppSource::snap, "/snap/tool", std::nullopt), {"/snap/tool"}, false},
        {"a package's entry kept",
         app(AppSource::package, "/h/.local/share/applications/tool.desktop", "/usr/bin/tool"),
         {"/h/.local/share/applications/tool.desktop"},
         false},
    };
    for (const auto& c : cases) {
        // The later inventory is empty, so the app has left the launcher in each case and only the
        // files still there decide. For the home program, "/h/tool" remains but "/h/tool/bin/tool"
        // does not, and the app is gone; for the package, the kept entry is enough although
        // "/usr/bin/tool" is missing.
        const auto gone = Leftovers::vanishedDesktopData(
            {c.app}, {}, [&c](const std::string& path) { return c.there.contains(path); });
        EXPECT_EQ(gone.contains("tool"), c.gone) << c.name;
    }
}

}  // namespace
}  // namespace quillmoor
