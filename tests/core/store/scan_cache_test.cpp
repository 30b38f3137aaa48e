// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/store/scan_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>

#include "support/atomic_file.h"
#include "test_support/log_capture.h"
#include "test_support/temp_dir.h"

namespace quillmoor {
namespace {

using test::TempDir;

// Checks that ScanCache stores a scan in one JSON file and gives it back unchanged, or gives
// nothing at all. Two fixtures feed the tests: minimal holds just the parts that are always
// written, and full adds the optional ones along with awkward values. Tests either save and load
// through a file in a temporary folder, or encode the contents, edit the JSON and read it again.
// The later tests cover failing saves, what is logged about them, and saves running at the same
// time as loads. Each test has its own folder, so they share no files.
Rule rule(const std::string& id) {
    Rule r;
    r.id = id;
    r.name = id;
    r.safety = Safety::review;
    r.action = CleanAction::trash;
    r.patterns = {"Downloads/*.deb"};
    r.filter = RuleFilter::olderThan(30);
    return r;
}

// Leaves the optional parts unset and the app list empty, so a save shows which keys are written
// regardless.
ScanCacheContents minimal() {
    ScanCacheContents c;
    c.findings = {Finding(rule("oldInstallers"),
                          {FindingItem{"/h/Downloads/a.deb", "a.deb", 4096, 12, Date::fromReference(700'000'000.5),
                                       false, std::nullopt, false, true}})};
    c.summary = {120, 1'000'000, 3, 1.25};
    c.disk = {500'000'000'000, 120'000'000'000};
    return c;
}

ScanCacheContents full() {
    ScanCacheContents c = minimal();
    // Path and name hold bytes that are not valid UTF-8; FF never occurs in it. The date 0.1 + 0.2
    // is not exactly 0.3 as a double, so it comes back equal only if enough digits are written.
    FindingItem odd{std::string("/h/caf\xE9/\xFF"),
                    std::string("\xFF"),
                    1,
                    2,
                    Date::fromReference(0.1 + 0.2),
                    true,
                    "In use",
                    true,
                    false};
    c.findings.push_back(Finding(rule("appCaches"), {odd}));
    ScanExtras extras;
    extras.tree = {"/h", 3'000'000, {{std::string("/h/caf\xE9"), 2'000'000, {}}}};
    extras.topFiles = {{"/h/big.iso", 200'000'000, Date::fromReference(1.5), FileKind::installer}};
    // The kind's entry repeats the file from topFiles. It holds its own copy, so both must be
    // written and read.
    extras.kinds[FileKind::installer] = {1, 200'000'000, extras.topFiles[0]};
    extras.codeProjects = 5'000'000;
    extras.codeProjectCount = 2;
    c.extras = extras;
    StorageSnapshot s;
    s.total = 10;
    s.used = 5;
    s.categories = {{CategoryID::documents, 3}, {CategoryID::free, 5}};
    s.pieces = {{PieceID::caches, std::nullopt, true}, {PieceID::unexplained, 2, false}};
    s.otherUsersUnread = true;
    c.storage = s;
    c.apps = {{"/Applications/Tool.app", "tld.maker.Tool", "Tool", 8192},
              {"/Applications/X.app", std::nullopt, "X", 1}};
    c.growth = Growth{-5, {{"Downloads", 7}}};
    AppInfo info;
    // A copy of the first app, not a reference to it, so the inventory stands on its own when the
    // app list is missing from a file.
    info.bundle = c.apps[0];
    info.data = {{DataLocationKind::caches, "/h/Library/Caches/tld.maker.Tool", std::nullopt}};
    info.lastOpened = Date::fromReference(760'000'000.75);
    c.appInventory = std::vector<AppInfo>{info};
    c.scanned = Date::fromReference(770'000'000.0625);
    return c;
}

// The placeholder keeps an unreadable file apart from an empty one when contents are compared.
std::string read(const std::string& path) {
    return readSmallFile(path).value_or("<missing>");
}

TEST(ScanCache, SavingThenLoadingGivesEqualValuesForEveryField) {
    TempDir dir;
    const ScanCache cache(dir / "scan-cache.json");
    // Both saves go to the same path, so the second one also has to replace an existing file
    // completely.
    for (const ScanCacheContents& c : {minimal(), full()}) {
        cache.save(c);
        const auto back = cache.load();
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, c);
    }
}

TEST(ScanCache, WritesVersionThreeAndOnlyTheKeysThatArePresent) {
    TempDir dir;
    const ScanCache cache(dir / "scan-cache.json");
    cache.save(minimal());
    // The parsed object needs a name of its own: items() refers to it, and a temporary inside the
    // range-for could be destroyed before the loop runs.
    const Json written = json::parse(read(cache.file()));
    std::vector<std::string> keys;
    for (const auto& [key, value] : written.items()) keys.push_back(key);
    // The app list is written even when empty, as [], whereas absent optional parts leave no key
    // behind.
    EXPECT_EQ(keys, (std::vector<std::string>{"version", "findings", "summary", "disk", "apps"}));
    EXPECT_EQ(written.at("version"), 3);
    EXPECT_EQ(written.at("apps"), Json::array());

    cache.save(full());
    // The vector is reused and still holds the five keys of the first file.
    keys.clear();
    const Json rewritten = json::parse(read(cache.file()));
    for (const auto& [key, value] : rewritten.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"version", "findings", "summary", "disk", "extras", "storage", "apps",
                                              "growth", "appInventory", "scanned"}));
    EXPECT_EQ(read(cache.file()).find('\n'), std::string::npos);  // compact
}

