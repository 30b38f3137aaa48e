// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "core/scan/scan_types.h"

namespace quillmoor {
namespace {

TEST(ScanTypesJson, HitAndSummaryRoundTripWithTheirKeysInOrder) {
    // The byte 0xff is never valid in UTF-8, so the round trip below also shows that a path of
    // arbitrary bytes survives being dumped and parsed.
    const Hit hit{"appCaches", "/home/u/.cache/x\xff", 4096, 77, Date::fromReference(1.5), true};
    const Json j = toJson(hit);
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items()) keys.push_back(k);
    // Comparing vectors makes the order of the keys part of the check, not just their presence.
    EXPECT_EQ(keys, (std::vector<std::string>{"ruleID", "path", "bytes", "inode", "modified", "isDirectory"}));
    EXPECT_EQ(hitFromJson(Json::parse(j.dump())), hit);
    Json missing = j;
    missing.erase("isDirectory");
    EXPECT_THROW(hitFromJson(missing), DecodingError);

    const ScanSummary summary{3, 4, 5, 0.25};
    EXPECT_EQ(scanSummaryFromJson(toJson(summary)), summary);
    EXPECT_THROW(scanSummaryFromJson(Json::parse(R"({"files":1,"bytes":2,"inaccessible":3})")), DecodingError);
}

TEST(ScanTypesJson, ExtrasRoundTripAndRefuseMalformedKinds) {
    ScanExtras extras;
    extras.tree = {"/h", 10, {{"/h/a", 6, {}}, {"/h/b", 4, {}}}};
    extras.topFiles = {{"/h/a/big.mkv", 200, Date::fromReference(3), FileKind::video}};
    // One kind carries a largest-file entry and the next has nullopt, so both states of the
    // optional go through the round trip.
    extras.kinds[FileKind::video] = {1, 200, extras.topFiles.front()};
    extras.kinds[FileKind::document] = {2, 8, std::nullopt};
    extras.codeProjects = 5;
    extras.codeProjectCount = 1;
    extras.claimed = {{".cache", 8192}, {"caf\xe9/x", 4096}};  // any bytes, kept exactly
    // The second literal is split because a hex escape takes in every hex digit after it: the "c"
    // of "chargements" would otherwise become part of \xe9.
    extras.appImageFolders = {"/h/Tools",
                              "/h/T\xe9l\xe9"
                              "chargements"};
    EXPECT_EQ(scanExtrasFromJson(Json::parse(toJson(extras).dump())), extras);
    Json older = toJson(extras);  // a cache written before the claimed totals and AppImage folders
    older.erase("claimed");
    older.erase("appImageFolders");
    EXPECT_TRUE(scanExtrasFromJson(older).claimed.empty());
    EXPECT_TRUE(scanExtrasFromJson(older).appImageFolders.empty());
    // A missing key is accepted and reads as empty, but a key that is present with the wrong type
    // must throw.
    Json notAList = toJson(extras);
    notAList["appImageFolders"] = "/h/Tools";
    EXPECT_THROW(scanExtrasFromJson(notAList), DecodingError);

    // The kinds are written as an array. A lone kind name appended to it has no totals to go with
    // it, and that must be refused rather than ignored.
    Json odd = toJson(extras);
    odd["kinds"].push_back("video");
    EXPECT_THROW(scanExtrasFromJson(odd), DecodingError);
    Json unknown = toJson(extras);
    unknown["kinds"][0] = "hologram";
    EXPECT_THROW(scanExtrasFromJson(unknown), DecodingError);
}

// Parsing happens inside the expectation too, so it must cope with 100,000 levels itself: an
// exception of a type other than DecodingError would fail the test.
TEST(ScanTypesJson, DeeplyNestedSizeTreeFailsInsteadOfOverflowingTheStack) {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += R"({"path":"/x","bytes":1,"children":[)";
    text += R"({"path":"/x","bytes":1,"children":[]})";
    // Each opening step left one array and one object open, so each closing step ends both, inner
    // one first.
    for (int i = 0; i < 100000; ++i) text += "]}";
    EXPECT_THROW(sizeNodeFromJson(Json::parse(text)), DecodingError);
}

}  // namespace
}  // namespace quillmoor
