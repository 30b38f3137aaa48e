// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "core/telemetry/problem_report.h"
#include "core/telemetry/report_cleaning.h"

namespace quillmoor {
namespace {

// Checks the rules that user text passes before it leaves the machine, and how folder names are
// picked for a problem report. Messages, diagnostics and folder names each have a length or count
// limit, and entries that break a rule are dropped while their neighbours stay. Redaction takes
// two steps: a marker list is built from the home folders, then applied to a JSON value.
TEST(ReportCleaning, MessagesAreTrimmedAndCutByCharacters) {
    EXPECT_EQ(report::feedbackMessage(" \n "), std::nullopt);
    EXPECT_EQ(report::feedbackMessage("\t hi there \n"), "hi there");
    // "é" written as e + combining acute is one character; an emoji with a modifier is one too.
    const std::string combined = "e\xCC\x81";
    const std::string thumbs = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";
    std::string message;
    // Each round adds two characters in 11 bytes, so 2500 rounds make exactly 5000 characters but
    // 27,500 bytes. A limit counted in bytes would cut this message.
    for (int i = 0; i < 2500; ++i) message += combined + thumbs;
    EXPECT_EQ(report::characterCount(message), 5000u);
    EXPECT_EQ(report::feedbackMessage(message), message);
    EXPECT_EQ(report::feedbackMessage(message + "x"), message);
    // The cut leaves 4999 trailing spaces in place, which shows that trimming comes before cutting
    // and is not repeated after it.
    EXPECT_EQ(report::feedbackMessage("x" + std::string(4999, ' ') + "yz"), "x" + std::string(4999, ' '));
}

TEST(ReportCleaning, DiagnosticsKeepValidEntriesWithTheSmallestKeys) {
    // Two entries pass, each exactly at a limit: a key of 50 and a value of 200. One more in
    // either length drops the entry.
    std::map<std::string, std::string> input = {
        {std::string(50, 'k'), "ok"},
        {std::string(51, 'k'), "long key"},
        {"has space", "x"},
        {"path", "/home/a"},
        {"v200", std::string(200, 'v')},
        {"v201", std::string(201, 'v')},
        {"bad", std::string("\xFF", 1)},
        {"", "empty key"},
    };
    const auto kept = report::feedbackDiagnostics(input);
    EXPECT_EQ(kept.size(), 2u);
    EXPECT_TRUE(kept.contains(std::string(50, 'k')));
    EXPECT_TRUE(kept.contains("v200"));

    std::map<std::string, std::string> many;
    for (const char* key : {"b", "a", "Z", "_", "-", ".", "0", "z"}) many[key] = "1";
    // Makes 25 keys with the eight above. In byte order "-", ".", "0", "Z", "_", "a" and "b" come
    // first, then m10 to m22 fill the 20 places, so "z" falls out.
    for (int i = 0; i < 17; ++i) many["m" + std::to_string(i + 10)] = "1";
    const auto first = report::feedbackDiagnostics(many);
    ASSERT_EQ(first.size(), 20u);
    EXPECT_EQ(first.begin()->first, "-");
    EXPECT_TRUE(first.contains("_"));
    EXPECT_FALSE(first.contains("z"));
}

TEST(ReportCleaning, FolderNamesAreFilteredInOrder) {
    std::vector<std::string> names = {"Library",
                                      "a/b",
                                      "tab\there",
                                      "soft\xC2\xAD"
                                      "hyphen",
                                      "",
                                      std::string(101, 'n'),
                                      std::string(100, 'n'),
                                      std::string("\xFE", 1)};
    // Two names above pass, so f0 to f7 fill the ten places and f8 to f11 are left out.
    for (int i = 0; i < 12; ++i) names.push_back("f" + std::to_string(i));
    const auto kept = report::feedbackFolders(names);
    ASSERT_EQ(kept.size(), 10u);
    EXPECT_EQ(kept[0], "Library");
    EXPECT_EQ(kept[1], std::string(100, 'n'));
    EXPECT_EQ(kept[9], "f7");
    EXPECT_TRUE(report::feedbackFolders({"x/y"}).empty());
}

TEST(ReportCleaning, RedactionMarkersIncludeTheActualHomes) {
    const auto markers = report::redactionMarkers({"/export/u/alice/", "/", ""});
    EXPECT_NE(std::find(markers.begin(), markers.end(), "/export/u/alice"), markers.end());
    // A marker of "/" would match every absolute path, "/opt/tool" below included.
    EXPECT_EQ(std::find(markers.begin(), markers.end(), "/"), markers.end());
    // Redaction reaches into nested arrays, replaces the whole string and leaves numbers, null and
    // booleans as they are.
    const JSONValue value = {{"a", {"/run/media/x", "/opt/tool", 3, nullptr, true}}};
    EXPECT_EQ(report::redacted(value, markers), (JSONValue{{"a", {"<redacted>", "/opt/tool", 3, nullptr, true}}}));
}

FindingItem item(std::string path, std::int64_t bytes, bool isDirectory = true) {
    FindingItem it;
    it.path = std::move(path);
    it.bytes = bytes;
    it.isDirectory = isDirectory;
    return it;
}

TEST(ProblemReport, TopFoldersOfTheLargestItems) {
    Finding caches;
    caches.items = {item("/home/u/Library/Caches/A", 5), item("/home/u/Library/Caches/B", 4)};
    Finding downloads;
    downloads.items = {item("/home/u/Downloads/x.dmg", 3, false), item("/home/u/big.iso", 9, false),
                       item("/home/u/.npm", 2), item("/opt/Tool.app", 1)};
    const std::vector<Finding> findings = {caches, downloads};

    using Names = std::vector<std::string>;
    // By size across both findings: big.iso 9, A 5, B 4, x.dmg 3, .npm 2, Tool.app 1. The largest
    // lies directly in the home and names no folder; A and B give "Library" once.
    EXPECT_EQ(ProblemReport::topFolders(findings, "/home/u", 10), (Names{"Library", "Downloads", ".npm", "opt"}));
    EXPECT_EQ(ProblemReport::topFolders(findings, "/home/u/", 10), ProblemReport::topFolders(findings, "/home/u", 10));
    // The limit counts items, not folders: the top two are big.iso and A, and only A has a folder
    // to name.
    EXPECT_EQ(ProblemReport::topFolders(findings, "/home/u", 2), (Names{"Library"}));
    EXPECT_TRUE(ProblemReport::topFolders(findings, "/home/u", 0).empty());
    EXPECT_TRUE(ProblemReport::topFolders({}, "/home/u", 10).empty());

    Finding tie;
    tie.items = {item("/home/u/Music/a", 7), item("/home/u/Videos/b", 7)};
    EXPECT_EQ(ProblemReport::topFolders({tie}, "/home/u", 1), (Names{"Music"}));
}

}  // namespace
}  // namespace quillmoor
