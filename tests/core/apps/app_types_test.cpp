// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "core/apps/app_info.h"
#include "core/apps/trashed_app.h"

namespace quillmoor {
namespace {

// Builds the record the tests below start from and then alter. They address the data entries by
// index: 1 is a cache of known size, 2 a cache under an Apple name, 3 a cache with no size.
// Reordering the list or changing a size breaks the sums they expect.
AppInfo app() {
    AppInfo a;
    a.bundle = {"/Applications/Tool.app", "tld.maker.Tool", "Tool", 1000};
    a.version = "2.1";
    a.isApple = false;
    a.data = {{DataLocationKind::applicationSupport, "/h/Library/Application Support/Tool", 10},
              {DataLocationKind::caches, "/h/Library/Caches/tld.maker.Tool", 20},
              {DataLocationKind::caches, "/h/Library/Caches/Com.Apple.Tool", 40},
              {DataLocationKind::caches, "/h/Library/Caches/tld.maker.Tool.gated", std::nullopt},
              {DataLocationKind::webKit, "/h/Library/WebKit/tld.maker.Tool", 80}};
    // The half second shows whether a round trip keeps the fraction of a date.
    a.lastOpened = Date::fromReference(750'000'000.5);
    a.sharedID = true;
    return a;
}

TEST(AppInfo, DerivedTotalsCountAbsentSizesAsZeroAndLeaveSystemCachesOut) {
    const AppInfo a = app();
    // 1000 for the bundle and 10 + 20 + 40 + 80 for the data; entry 3 has no size and adds
    // nothing.
    EXPECT_EQ(a.totalBytes(), 1150);
    const auto caches = a.clearableCaches();
    // Com.Apple.Tool is left out although its capitals differ from the usual spelling. Entry 3
    // stays in although its size is unknown.
    ASSERT_EQ(caches.size(), 2u);
    EXPECT_EQ(caches[0].path, "/h/Library/Caches/tld.maker.Tool");
    EXPECT_EQ(caches[1].path, "/h/Library/Caches/tld.maker.Tool.gated");
    EXPECT_EQ(a.clearableCachesBytes(), 20);
    EXPECT_EQ(a.id(), "/Applications/Tool.app");

    // A folder a clear empties keeps its own entry: only what is inside counts, never below 0.
    AppInfo emptied = a;
    emptied.data[1].folderBytes = 4;
    emptied.data[3] = {DataLocationKind::caches, "/h/.cache/tool", 4096, {}, false, 4096};
    // Entry 1 gives 20 - 4 = 16. Entry 3 holds 4096 bytes, and the folder itself accounts for all
    // of them, so it adds 0.
    EXPECT_EQ(emptied.clearableCachesBytes(), 16);
    emptied.data[1].folderBytes = 4096;
    // 20 - 4096 stops at 0 and does not pull the sum below it.
    EXPECT_EQ(emptied.clearableCachesBytes(), 0);
    // The 4096 is the size entry 3 has gained; setting folderBytes on entry 1 leaves the total
    // alone.
    EXPECT_EQ(emptied.totalBytes(), a.totalBytes() + 4096);  // the folders still take their room

    // What lies out of the user's reach stays too: the larger of the two is left out.
    emptied.data[1].folderBytes = 4;
    emptied.data[1].unremovableBytes = 15;
    // 20 - max(4, 15) = 5. Subtracting both would give 1 and count the folder's own entry twice.
    EXPECT_EQ(emptied.clearableCachesBytes(), 5);
    emptied.data[1].unremovableBytes = 20;
    EXPECT_EQ(emptied.clearableCachesBytes(), 0);
    EXPECT_EQ(appInfoFromJson(toJson(emptied)), emptied);
    EXPECT_EQ(toJson(emptied).at("data").at(1).at("unremovableBytes"), 20);
    EXPECT_FALSE(toJson(a).at("data").at(1).contains("unremovableBytes"));
}

TEST(AppInfoJson, RoundTripsAndLeavesAbsentValuesOut) {
    const AppInfo a = app();
    const Json j = toJson(a);
    std::vector<std::string> keys;
    for (const auto& [key, value] : j.items()) keys.push_back(key);
    // The comparison covers the order of the members as well as their names, so inserting them in
    // another order fails here.
    EXPECT_EQ(keys, (std::vector<std::string>{"bundle", "version", "isApple", "data", "lastOpened", "sharedID"}));
    // An unknown size leaves the key out and is not written as null or 0, which keeps it distinct
    // from an empty folder.
    EXPECT_EQ(json::dump(j.at("data").at(3)), R"({"kind":"caches","path":"/h/Library/Caches/tld.maker.Tool.gated"})");
    EXPECT_EQ(appInfoFromJson(json::parse(json::dump(j))), a);
    AppInfo emptied = a;
    emptied.data[1].folderBytes = 4096;
    EXPECT_EQ(json::dump(toJson(emptied).at("data").at(1)),
              R"({"kind":"caches","path":"/h/Library/Caches/tld.maker.Tool","bytes":20,"folderBytes":4096})");
    EXPECT_EQ(appInfoFromJson(toJson(emptied)), emptied);

    AppInfo bare = a;
    bare.version.reset();
    bare.lastOpened.reset();
    const Json b = toJson(bare);
    EXPECT_FALSE(b.contains("version"));
    EXPECT_FALSE(b.contains("lastOpened"));
    EXPECT_EQ(appInfoFromJson(b), bare);
}

TEST(AppInfoJson, MissingSharedIDReadsFalseAndRequiredMembersFail) {
    Json j = toJson(app());
    // sharedID is the one member here whose absence is tolerated; the loop below shows that the
    // other three are required.
    j.erase("sharedID");
    EXPECT_FALSE(appInfoFromJson(j).sharedID);
    for (const char* key : {"bundle", "isApple", "data"}) {
        Json missing = toJson(app());
        missing.erase(key);
        EXPECT_THROW(appInfoFromJson(missing), DecodingError) << key;
    }
    Json badKind = toJson(app());
    badKind["data"][0]["kind"] = "downloads";
    EXPECT_THROW(appInfoFromJson(badKind), DecodingError);
    Json noPath = toJson(app());
    noPath["data"][0].erase("path");
    EXPECT_THROW(appInfoFromJson(noPath), DecodingError);

    // The other apps that claim a folder come back as they were; none is left out of the text.
    AppInfo shared = app();
    shared.data[0].alsoUsedBy = {"Paint Beta", "Draw"};
    const Json sharedJson = toJson(shared);
    EXPECT_EQ(appInfoFromJson(sharedJson), shared);
    EXPECT_FALSE(toJson(app())["data"][0].contains("alsoUsedBy"));
    Json badNames = sharedJson;
    // A bare string where the list belongs has to fail, not pass as a list of one name.
    badNames["data"][0]["alsoUsedBy"] = "Draw";
    EXPECT_THROW(appInfoFromJson(badNames), DecodingError);
}

TEST(TrashedApp, PruningKeepsYoungEntriesNewestFirstUpToTheLimit) {
    const Date now = Date::fromReference(800'000'000);
    const double day = 86'400;
    std::map<std::string, TrashedApp> apps{{"old", {"Old", now.adding(-90 * day)}},
                                           {"young", {"Young", now.adding(-89 * day)}},
                                           {"future", {"Future", now.adding(day)}}};
    // The limit of 90 days is exclusive: an entry exactly 90 days old goes, one of 89 days stays.
    // A date ahead of now counts as young.
    const auto kept = TrashedApp::pruned(apps, now, 200);
    EXPECT_EQ(kept.size(), 2u);
    EXPECT_TRUE(kept.contains("young"));
    EXPECT_TRUE(kept.contains("future"));
    EXPECT_TRUE(TrashedApp::pruned(apps, now, 0).empty());

    std::map<std::string, TrashedApp> many;
    // Each entry is one second older than the one before, so app0 to app199 are the newest. The
    // map sorts its keys as text, with app10 before app2, so cutting it in key order would keep
    // the wrong ones.
    for (int i = 0; i < 250; ++i) many["app" + std::to_string(i)] = {"App", now.adding(-i)};
    const auto newest = TrashedApp::pruned(many, now, 200);
    ASSERT_EQ(newest.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(newest.contains("app" + std::to_string(i))) << i;
}

TEST(TrashedAppJson, RequiresNameAndDateAndRoundTripsTheDictionary) {
    // The second key is not valid UTF-8, yet it has to come back byte for byte through the text
    // form.
    const std::map<std::string, TrashedApp> apps{{"tld.maker.tool", {"Tool", Date::fromReference(712'345'678.25)}},
                                                 {std::string("odd\xFF"), {"Odd", Date::fromReference(1)}}};
    const Json j = toJson(apps);
    EXPECT_EQ(json::dump(j.at("tld.maker.tool")), R"({"name":"Tool","at":712345678.25})");
    EXPECT_EQ(trashedAppsFromJson(json::parse(json::dump(j))), apps);
    EXPECT_THROW(trashedAppFromJson(json::parse(R"({"name":"Tool"})")), DecodingError);
    EXPECT_THROW(trashedAppFromJson(json::parse(R"({"at":1})")), DecodingError);
    EXPECT_THROW(trashedAppsFromJson(json::parse("[]")), DecodingError);
}

}  // namespace
}  // namespace quillmoor
