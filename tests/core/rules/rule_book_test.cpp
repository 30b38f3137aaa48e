// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rules/rule_book.h"

#include <gtest/gtest.h>

#include <optional>

#include "core/rules/rule_matcher.h"

namespace quillmoor {
namespace {

// Builds rule books as JSON text and checks what RuleBook makes of them: the version it reads, the
// kind of failure it reports, and lookup by id. ruleJson gives one valid rule that a test bends
// with extra keys, book wraps such rules with a header, and bookError turns a thrown RuleBookError
// into a value that can be compared. The last test loads the bundled book instead and sends sample
// home paths through a RuleMatcher built from its rules.
std::string ruleJson(const std::string& id, const std::string& extra = "") {
    std::string s =
        R"({"id":")" + id +
        R"(","group":"everyone","name":"N","explanation":"E","symbol":"s","safety":"review","action":"trash","patterns":["a"])";
    if (!extra.empty()) {
        // Merging parsed objects replaces a key instead of writing it twice: an extra of
        // {"patterns":[]} takes the place of ["a"]. The closing brace has to be added first,
        // because s is not yet valid JSON.
        Json j = Json::parse(s + "}");
        j.update(Json::parse(extra));
        return j.dump();
    }
    return s + "}";
}

// The head is pasted in as it stands, so a test can leave out or distort the version keys. It must
// hold at least one key and no trailing comma: the comma before "rules" is added here. With no
// rules the result is {"schemaVersion":2,"version":7,"rules":[]}.
std::string book(const std::vector<std::string>& rules, const std::string& head = R"("schemaVersion":2,"version":7)") {
    std::string s = "{" + head + R"(,"rules":[)";
    for (std::size_t i = 0; i < rules.size(); ++i) s += (i ? "," : "") + rules[i];
    return s + "]}";
}

// Returns nullopt when the book loads. Only RuleBookError is caught, so a failure of another type
// leaves this helper and fails the test that called it, rather than passing for a valid book.
std::optional<RuleBookError> bookError(const std::string& data) {
    try {
        RuleBook::fromData(data);
    } catch (const RuleBookError& e) {
        return e;
    }
    return std::nullopt;
}

TEST(RuleBook, ReadsSchemaVersions) {
    // A book without the schemaVersion key counts as schema 1; its own version, 3 here, has no
    // influence on that.
    EXPECT_EQ(RuleBook::fromData(book({ruleJson("a")}, R"("version":3)")).schemaVersion, 1);
    const RuleBook two = RuleBook::fromData(book({ruleJson("a")}));
    EXPECT_EQ(two.schemaVersion, 2);
    EXPECT_EQ(two.version, 7);
    EXPECT_EQ(two.rules.size(), 1u);
    // There is no lower bound: 0 and -1 are kept as read, while 3 is refused.
    EXPECT_EQ(RuleBook::fromData(book({}, R"("schemaVersion":0,"version":1)")).schemaVersion, 0);
    EXPECT_EQ(RuleBook::fromData(book({}, R"("schemaVersion":-1,"version":1)")).schemaVersion, -1);
    EXPECT_EQ(bookError(book({}, R"("schemaVersion":3,"version":1)")), RuleBookError::unsupportedSchema(3));
    EXPECT_TRUE(RuleBook::fromData(book({})).rules.empty());
}

TEST(RuleBook, DecodingFailuresComeBeforeTheSchemaCheck) {
    // This book has two faults, an unknown safety value and schema 3. The decoding error must win,
    // so the rules are decoded before the schema number is judged.
    EXPECT_THROW(RuleBook::fromData(book({ruleJson("a", R"({"safety":"maybe"})")}, R"("schemaVersion":3,"version":1)")),
                 DecodingError);
    EXPECT_THROW(RuleBook::fromData(R"({"rules":[]})"), DecodingError);
    EXPECT_THROW(RuleBook::fromData(R"({"version":1})"), DecodingError);
    EXPECT_THROW(RuleBook::fromData("not json"), DecodingError);
    EXPECT_THROW(RuleBook::fromData(R"({"version":"1","rules":[]})"), DecodingError);
}

