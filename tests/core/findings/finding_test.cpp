// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/findings/finding.h"

#include <gtest/gtest.h>

#include <climits>

namespace quillmoor {
namespace {

// Checks the in-memory finding and its JSON form. Constructing a finding sorts its items largest
// first and keeps ties in the given order, while unsorted() and reading from JSON leave the order
// alone. Writing and reading back must give an equal value, even for names that are not UTF-8.
// Reading is strict: a missing required key or a wrong type throws DecodingError, with exceptions
// only for the tag, the unremovable bytes and unknown keys.
Rule rule(const std::string& id = "caches") {
    Rule r;
    r.id = id;
    r.name = "Caches";
    r.explanation = "Rebuilt on demand.";
    r.symbol = "folder";
    r.safety = Safety::safe;
    r.action = CleanAction::deleteRegenerable;
    r.patterns = {"Library/Caches/*"};
    return r;
}

// The path doubles as the name, and the tag is absent. The quarter in the date is exact in binary,
// so the JSON text can be compared literally.
FindingItem item(const std::string& path, std::int64_t bytes) {
    return FindingItem{path, path, bytes, 7, Date::fromReference(700'000'000.25), true, std::nullopt, false, true};
}

std::vector<std::string> paths(const Finding& f) {
    std::vector<std::string> out;
    for (const auto& i : f.items) out.push_back(i.path);
    return out;
}

TEST(Finding, SortsLargestFirstKeepingTheGivenOrderOfEqualSizes) {
    const Finding f(rule(), {item("a", 5), item("b", 9), item("c", 5), item("d", 1)});
    // a and c tie at 5 bytes, so a stays ahead of c as given. The total is 5 + 9 + 5 + 1 = 20.
    EXPECT_EQ(paths(f), (std::vector<std::string>{"b", "a", "c", "d"}));
    EXPECT_EQ(f.bytes(), 20);
    EXPECT_EQ(f.id(), "caches");
}

TEST(Finding, WithoutItemsHasNoBytesAndKeepsTheRuleID) {
    const Finding f(rule("appLeftovers"), {});
    EXPECT_EQ(f.bytes(), 0);
    EXPECT_EQ(f.id(), "appLeftovers");
}

TEST(Finding, ByteTotalStopsAtTheEndOfTheRangeInsteadOfWrapping) {
    // Adding these two as plain signed integers would overflow, which is undefined in C++, so the
    // sum has to be capped before that happens.
    const Finding f(rule(), {item("a", INT64_MAX), item("b", INT64_MAX)});
    EXPECT_EQ(f.bytes(), INT64_MAX);
}

TEST(Finding, EqualityComparesEveryField) {
    const FindingItem base = item("/h/a", 10);
    FindingItem later = base;
    later.modified = base.modified.adding(1);
    EXPECT_NE(base, later);
    // A changed modification date makes the items unequal but leaves the ID as it was, so a
    // matching ID does not mean equal content.
    EXPECT_EQ(base.id(), later.id());
    FindingItem tagged = base;
    tagged.tag = "In use";
    EXPECT_NE(base, tagged);

    const Finding f(rule(), {item("x", 2), item("y", 1)});
    Finding otherRule = f;
    otherRule.rule.excludes = {"Library/Caches/keep"};
    EXPECT_NE(f, otherRule);
    EXPECT_NE(f, Finding::unsorted(rule(), {item("y", 1), item("x", 2)}));  // item order matters
    // The constructor sorts y and x into the order f already has, so the order of the arguments
    // makes no difference here, unlike with unsorted().
    EXPECT_EQ(f, Finding(rule(), {item("y", 1), item("x", 2)}));
}

TEST(FindingJson, WritesKeysInOrderAndLeavesAnAbsentTagOut) {
    const Json j = toJson(item("/h/a", 10));
    std::vector<std::string> keys;
    for (const auto& [key, value] : j.items()) keys.push_back(key);
    // Keys come out in the order they were written, not alphabetically.
    EXPECT_EQ(keys, (std::vector<std::string>{"path", "name", "bytes", "inode", "modified", "isDirectory", "locked",
                                              "defaultSelected"}));
    // The two raw literals join into one string, so this pins the exact text, including the number
    // format of the date.
    EXPECT_EQ(json::dump(j),
              R"({"path":"/h/a","name":"/h/a","bytes":10,"inode":7,"modified":700000000.25,"isDirectory":true,)"
              R"("locked":false,"defaultSelected":true})");

    FindingItem tagged = item("/h/a", 10);
    tagged.tag = "2 months idle";
    EXPECT_EQ(toJson(tagged).at("tag"), "2 months idle");

    const Json f = toJson(Finding(rule(), {tagged}));
    EXPECT_EQ(f.begin().key(), "rule");
    EXPECT_EQ(f.at("rule"), toJson(rule()));
    EXPECT_EQ(f.at("items").size(), 1u);
}

TEST(FindingJson, RoundTripsExactlyIncludingPathsThatAreNotUtf8) {
    // \xE9 and \xFF are not valid UTF-8 here, so JSON text cannot hold them as they are. The
    // literal %20 must survive too and not be decoded into a space.
    FindingItem odd = item(std::string("/h/caf\xE9/\xFF%20"), INT64_MAX);
    odd.name = std::string("caf\xE9");
    // Above the signed 64-bit range, so the inode has to stay unsigned all the way through.
    odd.inode = UINT64_MAX;
    // The sum is not exactly 0.3, so a date written with too few digits would come back different.
    odd.modified = Date::fromReference(0.1 + 0.2);
    odd.tag = std::string("\xC3");
    odd.locked = true;
    // Small before large: reading back through the sorting constructor would swap them and break
    // the equality.
    const Finding f = Finding::unsorted(rule(), {item("/h/small", 1), odd});
    const Finding back = findingFromJson(json::parse(json::dump(toJson(f))));
    EXPECT_EQ(back, f);
}

TEST(FindingJson, TagMayBeMissingOrNull) {
    Json j = toJson(item("/h/a", 1));
    EXPECT_FALSE(findingItemFromJson(j).tag.has_value());
    // An explicit null reads the same as a missing key.
    j["tag"] = nullptr;
    EXPECT_FALSE(findingItemFromJson(j).tag.has_value());
    j["extra"] = "ignored";
    EXPECT_EQ(findingItemFromJson(j), item("/h/a", 1));
}

// What a clean can't take is stored only when there is some, so a cache written before it was
// kept still loads (as all within reach), and one written now loads in a build that ignores it.
TEST(FindingJson, TheUnremovablePartIsStoredOnlyWhenThereIsSome) {
    FindingItem partly = item("/h/a", 10);
    partly.unremovableBytes = 4096;
    const Json j = toJson(partly);
    EXPECT_EQ(j.at("unremovableBytes"), 4096);
    EXPECT_EQ(findingItemFromJson(j), partly);
    EXPECT_FALSE(toJson(item("/h/a", 10)).contains("unremovableBytes"));

    Json negative = j;
    negative["unremovableBytes"] = -5;
    // A negative amount is read as 0, while a value of the wrong type is an error even when its
    // text is a number.
    EXPECT_EQ(findingItemFromJson(negative).unremovableBytes, 0);
    Json wrong = j;
    wrong["unremovableBytes"] = "4096";
    EXPECT_THROW(findingItemFromJson(wrong), DecodingError);
}

TEST(FindingJson, EveryOtherKeyIsRequiredWithItsType) {
    const Json good = toJson(item("/h/a", 1));
    for (const char* key : {"path", "name", "bytes", "inode", "modified", "isDirectory", "locked", "defaultSelected"}) {
        Json missing = good;
        missing.erase(key);
        EXPECT_THROW(findingItemFromJson(missing), DecodingError) << key << " missing";
        Json wrong = good;
        // key is a char pointer, so it is compared with std::string to test the text and not the
        // address. Text fields get a number and the others get "3", which must not be converted.
        wrong[key] = key == std::string("path") || key == std::string("name") ? Json(3) : Json("3");
        EXPECT_THROW(findingItemFromJson(wrong), DecodingError) << key << " of the wrong type";
    }
    Json fractional = good;
    fractional["bytes"] = 1.5;
    // A fraction is rejected, not cut down to 1.
    EXPECT_THROW(findingItemFromJson(fractional), DecodingError);
    Json negativeInode = good;
    negativeInode["inode"] = -1;
    // -1 must not wrap round to the largest unsigned inode.
    EXPECT_THROW(findingItemFromJson(negativeInode), DecodingError);

    const Json finding = toJson(Finding(rule(), {item("/h/a", 1)}));
    for (const char* key : {"rule", "items"}) {
        Json missing = finding;
        missing.erase(key);
        EXPECT_THROW(findingFromJson(missing), DecodingError) << key;
    }
    Json badItem = finding;
    badItem["items"][0].erase("locked");
    // One unreadable item fails the whole finding; it is not skipped.
    EXPECT_THROW(findingFromJson(badItem), DecodingError);
}

TEST(FindingJson, ReadingKeepsTheStoredItemOrder) {
    Json j = toJson(Finding(rule(), {}));
    // Puts 1 byte before 100 bytes, an order the sorting constructor would reverse.
    j["items"] = Json::array({toJson(item("small", 1)), toJson(item("big", 100))});
    EXPECT_EQ(paths(findingFromJson(j)), (std::vector<std::string>{"small", "big"}));
}

}  // namespace
}  // namespace quillmoor