TEST(ScanCache, ReadsVersionsOneAndThreeOnly) {
    TempDir dir;
    const ScanCache cache(dir / "scan-cache.json");
    // All cases share one valid body and differ in the version alone, so a refusal can have no
    // other cause.
    const Json base = json::parse(ScanCache::encode(full()));
    struct Case {
        Json version;  // a discarded value means "key missing"
        bool loads;
    };
    // A missing or null version loads just like 1 and 3. Version 2 lies between two accepted ones
    // and is still refused, so the check cannot be a simple range. Text and fractions are refused
    // too; 3.5 must not be rounded down to 3.
    for (const auto& c :
         {Case{Json::value_t::discarded, true}, Case{nullptr, true}, Case{1, true}, Case{3, true}, Case{2, false},
          Case{4, false}, Case{0, false}, Case{-3, false}, Case{"3", false}, Case{3.5, false}}) {
        Json j = base;
        if (c.version.is_discarded()) {
            j.erase("version");
        } else {
            j["version"] = c.version;
        }
        // The write must come before the expectation below: after the erase, j["version"] in the
        // message puts the key back with a null value.
        writeFileAtomically(cache.file(), json::dump(j));
        const auto back = cache.load();
        EXPECT_EQ(back.has_value(), c.loads) << j["version"];
        if (back) {
            EXPECT_EQ(*back, full());
        }
    }
}

TEST(ScanCache, OptionalKeysMayBeMissingOrNullAndUnknownKeysAreIgnored) {
    Json j = json::parse(ScanCache::encode(full()));
    j.erase("apps");
    j.erase("growth");
    j["extras"] = nullptr;
    j["scanned"] = nullptr;
    j["comment"] = "edited by hand";
    // The second finding holds the item whose tag is set in full, so reading null as absent makes
    // a visible difference.
    j["findings"][1]["items"][0]["tag"] = nullptr;
    j["findings"][0]["items"][0]["note"] = "ignored";
    const auto back = ScanCache::decode(json::dump(j));
    ASSERT_TRUE(back.has_value());
    // A missing app list reads as an empty one, while the other missing parts read as absent
    // optionals.
    EXPECT_TRUE(back->apps.empty());
    EXPECT_FALSE(back->growth.has_value());
    EXPECT_FALSE(back->extras.has_value());
    EXPECT_FALSE(back->scanned.has_value());
    auto expected = full().findings;
    // The tag is the only expected difference; the unknown note on the first finding's item must
    // leave no trace.
    expected[1].items.edit()[0].tag.reset();
    EXPECT_EQ(back->findings, expected);
    // The inventory still loads although the app list it was made from is gone.
    EXPECT_EQ(back->appInventory, full().appInventory);
}

