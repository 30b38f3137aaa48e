// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/apps/apps_model.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QCoro/QCoroTask>

#include "app_fixture.h"
#include "core/apps/uninstall_plan.h"
#include "core/storage/app_bundle_scanner.h"
#include "platform/tree_size.h"
#include "support/path_text.h"
#include "test_support/ci.h"
#include "test_support/temp_dir.h"

namespace quillmoor {
namespace {

using test::TempDir;

// Cuts the home folder and the slash after it from each path, so that expected lists do not depend
// on the temporary folder's name. Each path must lie below `home`: substr cuts by length without
// comparing, and throws when the path is too short. The order is kept, so a comparison with the
// result checks the order too.
std::vector<std::string> tails(const std::vector<DataLocation>& data, const std::string& home) {
    std::vector<std::string> out;
    for (const auto& d : data) out.push_back(d.path.substr(home.size() + 1));
    return out;
}

// Answers 1 for any path without looking at the disk, for the tests that ask which folders are
// found and not how large they are.
const AppsModel::SizeOf noSize = [](const std::string&) { return std::optional<std::int64_t>(1); };

TEST(AppsModel, GenericNamesNeverClaimData) {
    // Case does not matter, but the whole name has to match: "Electrons" below is an ordinary
    // name, and so is the empty one.
    for (const char* name : {"Electron", "java", "PYTHON", "Chromium", "node", "Helper", "updater"})
        EXPECT_TRUE(AppsModel::isGenericName(name)) << name;
    for (const char* name : {"Electrons", "Notes", ""}) EXPECT_FALSE(AppsModel::isGenericName(name)) << name;
}

TEST(AppsModel, GroupContainerRule) {
    // The rows accept the id in any case, either alone or after one prefix: ten characters with
    // capital letters, or "group" in any case. A shorter or lower-case prefix fails, and so does
    // anything that follows the id, since that would be the id of something else.
    struct Case {
        const char* name;
        bool belongs;
    } cases[] = {{"tld.maker.app", true},          {"ABCDE12345.tld.maker.app", true},
                 {"Group.tld.maker.App", true},    {"abcde12345.tld.maker.app", false},
                 {"ABC.tld.maker.app", false},     {"ABCDE12345.tld.maker.app.shared", false},
                 {"group.tld.maker.app.x", false}, {"tld.maker.app.extra", false}};
    for (const auto& c : cases) EXPECT_EQ(AppsModel::isGroupContainerOf(c.name, "tld.maker.App"), c.belongs) << c.name;
    EXPECT_FALSE(AppsModel::isGroupContainerOf("group.tool", "tool"));  // no "." in the id: only the id itself
}

class DataLocationsTest : public ::testing::Test {
protected:
    TempDir dir;
    // Must stay below `dir`: members are initialised in the order they are declared, and this one
    // already uses the temporary folder.
    std::string home = dir.mkdir("home");

    // Creates entries below the home's Library. A trailing slash asks for an empty folder; without
    // one a file of one byte is written, as for the preference lists.
    void entries(std::initializer_list<const char*> relative) {
        for (const char* r : relative) {
            const std::string path = std::string("home/Library/") + r;
            if (path.ends_with("/"))
                dir.mkdir(path);
            else
                dir.write(path, "x");
        }
    }
};

TEST_F(DataLocationsTest, KindsInTableOrderNamesAscendingAndEachRuleApplied) {
    // Matches are mixed with near misses, whose absence from the result is half the test: ids with
    // ".extra" added, a group prefix in lower case, logs named after other things, and a folder
    // named Helper, which is passed as a name below but is too generic to claim data.
    entries({"Application Support/notes plus/", "Application Support/tld.maker.App/", "Application Support/Helper/",
             "Application Support/Other/", "Caches/tld.maker.app/", "Caches/tld.maker.App.extra/",
             "Containers/TLD.MAKER.APP/", "Group Containers/ABCDE12345.tld.maker.app/",
             "Group Containers/abcde12345.tld.maker.app/", "Preferences/tld.maker.App.plist",
             "Preferences/tld.maker.App.extra.plist", "Saved Application State/tld.maker.App.savedState/",
             "Logs/Notes Plus/", "Logs/Beta/", "Logs/alpha/", "HTTPStorages/tld.maker.App/", "WebKit/tld.maker.App/"});
    const auto data = AppsModel::dataLocations("tld.maker.App", {"Helper", "Notes Plus"}, home, noSize);
    // The expected paths keep the spelling found on disk, such as TLD.MAKER.APP, although matching
    // ignores case. "Notes Plus" finds a folder under both Application Support and Logs, while the
    // id finds the rest.
    EXPECT_EQ(tails(data, home),
              (std::vector<std::string>{
                  "Library/Application Support/notes plus", "Library/Application Support/tld.maker.App",
                  "Library/Caches/tld.maker.app", "Library/Containers/TLD.MAKER.APP",
                  "Library/Group Containers/ABCDE12345.tld.maker.app", "Library/Preferences/tld.maker.App.plist",
                  "Library/Saved Application State/tld.maker.App.savedState", "Library/Logs/Notes Plus",
                  "Library/HTTPStorages/tld.maker.App", "Library/WebKit/tld.maker.App"}));
    EXPECT_EQ(data[1].kind, DataLocationKind::applicationSupport);
    EXPECT_EQ(data.back().kind, DataLocationKind::webKit);
    // The 1 comes from noSize, which shows that sizes are taken from the function passed in.
    EXPECT_EQ(data[0].bytes, 1);

    // Within a kind, by name: upper-case letters sort first.
    const auto logs = AppsModel::dataLocations("tld.maker.Beta", {"alpha", "Beta"}, home, noSize);
    EXPECT_EQ(tails(logs, home), (std::vector<std::string>{"Library/Logs/Beta", "Library/Logs/alpha"}));
}

TEST_F(DataLocationsTest, LinksDotNamesAndOddIdentifiersNeverYieldLocations) {
    entries({"Caches/tld.maker.App/", "Application Support/x/"});
    // The link's name fits the id exactly and its target is a real folder, so being a link is the
    // one reason to refuse it. Following it would list the folder of tld.maker.App as data of
    // another app.
    ASSERT_EQ(::symlink((dir / "home/Library/Caches/tld.maker.App").c_str(),
                        (dir / "home/Library/Caches/tld.maker.Linked").c_str()),
              0);
    EXPECT_TRUE(AppsModel::dataLocations("tld.maker.Linked", {}, home, noSize).empty());
    // Ids and names like these are not plain folder names. Joined to a kind folder, an empty one
    // or "." means that folder itself, ".." its parent, and one with a slash something a level
    // further down.
    for (const char* id : {"", ".", "..", "tld/maker"})
        EXPECT_TRUE(AppsModel::dataLocations(id, {".", "..", "", "a/b"}, home, noSize).empty()) << id;
    // Names "." and ".." would stand for the kind folder or the Library itself.
    EXPECT_TRUE(AppsModel::dataLocations("tld.maker.None", {".", ".."}, home, noSize).empty());

    TempDir other;
    other.write("real/Library/Caches/tld.maker.App/x");
    const std::string linkedHome = other.mkdir("home");
    // Here the link is not the location but the Library above it, and a fitting cache folder waits
    // behind it. The empty result shows that the folders leading to a location are checked as well
    // as its last part.
    ASSERT_EQ(::symlink((other / "real/Library").c_str(), (linkedHome + "/Library").c_str()), 0);
    EXPECT_TRUE(AppsModel::dataLocations("tld.maker.App", {}, linkedHome, noSize).empty());
}

TEST_F(DataLocationsTest, FlatpakDataComesFromItsVarAppFolder) {
    dir.mkdir("home/.var/app/org.example.Paint/cache");
    dir.mkdir("home/.var/app/org.example.Paint/data");
    dir.mkdir("home/.var/app/org.example.Paint/config");
    // Belongs to none of the kinds, so it is not listed and the count below stays at three.
    dir.mkdir("home/.var/app/org.example.Paint/.ld.so");
    entries({"Caches/org.example.Paint/"});  // not the Flatpak app's
    // The last argument selects the Flatpak rule: data is looked for under ".var/app/<id>", and
    // the Library folder of the same id created above is ignored.
    const auto data = AppsModel::dataLocations("org.example.Paint", {"Paint"}, home, noSize, true);
    ASSERT_EQ(data.size(), 3u);
    // The kinds set the order here; sorted by name, cache and config would come before data.
    EXPECT_EQ(tails(data, home),
              (std::vector<std::string>{".var/app/org.example.Paint/data", ".var/app/org.example.Paint/cache",
                                        ".var/app/org.example.Paint/config"}));
    EXPECT_EQ(data[0].kind, DataLocationKind::applicationSupport);
    EXPECT_EQ(data[1].kind, DataLocationKind::caches);
    EXPECT_EQ(data[2].kind, DataLocationKind::preferences);
    // ".var/app/.." would be ".var" itself, with the data of other apps in it.
    EXPECT_TRUE(AppsModel::dataLocations("..", {}, home, noSize, true).empty());

    TempDir other;
    other.mkdir("elsewhere/app/org.example.Paint/cache");
    const std::string linkedHome = other.mkdir("home");
    // As with the Library above, a link in place of ".var" yields nothing, although the app's
    // cache folder exists behind it.
    ASSERT_EQ(::symlink((other / "elsewhere").c_str(), (linkedHome + "/.var").c_str()), 0);
    EXPECT_TRUE(AppsModel::dataLocations("org.example.Paint", {}, linkedHome, noSize, true).empty());
}

class InventoryTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string home = dir.mkdir("home");