TEST(RuleBook, ValidationTable) {
    struct Case {
        std::vector<std::string> rules;
        RuleBookError expected;
    };
    // Several cases hold two faults to fix the order of the checks. A repeated id is reported
    // before the empty patterns of the same rule, and patterns are parsed before excludes, so
    // "/abs" is named and "a//b" is not. In the last case the first rule's empty patterns come
    // before the second rule's repeated id: rules are checked one after the other.
    const Case cases[] = {
        {{ruleJson("a"), ruleJson("a", R"({"patterns":[]})")}, RuleBookError::duplicateID("a")},
        {{ruleJson("k", R"({"safety":"keep"})")}, RuleBookError::keepMustHaveNoAction("k")},
        {{ruleJson("e", R"({"patterns":[]})")}, RuleBookError::emptyPatterns("e")},
        {{ruleJson("x", R"({"excludes":["a/../b"]})")}, RuleBookError::invalidPattern("x", "a/../b")},
        {{ruleJson("p", R"({"patterns":["ok","/abs"],"excludes":["a//b"]})")},
         RuleBookError::invalidPattern("p", "/abs")},
        {{ruleJson("first", R"({"patterns":[]})"), ruleJson("first")}, RuleBookError::emptyPatterns("first")},
    };
    for (const auto& c : cases) {
        const auto error = bookError(book(c.rules));
        // ASSERT and not EXPECT, because the next line dereferences the optional.
        ASSERT_TRUE(error) << c.rules.front();
        EXPECT_EQ(*error, c.expected) << c.rules.front();
    }
    EXPECT_FALSE(bookError(book({ruleJson("k", R"({"safety":"keep","action":"none"})")})));
}

TEST(RuleBook, LooksRulesUpByExactID) {
    const RuleBook b = RuleBook::fromData(book({ruleJson("one"), ruleJson("Two")}));
    ASSERT_TRUE(b.rule("Two"));
    EXPECT_EQ(b.rule("Two")->id, "Two");
    EXPECT_FALSE(b.rule("two"));
    EXPECT_FALSE(b.rule("three"));
}

// The built-in book must load, validate, and route typical home paths to the right rules.
TEST(BuiltInRuleBook, ValidatesAndCoversBothHomeLayouts) {
    const RuleBook b = RuleBook::bundled();
    for (const char* id : {"appCaches", "appLeftovers", "oldInstallers", "oldScreenshots"})
        EXPECT_TRUE(b.rule(id)) << id;
    // The two checks together tie the values both ways: a rule is safe exactly when its action is
    // deleteRegenerable.
    for (const Rule& r : b.rules) {
        // "safe" rules are only for data that rebuilds itself: they never keep anything back from the user.
        if (r.safety == Safety::safe) {
            EXPECT_EQ(r.action, CleanAction::deleteRegenerable) << r.id;
        }
        if (r.action == CleanAction::deleteRegenerable) {
            EXPECT_EQ(r.safety, Safety::safe) << r.id;
        }
    }

    // Leftovers filters pass in the Library only; in the XDG folders they pass for apps known to be
    // gone, which none is here.
    const RuleMatcher m(b.rules, [](const RuleFilter& filter, const std::string& path) {
        // Filters of other kinds pass unconditionally, so the table does not depend on file ages.
        // The search for "/Library/" works for a Library at the top of the home only because the
        // absolute path is passed in: "Library/Caches/x" alone has no leading slash.
        return filter.kind != RuleFilter::Kind::uninstalledApp || path.find("/Library/") != std::string::npos;
    });
    struct Case {
        const char* path;
        bool isDirectory;
        const char* rule;
    };
    // An empty rule name means that no rule may claim the path. Since the first matching rule
    // wins, a new or moved rule in the bundled book can change these answers without touching the
    // rule named here.
    const Case cases[] = {
        {".cache/pip", true, "pipCache"},
        {".cache/thumbnails/large", true, "thumbnails"},
        {".cache/mozilla", true, "userCaches"},
        // The sound theme's lookup cache: rewritten by every program that plays an event sound, ours too.
        {".cache/event-sound-cache.tdb.0123abcd.x86_64-pc-linux-gnu", false, ""},
        {".config/paint", true, ""},
        {"Library/Caches/com.example.App", true, "appLeftovers"},  // filter says uninstalled
        {".local/share/Trash/files/old.txt", false, "trash"},
        {"Downloads/tool_1.0_amd64.deb", false, "oldInstallers"},
        {"Downloads/tool.AppImage", false, ""},  // an app users run from Downloads, not an installer
        {"Downloads/tool.appimage", false, ""},
        {"Downloads/macOS.dmg", false, "oldInstallers"},
        {"Pictures/Screenshots/Screenshot from 2024-01-01.png", false, "oldScreenshots"},
        {"Pictures/Screenshot_20240101_120000.png", false, "oldScreenshots"},
        {"Desktop/Screenshot 2024-01-01 at 10.00.00.png", false, "oldScreenshots"},
        {"code/web/node_modules", true, "idleDependencies"},
        {".vscode/extensions/x/node_modules", true, ""},
        {".cargo/registry", true, "cargoRegistry"},
        {".gradle/caches", true, "gradleCaches"},
        {"Documents/report.pdf", false, ""},
        {"Downloads/report.pdf", false, ""},
    };
    for (const auto& c : cases) {
        const Rule* r = m.match(c.path, std::string("/home/u/") + c.path, c.isDirectory);
        EXPECT_EQ(r ? r->id : "", c.rule) << c.path;
    }
}

}  // namespace
}  // namespace quillmoor
