// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "core/storage/app_bundle.h"
#include "core/storage/history_entry.h"
#include "core/storage/size_node_lookup.h"
#include "core/storage/storage_snapshot.h"

namespace quillmoor {
namespace {

// Checks that the stored storage types survive conversion to JSON and back, and that nodeAt finds
// folders in a SizeNode tree. The JSON tests build a value, convert it with toJson and compare the
// member order or the exact text, then decode it again and expect an equal value. Damaged copies
// must make the decoder throw DecodingError, while certain members may be absent. The exact texts
// pin the stored format, so renaming or reordering a member fails here even if encoder and decoder
// still agree with each other.
std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    // Collects the names in the order the object holds them. The tests compare them as a sequence,
    // so two swapped members fail.
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

// Gives every category and piece an entry, so a round trip covers each id's name in both
// directions.
StorageSnapshot snapshot() {
    StorageSnapshot s;
    s.total = 500'000'000'000;
    s.used = 320'000'000'000;
    // Adding the id's number gives each category a different size, so swapped entries would show
    // up in a comparison.
    for (const CategoryID id : allCategoryIDs) s.categories.push_back({id, 1000 + static_cast<int>(id)});
    // Only caches lacks bytes and needs access. One snapshot thus covers both written forms of a
    // piece, with and without the bytes member.
    for (const PieceID id : allPieceIDs)
        s.pieces.push_back(
            {id, id == PieceID::caches ? std::nullopt : std::optional<std::int64_t>(7), id == PieceID::caches});
    s.localSnapshots = 2;
    s.otherUsersUnread = true;
    s.appDataUnread = false;
    return s;
}

TEST(StorageSnapshotJson, WritesMembersInFieldOrderAndRoundTrips) {
    const StorageSnapshot s = snapshot();
    const Json j = toJson(s);
    EXPECT_EQ(keysOf(j), (std::vector<std::string>{"total", "used", "categories", "pieces", "localSnapshots",
                                                   "otherUsersUnread", "appDataUnread"}));
    // The entry at position 3 has 1000 + 3 bytes, so list position and enum number agree here.
    EXPECT_EQ(json::dump(j.at("categories").at(3)), R"({"id":"macOS","bytes":1003})");
    // Missing bytes are left out of the text altogether, not written as null or 0.
    EXPECT_EQ(json::dump(j.at("pieces").at(3)), R"({"id":"caches","needsAccess":true})");
    EXPECT_EQ(json::dump(j.at("pieces").at(6)), R"({"id":"reserved","bytes":7,"needsAccess":false})");
    EXPECT_EQ(json::dump(j.at("pieces").back()), R"({"id":"unexplained","bytes":7,"needsAccess":false})");
    // Passes through text, not just through the Json value, so writing and parsing are covered as
    // well.
    EXPECT_EQ(storageSnapshotFromJson(json::parse(json::dump(j))), s);
}

TEST(StorageSnapshotJson, OtherUsersUnreadMayBeMissing) {
    StorageSnapshot s = snapshot();
    // An absent flag must come back absent. Read back as false it would claim an answer that was
    // never stored, and the final comparison would fail.
    s.otherUsersUnread.reset();
    const Json j = toJson(s);
    EXPECT_FALSE(j.contains("otherUsersUnread"));
    const StorageSnapshot back = storageSnapshotFromJson(j);
    EXPECT_FALSE(back.otherUsersUnread.has_value());
    EXPECT_EQ(back, s);
}

TEST(StorageSnapshotJson, FailsOnMissingMembersWrongTypesAndUnknownIDs) {
    const Json good = toJson(snapshot());
    // Lists the required members only; otherUsersUnread is not among them because it may be
    // absent. Each round starts from a fresh copy, so exactly one member is missing at a time.
    for (const char* key : {"total", "used", "categories", "pieces", "localSnapshots", "appDataUnread"}) {
        Json j = good;
        j.erase(key);
        EXPECT_THROW(storageSnapshotFromJson(j), DecodingError) << key;
    }
    // Applies one edit to a copy of the good JSON and tells whether decoding throws DecodingError.
    // An exception of another type is not caught here and fails the test, so the decoder has to
    // turn library errors into its own type.
    const auto fails = [&](auto edit) {
        Json j = good;
        edit(j);
        return [&] {
            try {
                storageSnapshotFromJson(j);
            } catch (const DecodingError&) {
                return true;
            }
            return false;
        }();
    };
    EXPECT_TRUE(fails([](Json& j) { j["categories"][0]["id"] = "photos"; }));
    // Ids are matched with their case: the piece is called caches, so a capital letter makes it
    // unknown.
    EXPECT_TRUE(fails([](Json& j) { j["pieces"][0]["id"] = "Caches"; }));
    EXPECT_TRUE(fails([](Json& j) { j["pieces"][0].erase("needsAccess"); }));
    EXPECT_TRUE(fails([](Json& j) { j["categories"][0].erase("bytes"); }));
    EXPECT_TRUE(fails([](Json& j) { j["pieces"][0]["bytes"] = "7"; }));
    // A number does not pass for a boolean, even though the member itself is optional.
    EXPECT_TRUE(fails([](Json& j) { j["otherUsersUnread"] = 1; }));
    EXPECT_TRUE(fails([](Json& j) { j["pieces"] = Json::object(); }));
    // The one edit that must be accepted: null bytes read the same as a missing bytes member.
    EXPECT_FALSE(fails([](Json& j) { j["pieces"][1]["bytes"] = nullptr; }));
}

TEST(CategoryBytesJson, IsAnObjectKeyedByCaseNamesAndRefusesUnknownNames) {
    // Free is listed first here but written last, because std::map orders its keys by enum value.
    // The negative figure is kept as it is; nothing at this level clamps it.
    const std::map<CategoryID, std::int64_t> map{{CategoryID::free, 5}, {CategoryID::documents, -3}};
    const Json j = toJson(map);
    EXPECT_EQ(json::dump(j), R"({"documents":-3,"free":5})");
    EXPECT_EQ(categoryBytesFromJson(j), map);
    EXPECT_THROW(categoryBytesFromJson(json::parse(R"({"music":1})")), DecodingError);
    // A fraction is refused, not cut down to 1.
    EXPECT_THROW(categoryBytesFromJson(json::parse(R"({"free":1.5})")), DecodingError);
}

TEST(HistoryEntryJson, RoundTripsWithFolderPathsThatAreNotUtf8) {
    HistoryEntry e;
    e.date = Date::fromReference(760'000'000.123);
    e.categories = {{CategoryID::documents, 10}, {CategoryID::free, 20}};
    e.perRule = {{"Browser caches", 300}};
    // The byte E9 opens a three-byte UTF-8 sequence that never continues, so this path is not
    // valid text for JSON. It must still come back byte for byte, since a file name on Linux can
    // hold such bytes.
    e.folders = {{std::string("/home/ann/caf\xE9"), 400}, {"/home/ann/Movies", 500}};
    const Json j = toJson(e);
    EXPECT_EQ(keysOf(j), (std::vector<std::string>{"date", "categories", "perRule", "folders"}));
    EXPECT_EQ(historyEntryFromJson(json::parse(json::dump(j))), e);

    for (const char* key : {"date", "categories", "perRule", "folders"}) {
        Json missing = j;
        missing.erase(key);
        EXPECT_THROW(historyEntryFromJson(missing), DecodingError) << key;
    }
}

TEST(GrowthJson, HoldsTotalAndTopItemsInOrder) {
    // The total is stored, not summed from the items: 9 + 3 is 12, while the total here is -12.
    const Growth g{-12, {{"Downloads", 9}, {"Caches", 3}}};
    const Json j = toJson(g);
    EXPECT_EQ(json::dump(j), R"({"total":-12,"top":[{"label":"Downloads","delta":9},{"label":"Caches","delta":3}]})");
    EXPECT_EQ(growthFromJson(j), g);
    // An item without its delta and a growth without its total both throw instead of reading as 0.
    EXPECT_THROW(growthItemFromJson(json::parse(R"({"label":"x"})")), DecodingError);
    EXPECT_THROW(growthFromJson(json::parse(R"({"top":[]})")), DecodingError);
}

TEST(AppBundleJson, LeavesAnAbsentIdentifierOut) {
    const AppBundle noID{"/Applications/Tool.app", std::nullopt, "Tool", 4096};
    const Json j = toJson(noID);
    EXPECT_EQ(json::dump(j), R"({"path":"/Applications/Tool.app","name":"Tool","bytes":4096})");
    EXPECT_EQ(appBundleFromJson(j), noID);
    const AppBundle withID{"/Applications/Tool.app", "tld.maker.Tool", "Tool", 4096};
    EXPECT_EQ(keysOf(toJson(withID)), (std::vector<std::string>{"path", "bundleID", "name", "bytes"}));
    EXPECT_EQ(appBundleFromJson(toJson(withID)), withID);
    // The two bundles differ only in the identifier, so this shows that equality takes it into
    // account. Without that, the round trips above could lose it unnoticed.
    EXPECT_NE(noID, withID);
    EXPECT_THROW(appBundleFromJson(json::parse(R"({"path":"/A.app","name":"A"})")), DecodingError);
}

// A launcher app's facts round-trip, a shortcut's icons, a larger install and the entry's size included; a record
// written before those existed still reads, as nothing of them.
TEST(AppBundleJson, DesktopFactsOldAndNew) {
    AppBundle app{"/h/.local/share/applications/mail.desktop", "mail", "Mail", 4096};
    // The facts are filled by position, so a field added in the middle of DesktopFacts would shift
    // the values after it. Fields left off at the end, such as the install folder, keep their
    // defaults.
    app.desktop = DesktopFacts{AppSource::shortcut,
                               app.path,
                               "/usr/bin/chromium",
                               {},
                               "mail",
                               "",
                               {},
                               false,
                               {{"/h/.local/share/icons/mail.png", 8192}}};
    EXPECT_EQ(appBundleFromJson(toJson(app)), app);
    AppBundle ide{"/h/ide/bin/idea.sh", "idea", "IDEA", 30'000'000};
    // Complements the shortcut above: the icons are empty, while the install folder, the offer
    // flag and the entry size, 4096, are set.
    ide.desktop = DesktopFacts{AppSource::userLocal,
                               "/h/.local/share/applications/idea.desktop",
                               ide.path,
                               {},
                               "",
                               "",
                               {},
                               false,
                               {},
                               "/h/ide",
                               "JetBrains Toolbox",
                               true,
                               {},
                               4096};
    EXPECT_EQ(appBundleFromJson(toJson(ide)), ide);
    // This record has no icons, install folder, offer flag or entry size. Those members must stay
    // optional for the decoder, or bundles stored in this form would stop loading.
    const Json old = json::parse(
        R"({"path":"/h/t","bundleID":"t","name":"T","bytes":1,"desktop":{"source":"userLocal","entry":"/e.desktop",)"
        R"("icon":"","owner":"","names":["t"],"system":false}})");
    const AppBundle read = appBundleFromJson(old);
    // Fatal, because the lines below dereference the optional.
    ASSERT_TRUE(read.desktop);
    EXPECT_TRUE(read.desktop->icons.empty());
    EXPECT_EQ(read.desktop->installFolder, "");
    EXPECT_FALSE(read.desktop->installOffered);
    EXPECT_EQ(read.desktop->entryBytes, 0);
    // Holds only if the writer leaves out members that are empty, false or 0; writing them all
    // would add keys the old record does not have.
    EXPECT_EQ(toJson(read), old);  // written back as it was read
}

// Every node gets 1 byte, so a node with a different size can be told apart by its bytes alone.
SizeNode node(std::string path, std::vector<SizeNode> children = {}) {
    return {std::move(path), 1, std::move(children)};
}

TEST(SizeNodeLookup, FollowsComponentsAndIgnoresEmptyOnes) {
    SizeNode first = node("/h/Library/Caches", {node("/h/Library/Caches/x")});
    // Has the same path as its sibling but 99 bytes and no child. Finding Library/Caches/x
    // therefore also depends on the first of the two being followed.
    SizeNode duplicate = node("/h/Library/Caches");
    duplicate.bytes = 99;
    const SizeNode root = node("/h", {node("/h/Movies"), node("/h/Library", {first, duplicate})});
    struct Case {
        const char* relative;
        const char* found;  // nullptr when absent
    };
    // Names must match whole and with their case: Cache does not find Caches, and library does not
    // find Library. Movies has no children, so a path that goes on below it ends in nullptr and
    // not at the last folder found.
    for (const Case c :
         {Case{"", "/h"}, Case{"///", "/h"}, Case{"Library", "/h/Library"}, Case{"Library/Caches", "/h/Library/Caches"},
          Case{"//Library//Caches/", "/h/Library/Caches"}, Case{"/Library/Caches/x", "/h/Library/Caches/x"},
          Case{"Library/Cache", nullptr}, Case{"Movies/x", nullptr}, Case{"library", nullptr}}) {
        const SizeNode* n = nodeAt(root, c.relative);
        if (!c.found) {
            EXPECT_EQ(n, nullptr) << c.relative;
        } else {
            ASSERT_NE(n, nullptr) << c.relative;
            EXPECT_EQ(n->path, c.found) << c.relative;
        }
    }
    EXPECT_EQ(nodeAt(root, "Library/Caches")->bytes, 1);  // the first child in stored order
}

}  // namespace
}  // namespace quillmoor