    // Runs the scanner and then the inventory, as one step. Each path becomes a bundle with its
    // parent as the folder it was found in, and waitFor blocks until the coroutine is done.
    // Without a tree the default node holds none of the locations, so sizes are measured on disk.
    // The tests index the result in the order of `paths`.
    std::vector<AppInfo> inventory(const std::vector<std::string>& paths, SizeNode tree = {},
                                   AppsModel::LastOpened lastOpened = {}) {
        std::vector<AppBundle> bundles;
        for (const auto& p : paths)
            bundles.push_back(AppBundleScanner::bundle(p, std::string(parentPath(p)), SizeNode{}));
        return QCoro::waitFor(AppsModel::inventory(std::make_shared<ScanQueues>(), bundles, home,
                                                   std::make_shared<const SizeNode>(std::move(tree)),
                                                   QualityOfService::userInitiated, std::move(lastOpened)));
    }
};

TEST_F(InventoryTest, BuildsRecordsWithDataSharedIdentifiersAndSystemApps) {
    // The first two ids differ in case alone, which is enough for both records to be marked as
    // sharing an identifier. The tool also has a name of its own and the copy has not, so their
    // lists of data differ below.
    const auto tool = test::makeBundle(dir, "apps/Tool.app", test::xmlInfo("tld.Maker.App", "Tool Name", "2.0"));
    const auto copy = test::makeBundle(dir, "apps/Copy.app", test::xmlInfo("tld.maker.app"));
    // The list is readable but has no identifier. Such an app still gets a record, only with no
    // data and no id.
    const auto bare = test::makeBundle(dir, "apps/Bare.app", "<plist><dict/></plist>");
    // The two installers carry the same Apple identifier and differ in their file names.
    const auto installer =
        test::makeBundle(dir, "apps/Install macOS Beta.app", test::xmlInfo("com.apple.InstallAssistant.Seed"));
    const auto seed =
        test::makeBundle(dir, "apps/Beta Installer.app", test::xmlInfo("com.apple.InstallAssistant.Seed"));
    const auto binary = test::makeBundle(dir, "apps/Binary.app", test::binaryInfo());
    dir.write("home/Library/Caches/tld.maker.app/blob", std::string(10000, 'x'));
    dir.write("home/Library/Application Support/Tool Name/a", "x");
    dir.write("home/Library/Preferences/tld.maker.App.plist", std::string(5000, 'x'));
    dir.write("home/Library/Caches/tld.Maker.Binary/a", "x");

    const Date opened = Date::fromReference(700'000'000);
    // The function gives the same date for any path, so the date on the app without an identifier
    // shows that dating does not depend on having one.
    const auto apps = inventory({tool, copy, bare, installer, seed, binary}, {},
                                [opened](const std::string&) { return std::optional<Date>(opened); });
    ASSERT_EQ(apps.size(), 6u);
    EXPECT_TRUE(apps[0].sharedID);
    EXPECT_TRUE(apps[1].sharedID);
    EXPECT_EQ(apps[0].version, "2.0");
    // One location comes by name, two by identifier: the cache folder in lower case and the
    // preference list. The copy below gets just those two.
    ASSERT_EQ(apps[0].data.size(), 3u);
    EXPECT_EQ(apps[0].data[0].path, dir / "home/Library/Application Support/Tool Name");  // by its CFBundleName
    EXPECT_EQ(apps[0].data[1].path, dir / "home/Library/Caches/tld.maker.app");
    EXPECT_GE(apps[0].data[1].bytes.value_or(0), 10000);  // measured by a walk
    EXPECT_GE(apps[0].data[2].bytes.value_or(0), 4096);   // a file: its own size
    EXPECT_EQ(apps[1].data.size(), 2u);                   // "Copy" claims nothing by name

    EXPECT_EQ(apps[2].bundle.bundleID, std::nullopt);
    EXPECT_TRUE(apps[2].data.empty());
    EXPECT_FALSE(apps[2].isApple);
    EXPECT_FALSE(apps[2].sharedID);
    EXPECT_EQ(apps[2].lastOpened, opened);

    EXPECT_FALSE(apps[3].isApple);  // the system installer is a download
    // Same identifier as the record before, so the exception hangs on the bundle's file name,
    // "Install macOS" and what follows. Matching the identifier alone would lose the difference.
    EXPECT_TRUE(apps[4].isApple);
    EXPECT_TRUE(apps[3].sharedID);
    EXPECT_EQ(apps[5].version, "3.0");
    // The cache folder is found through the identifier read from the binary list, so this fails if
    // that format is not understood.
    EXPECT_EQ(apps[5].data.size(), 1u);
}

TEST_F(InventoryTest, SizesComeFromTheTreeWhenItHoldsTheLocation) {
    const auto tool = test::makeBundle(dir, "apps/Tool.app", test::xmlInfo("tld.maker.Tool"));
    dir.write("home/Library/Caches/tld.maker.Tool/a", "x");
    // 77 is not a multiple of 512, the unit in which allocated space is counted, so it can't have
    // been measured on disk. Finding it in the record proves that the tree was asked first. The
    // tree has to hold each level down to the location.
    const SizeNode tree{home,
                        100,
                        {{home + "/Library",
                          100,
                          {{home + "/Library/Caches", 100, {{home + "/Library/Caches/tld.maker.Tool", 77, {}}}}}}}};
    const auto apps = inventory({tool}, tree);
    ASSERT_EQ(apps[0].data.size(), 1u);
    EXPECT_EQ(apps[0].data[0].bytes, 77);
    // No apps and a null tree are valid input and give an empty list.
    EXPECT_TRUE(QCoro::waitFor(AppsModel::inventory(std::make_shared<ScanQueues>(), {}, home, {},
                                                    QualityOfService::userInitiated, {}))
                    .empty());
}

TEST_F(InventoryTest, FlatpakAppsGetTheirVarAppData) {
    const auto paint = test::makeFlatpak(dir, "flatpak/app", "org.example.Paint", "[Desktop Entry]\nName=Paint\n");
    dir.write("home/.var/app/org.example.Paint/cache/c", std::string(3000, 'x'));
    dir.mkdir("home/.var/app/org.example.Paint/data");
    dir.mkdir("home/.var/app/org.example.Paint/config");
    // Carries the app's id but lies outside ".var/app", so it must not turn up as a fourth
    // location.
    dir.mkdir("home/Library/Caches/org.example.Paint");
    const auto apps = inventory({paint});
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].bundle.name, "Paint");
    EXPECT_FALSE(apps[0].isApple);
    ASSERT_EQ(apps[0].data.size(), 3u);
    // Index 1 because the kinds run data, cache, config.
    EXPECT_EQ(apps[0].data[1].path, dir / "home/.var/app/org.example.Paint/cache");
    EXPECT_GE(apps[0].data[1].bytes.value_or(0), 3000);
    EXPECT_EQ(apps[0].clearableCaches().size(), 1u);
}

