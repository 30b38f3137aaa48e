#include "core/apps/leftovers.h"

#include <gtest/gtest.h>

#include "core/telemetry/telemetry_event.h"

namespace quillmoor {
namespace {

FindingItem item(const std::string& path, std::int64_t bytes, const std::string& name, double modified = 0) {
    FindingItem i;
    i.path = path;
    i.name = name;
    i.bytes = bytes;
    i.modified = Date::fromReference(modified);
    return i;
}

TEST(Leftovers, GroupsByAppIdentifierLargestFirst) {
    Finding finding;
    finding.rule.id = "appLeftovers";
    finding.items = {
        item("/h/Library/Preferences/tld.maker.Tool.plist", 4'000'000, "tld.maker.Tool", 10),
        item("/h/Library/Application Support/TLD.Maker.Tool", 6'000'000, "Maker Tool", 20),
        item("/h/Library/Application Support/b.maker.app", 10'000'000, "b.maker.app", 5),
        item("/h/Library/Application Support/a.maker.app", 10'000'000, "a.maker.app", 5),
        item("/h/Library/Preferences/x.maker.app.PLIST", 11'000'000, "x", 1),
        item("/h/Library/Application Support/installed.maker.app", 99'000'000, "i", 1),
    };
    const std::map<std::string, TrashedApp> trashed{{"b.maker.app", TrashedApp{"Bee", Date::fromReference(99)}}};
    const auto groups = Leftovers::group(finding, {"installed.maker.app"}, trashed);
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].id, "x.maker.app.PLIST");  // only a lower-case ".plist" is dropped
    EXPECT_EQ(groups[1].id, "a.maker.app");        // 10 MB each: by id
    EXPECT_EQ(groups[2].id, "b.maker.app");
    EXPECT_EQ(groups[2].displayName, "Bee");
    EXPECT_EQ(groups[2].removedAbout, Date::fromReference(99));
    EXPECT_EQ(groups[3].id, "tld.maker.Tool");  // the first item's spelling; both items in one group
    EXPECT_EQ(groups[3].items.size(), 2u);
    EXPECT_EQ(groups[3].displayName, "Maker Tool");
    EXPECT_EQ(groups[3].removedAbout, Date::fromReference(20));
    EXPECT_EQ(groups[1].displayName, std::nullopt);
    EXPECT_TRUE(Leftovers::group(std::nullopt, {}, {}).empty());
}

TEST(Leftovers, ListedBytesCountOnlyLocationsNamedAfterTheApp) {
    const std::vector<DataLocation> data{
        {DataLocationKind::applicationSupport, "/h/Library/Application Support/TLD.Maker.Tool", 10},
        {DataLocationKind::caches, "/h/Library/Caches/tld.maker.tool", 20},
        {DataLocationKind::preferences, "/h/Library/Preferences/tld.maker.tool.plist", 3},
        {DataLocationKind::containers, "/h/Library/Containers/tld.maker.tool", std::nullopt},
        {DataLocationKind::logs, "/h/Library/Logs/tld.maker.tool", 100},
        {DataLocationKind::caches, "/h/Library/Caches/Tool", 100},
    };
    EXPECT_EQ(Leftovers::listedBytes("tld.maker.tool", data), 33);
    EXPECT_EQ(Leftovers::listedBytes("maker.tool", data), 0);
}

TEST(TelemetryEvent, ComparesByCaseAndPayloadAndNamesItsKind) {
    EXPECT_EQ(TelemetryEvent(ScanFinishedEvent{1, 2, 3.0}), TelemetryEvent(ScanFinishedEvent{1, 2, 3.0}));
    EXPECT_NE(TelemetryEvent(CleanEvent{{{"a", 1}}}), TelemetryEvent(CleanEvent{{{"a", 2}}}));
    EXPECT_EQ(telemetryKind(ScanFinishedEvent{}), "scan_finished");
    EXPECT_EQ(telemetryKind(CleanEvent{}), "clean");
    EXPECT_EQ(telemetryKind(LaunchEvent{}), "launch");
}

}  // namespace
}  // namespace quillmoor
