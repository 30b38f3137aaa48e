// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rules/rule.h"

#include <gtest/gtest.h>

namespace quillmoor {
namespace {

// Decodes rules from JSON, checks defaults and refusals, and encodes them again. The tests start
// from this smallest accepted rule; withRule lays extra keys over it and decodes the result, so
// each test spells out only what differs. The text is parsed anew on each use, and no test can
// affect another through it.
const char* minimalRule = R"({"id":"r","group":"everyone","name":"N","explanation":"E","symbol":"s",
                              "safety":"safe","action":"trash","patterns":["a/**"]})";

Rule withRule(const std::string& extra) {
    Json j = Json::parse(minimalRule);
    // update replaces whole top-level keys, so an extra "filter" or "patterns" is taken as given
    // and not merged with an older value. An empty extra is skipped because it would not parse as
    // JSON.
    if (!extra.empty()) j.update(Json::parse(extra));
    return ruleFromJson(j);
}

TEST(Rule, MinimalRuleTakesDefaults) {
    const Rule r = withRule("");
    EXPECT_TRUE(r.excludes.empty());
    EXPECT_FALSE(r.filter);
    EXPECT_FALSE(r.tagger);
    EXPECT_EQ(r.naming, ChildNaming::lastComponent);
    EXPECT_FALSE(r.allowInProtectedFolders);
    EXPECT_FALSE(r.filesOnly);
    EXPECT_EQ(r, withRule(R"({"excludes":[]})"));
    EXPECT_EQ(r, withRule(R"({"unknownKey":true})"));
}

TEST(Rule, DecodesFilters) {
    EXPECT_EQ(withRule(R"({"filter":{"olderThan":{"days":30}}})").filter, RuleFilter::olderThan(30));
    // What stands inside the object is ignored, but it must be an object: plain true is refused in
    // the table below.
    EXPECT_EQ(withRule(R"({"filter":{"uninstalledApp":{"anything":1}}})").filter, RuleFilter::uninstalledApp());
}

TEST(Rule, RefusesMalformedRules) {
    struct Case {
        const char* extra;
        const char* message;  // empty: any decoding error
    };
    // Only the message about the number of keys is fixed, and it is the same for none and for two.
    // Days of 1.5 are refused rather than cut to 1.
    const Case cases[] = {
        {R"({"filter":{"olderThan":{}}})", ""},
        {R"({"filter":{"uninstalledApp":true}})", ""},
        {R"({"filter":{"olderThan":{"days":1},"uninstalledApp":{}}})", "Invalid number of keys found, expected one."},
        {R"({"filter":{}})", "Invalid number of keys found, expected one."},
        {R"({"filter":{"newerThan":{"days":1}}})", ""},
        {R"({"safety":"unsafe"})", ""},
        {R"({"patterns":"a/**"})", ""},
        {R"({"filesOnly":"yes"})", ""},
        {R"({"filter":{"olderThan":{"days":1.5}}})", ""},
    };
    for (const auto& c : cases) {
        try {
            withRule(c.extra);
            ADD_FAILURE() << "decoded: " << c.extra;
        } catch (const DecodingError& e) {
            if (*c.message) {
                EXPECT_STREQ(e.what(), c.message) << c.extra;
            }
        }
    }
    Json missing = Json::parse(minimalRule);
    // Unlike "excludes" or "naming", "symbol" has no default, so leaving it out is an error.
    missing.erase("symbol");
    EXPECT_THROW(ruleFromJson(missing), DecodingError);
}

TEST(Rule, EncodesEveryKeyInOrderAndRoundTrips) {
    const Rule plain = withRule("");
    const Json j = toJson(plain);
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items()) keys.push_back(k);
    // "filter" and "tagger" are left out because this rule has neither, while the other keys are
    // written even at their default. The order is compared as well, so the Json type has to keep
    // insertion order.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"id", "group", "name", "explanation", "symbol", "safety", "action", "patterns",
                                        "excludes", "naming", "allowInProtectedFolders", "filesOnly"}));
    EXPECT_EQ(ruleFromJson(j), plain);

    const Rule full = withRule(R"({"excludes":["x"],"filter":{"uninstalledApp":{}},"tagger":"ownerRunning",
                                   "naming":"appName","allowInProtectedFolders":true,"filesOnly":true})");
    EXPECT_EQ(toJson(full)["filter"], Json::parse(R"({"uninstalledApp":{}})"));
    EXPECT_EQ(ruleFromJson(toJson(full)), full);
}

TEST(Rule, EqualityComparesEveryField) {
    Rule a = withRule("");
    Rule b = a;
    b.name = "Other";
    EXPECT_NE(a, b);
    b = a;
    // b was just reset to a, so the filter is the only difference: same kind, but 3 days against
    // 4.
    b.filter = RuleFilter::olderThan(3);
    a.filter = RuleFilter::olderThan(4);
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace quillmoor