// What Clear caches can take: the entries of a Flatpak app's cache folder and of an app's own
// "~/.cache/<name>", never those folders' own entries, which a clear leaves; an emptied folder
// leaves nothing to clear.
TEST_F(InventoryTest, ClearableCachesAreWhatAClearCanTake) {
    const auto paint = test::makeFlatpak(dir, "flatpak/app", "org.example.Paint", "[Desktop Entry]\nName=Paint\n");
    const std::string flatpakCache = dir.mkdir("home/.var/app/org.example.Paint/cache");
    const std::string ownCache = dir.mkdir("home/.cache/paint");
    // Filled in by hand: nothing is written under "usr", so this app finds its cache through its
    // id and names alone, without a program or an entry on disk.
    AppBundle launcher{dir / "usr/share/applications/paint.desktop", "paint", "Paint", 1000};
    launcher.desktop = DesktopFacts{AppSource::package, launcher.path, dir / "usr/bin/paint", {}, "", "", {"paint"}};
    // Works out the expected figure separately from the model, so both have to agree. The ASSERT
    // inside returns from this lambda and not from the test, which then goes on with the next app.
    const auto clearable = [&](const AppInfo& app) {
        std::int64_t taken = 0;  // what the entries inside take, as a clear measures them
        for (const auto& location : app.clearableCaches()) {
            struct stat st {};
            ASSERT_EQ(::lstat(location.path.c_str(), &st), 0);
            const std::int64_t all = platform::allocatedTreeBytes(location.path);
            // For a folder the blocks of its own entry are taken off, because a clear leaves it
            // standing; st_blocks counts units of 512 bytes. A plain file counts in full.
            taken += S_ISDIR(st.st_mode) ? all - std::int64_t(st.st_blocks) * 512 : all;
        }
        EXPECT_EQ(app.clearableCachesBytes(), taken) << app.bundle.name;
    };
    // Scans and measures anew on each call, so the second call below sees the folders as the
    // removal left them. The null tree forces measuring on disk.
    const auto both = [&] {
        std::vector<AppBundle> bundles{AppBundleScanner::bundle(paint, dir / "flatpak/app", SizeNode{}), launcher};
        return QCoro::waitFor(AppsModel::inventory(std::make_shared<ScanQueues>(), bundles, home, nullptr,
                                                   QualityOfService::userInitiated, {}));
    };

    for (const auto& folder : {flatpakCache, ownCache}) {
        // Cuts the temporary folder's path and its slash off again, since write takes a path
        // relative to it.
        dir.write(folder.substr(dir.path().size() + 1) + "/c1.bin", std::string(60'000, 'c'));
        dir.write(folder.substr(dir.path().size() + 1) + "/sub/c2.bin", std::string(40'000, 's'));
    }
    auto apps = both();
    ASSERT_EQ(apps.size(), 2u);
    for (const auto& app : apps) {
        EXPECT_EQ(app.clearableCaches().size(), 1u);
        // 60,000 + 40,000 bytes of content; the space allocated for them may be larger, hence a
        // lower bound here and the exact figure in the lambda.
        EXPECT_GE(app.clearableCachesBytes(), 100'000);
        clearable(app);
    }

    // Cleared: the folders stay, empty, with nothing more to clear.
    for (const auto& folder : {flatpakCache, ownCache}) {
        std::filesystem::remove(folder + "/c1.bin");
        std::filesystem::remove_all(folder + "/sub");
    }
    apps = both();
    ASSERT_EQ(apps.size(), 2u);
    for (const auto& app : apps) {
        // The emptied folder is still listed as a cache, and only its clearable bytes drop to 0.
        // Code that needs to know whether there is something to clear must look at the bytes and
        // not at the count.
        EXPECT_EQ(app.clearableCaches().size(), 1u);
        EXPECT_EQ(app.clearableCachesBytes(), 0) << app.bundle.name;
    }
}

// What lies in a folder the user may not change stays through a clear, and so does the folder
// holding it: Clear caches counts only the files that can go, and nothing once none can. Root may
// change every folder, so the case runs as nobody.
TEST_F(InventoryTest, ClearableCachesLeaveOutWhatTheUserCannotRemove) {
    // A value means that the case has run in another process, whose exit status is then the result
    // here. Without one the body runs in this process, and the next check skips it if that still
    // belongs to root.
    if (const auto status = test::rerunAsNobody()) {
        EXPECT_EQ(*status, 0);
        return;
    }
    if (::geteuid() == 0) QUILLMOOR_SKIP_OUTSIDE_CI("root may change every folder, and there is no user nobody");
    const std::string ownCache = dir.mkdir("home/.cache/paint");
    dir.write("home/.cache/paint/free.bin", std::string(60'000, 'c'));
    dir.write("home/.cache/paint/locked/kept.bin", std::string(40'000, 's'));
    // Set after kept.bin is written, because from here on nothing can be added to the folder or
    // removed from it: deleting a file needs write permission on its folder, not on the file. The
    // folder can't go either while it holds the file.
    ASSERT_EQ(::chmod((ownCache + "/locked").c_str(), 0555), 0);
    AppBundle launcher{dir / "usr/share/applications/paint.desktop", "paint", "Paint", 1000};
    launcher.desktop = DesktopFacts{AppSource::package, launcher.path, dir / "usr/bin/paint", {}, "", "", {"paint"}};
    const auto measured = [&] {
        const auto apps = QCoro::waitFor(AppsModel::inventory(std::make_shared<ScanQueues>(), {launcher}, home, nullptr,
                                                              QualityOfService::userInitiated, {}));
        // -1 can't be a size, so an app missing from the inventory fails the checks and does not
        // pass for one with nothing to clear.
        return apps.empty() ? std::int64_t(-1) : apps[0].clearableCachesBytes();
    };
    struct stat st {};
    ASSERT_EQ(::lstat((ownCache + "/free.bin").c_str(), &st), 0);
    // Only free.bin is expected. The cache folder's own entry, the locked folder and kept.bin in
    // it are all left out, although they take up space.
    EXPECT_EQ(measured(), std::int64_t(st.st_blocks) * 512);

    // Cleared as far as it goes: what is left can't go, and nothing is offered.
    std::filesystem::remove(ownCache + "/free.bin");
    EXPECT_EQ(measured(), 0);
}

TEST_F(InventoryTest, BadInputIsSkippedOrShownWithItsFallback) {
    const auto odd = test::makeBundle(dir, "apps/Odd\xff.app", test::xmlInfo("tld.maker.Odd"));
    // The identifier is fine, but the name is 2 << 20 = 2,097,152 bytes long. The record is
    // expected without an identifier, so the oversized list is not used even in part.
    const auto huge =
        test::makeBundle(dir, "apps/Huge.app", test::xmlInfo("tld.maker.Huge", std::string(2 << 20, 'n')));
    std::string deep;
    // 5000 arrays, each inside the one before and none closed. The app must come out as a record
    // without an identifier, and reading its list must not exhaust the stack.
    for (int i = 0; i < 5000; ++i) deep += "<array>";
    const auto nested = test::makeBundle(dir, "apps/Nested.app", "<plist>" + deep + "</plist>");
    const auto locked = dir.mkdir("home/Library/Caches/tld.maker.Odd/locked");
    dir.write("home/Library/Caches/tld.maker.Odd/locked/x", std::string(8192, 'x'));
    // Comes after the write, which would fail in a folder with no permissions.
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);

    // The permissions are put back right after the run and before the first ASSERT, which could
    // leave the test early with a folder that the clean-up can't enter.
    const auto apps = inventory({odd, huge, nested});
    ::chmod(locked.c_str(), 0755);
    ASSERT_EQ(apps.size(), 3u);
    EXPECT_EQ(apps[0].bundle.name, "Odd\xff");  // bytes kept; the screens show a replacement character
    ASSERT_EQ(apps[0].data.size(), 1u);
    EXPECT_GT(apps[0].data[0].bytes.value_or(0), 0);  // what can be read is counted
    EXPECT_EQ(apps[1].bundle.bundleID, std::nullopt);
    EXPECT_EQ(apps[2].bundle.bundleID, std::nullopt);
}

TEST_F(InventoryTest, AStopLeavesUnmeasuredFoldersAtZero) {
    const auto tool = test::makeBundle(dir, "apps/Tool.app", test::xmlInfo("tld.maker.Tool"));
    dir.write("home/Library/Caches/tld.maker.Tool/a", std::string(8192, 'x'));
    std::vector<AppBundle> bundles{AppBundleScanner::bundle(tool, dir / "apps", SizeNode{})};
    std::stop_source stop;
    // The stop is requested before the inventory starts, so the result does not depend on timing.
    stop.request_stop();
    const auto apps = QCoro::waitFor(AppsModel::inventory(std::make_shared<ScanQueues>(), bundles, home, nullptr,
                                                          QualityOfService::utility, {}, stop.get_token()));
    ASSERT_EQ(apps[0].data.size(), 1u);
    // The folder is still listed, and its size is a plain 0. An absent size would not compare
    // equal to 0, so the two can't be confused here.
    EXPECT_EQ(apps[0].data[0].bytes, 0);
}

TEST(AppsModelRules, UnusedKeepsAppsOpenedAtOrBeforeTheCutOff) {
    const Date now = Date::fromReference(800'000'000);
    std::vector<AppInfo> apps(4);
    // Exactly 90 days is old enough, while the next one, a single second younger, is not. The
    // third app has no date and is left out: not knowing when an app was opened does not make it
    // unused.
    apps[0].lastOpened = now.adding(-90 * 86'400.0);
    apps[1].lastOpened = now.adding(-90 * 86'400.0 + 1);
    apps[3].lastOpened = now.adding(-400 * 86'400.0);
    const auto unused = AppsModel::unused(apps, now, 90);
    ASSERT_EQ(unused.size(), 2u);
    // The two that remain keep the order they had in the input and are not sorted by age.
    EXPECT_EQ(unused[0].lastOpened, apps[0].lastOpened);
    EXPECT_EQ(unused[1].lastOpened, apps[3].lastOpened);
}

TEST(AppsModelRules, FileBytesOfFilesAndLinksButNotFolders) {
    TempDir dir;
    const auto file = dir.write("f", std::string(5000, 'x'));
    ASSERT_EQ(::symlink(file.c_str(), (dir / "l").c_str()), 0);
    EXPECT_GE(AppsModel::fileBytes(file).value_or(0), 4096);
    // The link is measured itself, not the 5000-byte file it leads to. The fallback of 1 << 20
    // lies above the limit, so an absent size fails the check where a fallback of 0 would pass it.
    EXPECT_LT(AppsModel::fileBytes(dir / "l").value_or(1 << 20), 4096);
    EXPECT_EQ(AppsModel::fileBytes(dir.path()), std::nullopt);
    EXPECT_EQ(AppsModel::fileBytes(dir / "missing"), std::nullopt);
}

// Sets both times in whole seconds, and for a link those of the link itself. The ASSERT returns
// from this helper only, so a caller carries on after a failure.
void setTimes(const std::string& path, double accessed, double modified) {
    const auto ts = [](double s) { return timespec{static_cast<time_t>(s), 0}; };
    const timespec times[2] = {ts(accessed), ts(modified)};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

TEST(AppsModelRules, LastOpenedIsTheAccessTimeOfWhatTheAppRuns) {
    TempDir dir;
    struct statvfs volume {};
    ASSERT_EQ(::statvfs(dir.path().c_str(), &volume), 0);
    if (volume.f_flag & ST_NOATIME) QUILLMOOR_SKIP_OUTSIDE_CI("the temporary folder records no access times");

    const auto app = test::makeBundle(dir, "Tool.app", test::xmlInfo("tld.maker.Tool", "", "", "Tool"), "Tool");
    const auto exe = dir / "Tool.app/Contents/MacOS/Tool";
    const double now = static_cast<double>(::time(nullptr));
    // Accessed 100 seconds after the last write, which counts as a use. The result is compared to
    // within a second because the times are set without fractions.
    setTimes(exe, now + 100, now);
    ASSERT_TRUE(AppsModel::lastOpened(app));
    EXPECT_NEAR(AppsModel::lastOpened(app)->unix(), now + 100, 1);
    // One second after the write is too close to count as a use, whereas the 100 seconds above and
    // the 50 seconds below do count.
    setTimes(exe, now + 1, now);  // read no later than it was written: never opened
    EXPECT_EQ(AppsModel::lastOpened(app), std::nullopt);

    // The folder's own access time says nothing.
    const auto noExe = test::makeBundle(dir, "Bare.app", test::xmlInfo("tld.maker.Bare", "", "", "../../x"));
    setTimes(noExe, now + 100, now);
    EXPECT_EQ(AppsModel::lastOpened(noExe), std::nullopt);

    const auto paint = test::makeFlatpak(dir, "flatpak/app", "org.example.Paint", "[Desktop Entry]\nName=Paint\n");
    // The fixture's metadata names "tool" as the command, and this is that file in the deployed
    // version. lastOpened is given just the app's folder and has to find its way from there.
    setTimes(paint + "/x86_64/stable/0123abcd/files/bin/tool", now + 50, now);
    ASSERT_TRUE(AppsModel::lastOpened(paint));
    EXPECT_NEAR(AppsModel::lastOpened(paint)->unix(), now + 50, 1);
}

}  // namespace
}  // namespace quillmoor

namespace quillmoor {
namespace {

// A launcher app's data in the XDG folders: exact names only (its desktop id, the id's last part,
// its program, its window class, in any case), never a shared name or a link; a snap's own folder.
TEST_F(InventoryTest, LauncherAppsFindTheirDataByExactName) {
    // Beside the matches there are names that merely begin alike, Painter and paint-old, and
    // folders that many programs share. None of those may appear in the result.
    for (const char* entry : {".config/paint/", ".config/Painter/", ".config/gtk-3.0/", ".config/dconf/",
                              ".local/share/org.example.Paint/", ".local/share/PAINTWIN/", ".cache/paint/",
                              ".cache/paint-old/", ".local/state/paint/", ".config/autostart/", "snap/tune/"}) {
        dir.write(std::string("home/") + entry + "f", "x");
    }
    // Both links bear the desktop id, which would match by name. One leads out of the home and the
    // other to a folder the app already claims, so following them would list foreign data or the
    // same data twice.
    ASSERT_EQ(::symlink("/tmp", (dir / "home/.local/state/org.example.Paint").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "home/.config/paint").c_str(), (dir / "home/.cache/org.example.paint").c_str()), 0);
    dir.write("usr/bin/paint", "x");

    AppBundle paint{dir / "usr/share/applications/org.example.Paint.desktop", "org.example.Paint", "Paint", 1000};
    DesktopFacts facts;
    facts.source = AppSource::package;
    facts.entry = paint.path;
    facts.executable = dir / "usr/bin/paint";
    facts.version = "2.1-1";
    // A window class or program named like a shared folder claims nothing.
    facts.names = {"paint", "PaintWin", "dconf", "autostart"};
    facts.system = true;
    paint.desktop = facts;
    // A snap without a known program. Its one name is that of a shared folder, which exists in
    // this home and still must not be claimed.
    AppBundle tune{dir / "snap/tune", "tune_tune", "Tune", 5};
    tune.desktop = DesktopFacts{AppSource::snap, "/e.desktop", {}, "1.4", "", "tune", {"gtk-3.0"}, false};

    // Notes which paths the inventory asks a date for, so the test can check the questions as well
    // as the answers.
    std::vector<std::string> asked;
    const AppsModel::LastOpened lastOpened = [&](const std::string& path) {
        asked.push_back(path);
        return std::optional<Date>(Date::fromReference(1));
    };
    const auto apps = QCoro::waitFor(AppsModel::inventory(std::make_shared<ScanQueues>(), {paint, tune}, home, nullptr,
                                                          QualityOfService::userInitiated, lastOpened));
    ASSERT_EQ(apps.size(), 2u);
    // PAINTWIN comes first because capitals sort before small letters. It matches the window class
    // PaintWin in another case.
    EXPECT_EQ(tails(apps[0].data, dir / "home"),
              (std::vector<std::string>{".local/share/PAINTWIN", ".local/share/org.example.Paint", ".cache/paint",
                                        ".config/paint", ".local/state/paint"}));
    std::vector<DataLocationKind> kinds;
    for (const auto& d : apps[0].data) kinds.push_back(d.kind);
    using K = DataLocationKind;
    // The folders map to kinds as follows: .local/share to application support, .cache to caches,
    // .config to preferences, .local/state to saved state.
    EXPECT_EQ(kinds,
              (std::vector<K>{K::applicationSupport, K::applicationSupport, K::caches, K::preferences, K::savedState}));
    EXPECT_EQ(apps[0].version, "2.1-1");
    // Follows from `system` being set in the facts; the app has no Apple identifier.
    EXPECT_TRUE(apps[0].isApple);                                         // comes with the system
    // A single question for two apps: the snap has no program, so nothing is asked for it and its
    // date stays empty.
    EXPECT_EQ(asked, (std::vector<std::string>{dir / "usr/bin/paint"}));  // the program, never the entry
    EXPECT_EQ(tails(apps[1].data, dir / "home"), (std::vector<std::string>{"snap/tune"}));
    EXPECT_EQ(apps[1].version, "1.4");
    EXPECT_EQ(apps[1].lastOpened, std::nullopt);  // no program known
    EXPECT_EQ(apps[0].clearableCaches().size(), 1u);
}

// A shortcut's program is the runner it hands its app to: the runner's last use is not its own.
TEST_F(InventoryTest, AShortcutIsNeverDatedByItsRunner) {
    dir.write("usr/bin/chromium", "x");
    AppBundle mail{dir / "home/.local/share/applications/mail.desktop", "mail", "Mail", 4096};
    // The executable is known and exists, so it is the source, a shortcut, that must keep it from
    // being used for the date.
    mail.desktop = DesktopFacts{AppSource::shortcut, mail.path, dir / "usr/bin/chromium", {}, "", "", {}, false};
    std::vector<std::string> asked;
    const AppsModel::LastOpened lastOpened = [&](const std::string& path) {
        asked.push_back(path);
        return std::optional<Date>(Date::fromReference(1));
    };
    const auto apps = QCoro::waitFor(AppsModel::inventory(std::make_shared<ScanQueues>(), {mail}, home, nullptr,
                                                          QualityOfService::userInitiated, lastOpened));
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].lastOpened, std::nullopt);
    // The function would have given a date for any path, so an empty list shows that the runner is
    // not even asked about.
    EXPECT_TRUE(asked.empty());
}

// Data is claimed through the app's own names: a web app, a game or a script handed to a browser,
// a game launcher or an interpreter never claims the runner's folders, and a folder that two apps
// claim names the other app on each record.
TEST_F(InventoryTest, LauncherEntriesClaimDataThroughTheirOwnNamesOnly) {
    struct Case {
        const char* id;
        const char* body;
        std::vector<std::string> data;  // below the home
    };
    // Each row lists the folders the entry may claim. The web app runs google-chrome but gets only
    // the folder of its window class, and the jar gets "tool" by its id and not "java". The last
    // two rows meet in .config/paint, one by its id and the other by its window class.
    const std::vector<Case> cases{
        {"google-chrome",
         "Name=Google Chrome\nExec=google-chrome %U\n",
         {".cache/google-chrome", ".config/google-chrome"}},
        {"chrome-abcdef-Default",
         "Name=Mail\nExec=google-chrome --profile-directory=Default --app-id=abcdef\nStartupWMClass=crx_abcdef\n",
         {".config/crx_abcdef"}},
        {"steam", "Name=Steam\nExec=steam %U\n", {".local/share/Steam"}},
        {"steam_app_620", "Name=Portal\nExec=steam steam://rungameid/620\n", {}},
        {"tool", "Name=Tool\nExec=java -jar /opt/tool/tool.jar\n", {".config/tool"}},
        {"mono-app", "Name=Ledger\nExec=mono /opt/ledger/Ledger.exe\n", {}},
        {"backup", "Name=Backup\nExec=sh -c \"rsync -a ~ /mnt\"\n", {}},
        {"paint", "Name=Paint\nExec=paint\n", {".config/paint"}},
        {"paint-beta", "Name=Paint Beta\nExec=paint-beta\nStartupWMClass=paint\n", {".config/paint"}},
    };
    const std::string bin = dir.mkdir("usr/bin");
    for (const char* name : {"google-chrome", "steam", "java", "mono", "sh", "paint", "paint-beta"}) {
        const std::string path = dir.write(std::string("usr/bin/") + name, "#!/bin/sh\n");
        ::chmod(path.c_str(), 0755);
    }
    // The runners get folders too, such as java, mono and sh. Without them on disk the test could
    // not show that they are left alone.
    for (const char* folder : {".config/google-chrome", ".cache/google-chrome", ".local/share/Steam", ".config/java",
                               ".config/mono", ".config/sh", ".config/tool", ".config/paint", ".config/crx_abcdef"})
        dir.write(std::string("home/") + folder + "/f", "x");
    for (const auto& c : cases)
        dir.write(std::string("usr/share/applications/") + c.id + ".desktop",
                  std::string("[Desktop Entry]\nType=Application\n") + c.body);
    platform::DesktopPlaces places;
    places.applicationFolders = {dir / "usr/share/applications"};
    places.path = bin;
    places.home = home;
    // The folder does not exist, which keeps packages installed on the machine that runs the test
    // out of the result.
    places.dpkgRoot = dir / "no-dpkg";
    auto bundles = AppBundleScanner::desktopBundles(places);
    // Sorted so that the run does not depend on the order in which the scanner returns the
    // entries.
    std::sort(bundles.begin(), bundles.end(), [](const AppBundle& a, const AppBundle& b) { return a.path < b.path; });
    const auto apps = QCoro::waitFor(AppsModel::inventory(std::make_shared<ScanQueues>(), bundles, home, nullptr,
                                                          QualityOfService::userInitiated, {}));
    ASSERT_EQ(apps.size(), cases.size());
    for (const auto& c : cases) {
        // Looked up by id, because the rows above are not in the order of the sorted paths.
        const auto app =
            std::find_if(apps.begin(), apps.end(), [&](const AppInfo& a) { return a.bundle.bundleID == c.id; });
        ASSERT_NE(app, apps.end()) << c.id;
        EXPECT_EQ(tails(app->data, home), c.data) << c.id;
        for (const auto& location : app->data) {
            const bool shared = location.path == home + "/.config/paint";
            // Each of the two apps must name the other one and not itself: "Paint Beta" on Paint's
            // record, "Paint" on that of the beta. For folders with one claimant the list must be
            // empty.
            const std::string other = app->bundle.name == "Paint" ? "Paint Beta" : "Paint";
            EXPECT_EQ(location.alsoUsedBy, shared ? std::vector<std::string>{other} : std::vector<std::string>{})
                << c.id << " " << location.path;
        }
    }
}

// Two copies of one app, side by side or in two of the home's folders of programs, one with its
// entry, the other with or without one: each
// listed copy is told apart by its version, both claim the data their name stands for, and one
// copy's sheet ticks none of it, saying another copy still uses it. So too for what the listed
// copy's entry claims by its desktop id and window class: the copy without an entry runs on it.
TEST_F(InventoryTest, CopiesOfOneAppImageShareItsDataAndNeverTickIt) {
    struct Case {
        const char* name;
        const char* newer;  // the second copy's file, in the home
        bool newerEntry;
        std::vector<std::string> versions;  // of the listed copies, in order
        // This and the next two have defaults for the usual case, so a row that stops after the
        // versions uses them; the last row sets its own.
        const char* entry = "inkpot";       // the listed copy's desktop id
        const char* windowClass = nullptr;
        // Serves twice: these folders are created in the home, and the same list is expected as
        // the data of each listed copy, in this order.
        std::vector<std::string> data = {".local/share/Inkpot", ".cache/inkpot", ".config/Inkpot"};
    };
    const std::vector<Case> cases{
        {"both with their entries", "Applications/Inkpot-2.2.AppImage", true, {"2.1", "2.2"}},
        {"2.2 without an entry", "Applications/Inkpot-2.2.AppImage", false, {"2.1"}},
        {"2.2 with its architecture, without an entry", "Applications/Inkpot-2.2-x86_64.AppImage", false, {"2.1"}},
        {"a copy in ~/bin without an entry", "bin/Inkpot.AppImage", false, {"2.1"}},
        {"a copy in ~/.local/bin without an entry", ".local/bin/inkpot-3.0-x86_64.AppImage", false, {"2.1"}},
        {"2.2 without an entry, 2.1 claiming by desktop id and window class",
         "Applications/Inkpot-2.2-x86_64.AppImage",
         false,
         {"2.1"},
         "ink-studio",
         "InkStudio",
         {".local/share/Inkpot", ".local/share/ink-studio", ".cache/inkpot", ".config/InkStudio", ".config/Inkpot"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A temporary folder for each row, as a copy left over from one row would count as another
        // copy in the next.
        TempDir desk;
        const std::string own = desk.mkdir("home");
        // Writes a small file and marks it executable, then returns its full path for use in an
        // Exec line.
        const auto program = [&](const std::string& relative) {
            const std::string path = desk.write("home/" + relative, "AI");
            ::chmod(path.c_str(), 0755);
            return path;
        };
        const std::string older = program("Applications/Inkpot-2.1.AppImage");
        const std::string newer = program(c.newer);
        // The entry of the 2.1 copy, which each row has. Its file name and window class vary with
        // the row, to bring in claims that the program's own name would not make.
        desk.write(std::string("home/.local/share/applications/") + c.entry + ".desktop",
                   "[Desktop Entry]\nType=Application\nName=Inkpot\nExec=" + older + " %U\n" +
                       (c.windowClass ? std::string("StartupWMClass=") + c.windowClass + "\n" : std::string()));
        // Where this is skipped, the second copy exists only as a program file. It gets no record
        // of its own, but the first copy still has to take notice of it.
        if (c.newerEntry)
            desk.write("home/.local/share/applications/inkpot-2.2.desktop",
                       "[Desktop Entry]\nType=Application\nName=Inkpot\nExec=" + newer + " %U\n");
        for (const auto& folder : c.data) desk.write("home/" + folder + "/f", "x");
        platform::DesktopPlaces places;
        places.applicationFolders = {own + "/.local/share/applications"};
        places.home = own;
        places.dpkgRoot = desk / "no-dpkg";
        auto bundles = AppBundleScanner::desktopBundles(places);
        // Puts 2.1 ahead of 2.2, the order in which the rows give the versions. The plan below
        // relies on apps[0] being the 2.1 copy.
        std::sort(bundles.begin(), bundles.end(),
                  [](const AppBundle& a, const AppBundle& b) { return a.path < b.path; });
        const auto apps = QCoro::waitFor(AppsModel::inventory(std::make_shared<ScanQueues>(), bundles, own, nullptr,
                                                              QualityOfService::userInitiated, {}));
        std::vector<std::string> versions;
        for (const auto& app : apps) {
            versions.push_back(app.version.value_or(""));
            EXPECT_EQ(app.bundle.name, "Inkpot");
            EXPECT_EQ(tails(app.data, own), c.data) << app.bundle.path;
            for (const auto& location : app.data) {
                // Has to hold even where just one copy is listed. The copy is reported by this
                // flag and not by name in alsoUsedBy, where both would read "Inkpot".
                EXPECT_TRUE(location.usedByCopy) << app.bundle.path << " " << location.path;
                EXPECT_TRUE(location.alsoUsedBy.empty()) << location.path;
            }
        }
        EXPECT_EQ(versions, c.versions);
        ASSERT_FALSE(apps.empty());

        const UninstallPlan plan(apps[0]);
        std::vector<std::pair<std::string, bool>> rows;
        for (const auto& item : plan.items) rows.emplace_back(item.label, item.selected);
        const std::string note = " \u00B7 Another copy of Inkpot still uses this";
        // The program and its entry belong to this copy alone, so they start out ticked. The data
        // rows added below must not be, since removing the folders would take them from the copy
        // that stays.
        std::vector<std::pair<std::string, bool>> expected{{"Inkpot-2.1.AppImage", true}, {"Launcher entry", true}};
        // Builds the label from the folder's first part: .cache gives "Cache", .config gives
        // "Settings" and .local/share gives "App data", each with the note added.
        for (const auto& folder : c.data)
            expected.emplace_back((folder.starts_with(".cache")    ? "Cache"
                                   : folder.starts_with(".config") ? "Settings"
                                                                   : "App data") +
                                      note,
                                  false);
        EXPECT_EQ(rows, expected);
    }
}

// Listing the apps never changes when a program was last used: a program of the home folder and an
// AppImage told by its first bytes, last used 100 days ago, keep their access times through the
// inventory, and are never dated today.
TEST_F(InventoryTest, TheInventoryNeverChangesWhenAProgramWasLastUsed) {
    struct statvfs volume {};
    ASSERT_EQ(::statvfs(home.c_str(), &volume), 0);
    if (volume.f_flag & ST_NOATIME) QUILLMOOR_SKIP_OUTSIDE_CI("the temporary folder records no access times");

    const double now = static_cast<double>(::time(nullptr));
    // 100 days matters: Linux commonly renews an access time on reading only when it is over a day
    // old or not later than the last change. With a recent time, a read during the inventory could
    // go unnoticed.
    const double used = now - 100 * 86'400.0;
    // The lengths are given because the second text contains a zero byte, which would end it
    // early. The text is split after \x7f because the E that follows is a hex digit and would be
    // read as part of the escape.
    const std::vector<std::string> programs{dir.write("home/Apps/Foo/foo", std::string("\x7f"
                                                                                       "ELF\x02\x01\x01",
                                                                                       7) +
                                                                               std::string(64, '\0')),
                                            dir.write("home/Apps/Ink", std::string("\x7f"
                                                                                   "ELF\x02\x01\x01\0AI\x02",
                                                                                   11) +
                                                                           std::string(64, '\0'))};
    for (const auto& path : programs) {
        ::chmod(path.c_str(), 0755);
        const std::string name(lastComponent(path));
        dir.write("home/.local/share/applications/" + name + ".desktop",
                  "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + path + "\n");
        // Done last for each program, as writing it would set new times. The access lies one day
        // after the change, so going by these two times the program has been used.
        setTimes(path, used, used - 86'400.0);
    }
    platform::DesktopPlaces places;
    places.applicationFolders = {home + "/.local/share/applications"};
    places.home = home;
    places.dpkgRoot = dir / "no-dpkg";
    // Uses the real lastOpened and the real scanner, so that whatever either of them reads from
    // the programs falls within the check.
    const auto apps =
        QCoro::waitFor(AppsModel::inventory(std::make_shared<ScanQueues>(), AppBundleScanner::desktopBundles(places),
                                            home, nullptr, QualityOfService::userInitiated, &AppsModel::lastOpened));
    ASSERT_EQ(apps.size(), 2u);
    for (const auto& path : programs) {
        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        // stat reads the times without opening the file, so the check does not alter what it
        // compares. Whole seconds are enough, because setTimes sets no fractions.
        EXPECT_EQ(status.st_atim.tv_sec, static_cast<time_t>(used)) << path;
    }
    // The files were born now, later than the access time they were given, so the rule for files
    // never opened since they were written leaves them undated; never "today".
    for (const auto& app : apps)
        EXPECT_FALSE(app.lastOpened && app.lastOpened->unix() > now - 86'400.0) << app.bundle.name;
    const auto ink = std::find_if(apps.begin(), apps.end(), [](const AppInfo& a) { return a.bundle.name == "Ink"; });
    ASSERT_NE(ink, apps.end());
    EXPECT_EQ(ink->bundle.desktop->source, AppSource::appImage);  // told by its header
}

// The launcher entry of a user's own app moves with it: its record carries the entry's allocated
// size, as the sheet shows it; a package's entry is never ours to move and is left unmeasured.
TEST_F(InventoryTest, AUsersOwnAppCarriesItsEntrysSize) {
    const std::string program = dir.write("home/Applications/Inkpot-2.1.AppImage", std::string(8192, 'a'));
    ::chmod(program.c_str(), 0755);
    // The entry's Exec line points at the program in the home, which makes this the user's own
    // app.
    const std::string entry = dir.write("home/.local/share/applications/inkpot.desktop",
                                        "[Desktop Entry]\nType=Application\nName=Inkpot\nExec=" + program + "\n");
    const std::string bin = dir.mkdir("usr/bin");
    ::chmod(dir.write("usr/bin/paint", "#!/bin/sh\n").c_str(), 0755);
    // The counterpart: an entry outside the home, with a bare program name that is found through
    // places.path.
    dir.write("usr/share/applications/paint.desktop", "[Desktop Entry]\nType=Application\nName=Paint\nExec=paint\n");
    platform::DesktopPlaces places;
    // Both folders are scanned in one go, so the same scan has to treat the two entries
    // differently.
    places.applicationFolders = {home + "/.local/share/applications", dir / "usr/share/applications"};
    places.path = bin;
    places.home = home;
    places.dpkgRoot = dir / "no-dpkg";
    struct stat status {};
    ASSERT_EQ(::lstat(entry.c_str(), &status), 0);
    std::map<std::string, std::int64_t> sizes;
    // The sizes come straight from the scan; no inventory is run here.
    for (const auto& bundle : AppBundleScanner::desktopBundles(places)) sizes[bundle.name] = bundle.desktop->entryBytes;
    EXPECT_EQ(sizes,
              (std::map<std::string, std::int64_t>{{"Inkpot", std::int64_t(status.st_blocks) * 512}, {"Paint", 0}}));
    // Guards the comparison above: if the file system reported no blocks for the entry, 0 would be
    // expected for both apps and the test could not tell them apart.
    EXPECT_GT(sizes["Inkpot"], 0);
}

TEST(AppsModel, SharedDataNames) {
    // Case is ignored, and a generic name such as Electron counts as shared too. The whole name
    // has to match, so "gtk" without its version is not in the set.
    for (const char* name : {"gtk-3.0", "GTK-4.0", "dconf", "pulse", "systemd", "autostart", "fontconfig",
                             "mimeapps.list", "user-dirs.dirs", "keyrings", "kwalletd", "ibus", "menus", "applications",
                             "icons", "fonts", "Trash", "recently-used.xbel", "Electron"})
        EXPECT_TRUE(AppsModel::isSharedDataName(name)) << name;
    for (const char* name : {"paint", "gtk", "org.example.Paint"}) EXPECT_FALSE(AppsModel::isSharedDataName(name));
}

}  // namespace
}  // namespace quillmoor