TEST(ScanCache, AnythingMalformedLoadsAsNothingAndLeavesTheFileAlone) {
    TempDir dir;
    const ScanCache cache(dir / "scan-cache.json");
    const std::string good = ScanCache::encode(full());
    // Parses the good text anew for each case, so every damaged file has exactly one defect.
    const auto edited = [&](auto edit) {
        Json j = json::parse(good);
        edit(j);
        return json::dump(j);
    };
    // One bad member anywhere refuses the whole file, even inside an optional part: growth without
    // its top list does not merely drop growth. The size past 64 bits is 18446744073709551615,
    // while a signed 64-bit integer ends at 9223372036854775807, so it must be refused and not
    // wrap to -1. The kinds case removes one element of an array whose elements belong together in
    // pairs.
    const std::vector<std::pair<const char*, std::string>> cases{
        {"empty", ""},
        {"not JSON", "scan cache"},
        {"truncated", good.substr(0, good.size() / 2)},
        {"an array", "[]"},
        {"summary without duration", edited([](Json& j) { j["summary"].erase("duration"); })},
        {"no findings", edited([](Json& j) { j.erase("findings"); })},
        {"no disk", edited([](Json& j) { j.erase("disk"); })},
        {"item locked as text", edited([](Json& j) { j["findings"][0]["items"][0]["locked"] = "no"; })},
        {"item without path", edited([](Json& j) { j["findings"][0]["items"][0].erase("path"); })},
        {"fractional item size", edited([](Json& j) { j["findings"][0]["items"][0]["bytes"] = 1.5; })},
        {"item size past 64 bits", edited([](Json& j) { j["findings"][0]["items"][0]["bytes"] = UINT64_MAX; })},
        {"negative inode", edited([](Json& j) { j["findings"][0]["items"][0]["inode"] = -1; })},
        {"tag as a number", edited([](Json& j) { j["findings"][0]["items"][0]["tag"] = 1; })},
        {"items as an object", edited([](Json& j) { j["findings"][0]["items"] = Json::object(); })},
        {"tree node size as text", edited([](Json& j) { j["extras"]["tree"]["children"][0]["bytes"] = "1"; })},
        {"odd kinds array", edited([](Json& j) { j["extras"]["kinds"].erase(0); })},
        {"unknown safety", edited([](Json& j) { j["findings"][0]["rule"]["safety"] = "maybe"; })},
        {"extras tree without children", edited([](Json& j) { j["extras"]["tree"].erase("children"); })},
        {"storage with unknown piece", edited([](Json& j) { j["storage"]["pieces"][0]["id"] = "photos"; })},
        {"inventory with unknown kind", edited([](Json& j) { j["appInventory"][0]["data"][0]["kind"] = "x"; })},
        {"apps as an object", edited([](Json& j) { j["apps"] = Json::object(); })},
        {"growth without top", edited([](Json& j) { j["growth"].erase("top"); })},
        {"scanned as text", edited([](Json& j) { j["scanned"] = "yesterday"; })},
    };
    for (const auto& [what, text] : cases) {
        writeFileAtomically(cache.file(), text);
        // The inode is noted before loading. A file replaced by a rename could hold the same text
        // but would have a new inode, so text and inode together show that loading did not rewrite
        // it.
        struct stat before {};
        ::stat(cache.file().c_str(), &before);
        EXPECT_FALSE(cache.load().has_value()) << what;
        struct stat after {};
        ::stat(cache.file().c_str(), &after);
        EXPECT_EQ(read(cache.file()), text) << what;
        EXPECT_EQ(before.st_ino, after.st_ino) << what;
    }
    EXPECT_FALSE(ScanCache(dir / "missing.json").load().has_value());
    EXPECT_FALSE(ScanCache(dir.path()).load().has_value());  // a folder
}

TEST(ScanCache, SavingIntoAMissingFolderWritesNothingAndIsLogged) {
    TempDir dir;
    // Must exist before the save, so that the message is captured.
    const test::LogCapture log("quillmoor.store");
    const ScanCache cache(dir / "absent/scan-cache.json");
    cache.save(full());
    struct stat st {};
    // The save must not create the folder it lacks; stat still fails afterwards.
    EXPECT_NE(::stat((dir / "absent").c_str(), &st), 0);
    EXPECT_FALSE(cache.load().has_value());
    EXPECT_EQ(log.count("Scan cache not saved"), 1u);
    // Counts all messages, including those from the load just above, so a log line about a missing
    // file would make it 2.
    EXPECT_EQ(log.messages().size(), 1u) << "a missing cache is no failure";

    // The version is accepted here and the findings are a number, so decoding itself fails. Unlike
    // a missing file, this is logged.
    const std::string damaged = dir.write("damaged.json", R"({"version": 3, "findings": 1})");
    EXPECT_FALSE(ScanCache(damaged).load().has_value());
    EXPECT_EQ(log.count("Scan cache does not decode"), 1u);
}

TEST(ScanCache, AFailedSaveLeavesThePreviousFileWhole) {
    TempDir dir;
    const ScanCache cache(dir / "scan-cache.json");
    cache.save(full());
    const std::string before = read(cache.file());

    // Both bad saves start from full and change a single value, so the failure comes from that
    // value. Unlike item paths, which may hold raw bytes, the rule name has to be valid text.
    ScanCacheContents notANumber = full();
    notANumber.summary.duration = std::nan("");  // JSON has no form for it
    cache.save(notANumber);
    ScanCacheContents badText = full();
    badText.findings[0].rule.name = std::string("\xFF");  // rule texts must be UTF-8
    cache.save(badText);

    // The contents must be turned into text successfully before the old file is touched, or a
    // failed save would cost the previous scan.
    EXPECT_EQ(read(cache.file()), before);
    ASSERT_TRUE(cache.load().has_value());
    EXPECT_EQ(*cache.load(), full());
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1u);  // no temporary file left behind
}

TEST(ScanCache, ConcurrentSavesNeverShowAHalfWrittenFile) {
    TempDir dir;
    const ScanCache cache(dir / "scan-cache.json");
    ScanCacheContents a = full();
    ScanCacheContents b = minimal();
    // Makes b recognisable by its file count as well. The reader accepts only a or b as a whole,
    // so a mixture of the two fails.
    b.summary.files = 999;
    // Puts a complete file in place before the threads start, because the reader treats even its
    // first failed load as an error.
    cache.save(a);
    // Atomic because the main thread sets it while the reader polls it.
    std::atomic<bool> stop{false};
    std::thread writerA([&] {
        for (int i = 0; i < 100; ++i) cache.save(a);
    });
    std::thread writerB([&] {
        for (int i = 0; i < 100; ++i) cache.save(b);
    });
    int loads = 0;
    std::thread reader([&] {
        while (!stop) {
            const auto back = cache.load();
            // A fatal assertion inside a thread leaves only this lambda, so the reader stops while
            // the main thread goes on to its joins.
            ASSERT_TRUE(back.has_value());
            EXPECT_TRUE(*back == a || *back == b);
            ++loads;
        }
    });
    // The order matters: stop is set after both writers are done, so the reader keeps loading for
    // as long as saves can happen. The reader is joined last, and only then is the plain counter
    // read, so it needs no lock.
    writerA.join();
    writerB.join();
    stop = true;
    reader.join();
    // Without this check, a reader that never completed a load would let the test pass with
    // nothing compared.
    EXPECT_GT(loads, 0);
}

}  // namespace
}  // namespace quillmoor
