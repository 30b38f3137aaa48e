// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/scan_settings.h"

#include <gtest/gtest.h>

namespace quillmoor {
namespace {

using platform::DefaultsValue;
using platform::UserDefaults;

TEST(ScanSettings, IdleDaysAcceptsOnlyTheOfferedChoices) {
    struct Case {
        std::optional<DefaultsValue> stored;
        std::int64_t expected;
    };
    // With nothing stored the answer is 60. The stored integers 30, 90 and 180 come back
    // unchanged, while 45, 0 and -90 fall back to 60. So do 90.0 and "90": the number is an
    // offered one, but the type is not integer.
    for (const Case& c : {Case{std::nullopt, 60}, Case{90, 90}, Case{30, 30}, Case{180, 180}, Case{45, 60}, Case{0, 60},
                          Case{-90, 60}, Case{90.0, 60}, Case{"90", 60}}) {
        const auto defaults = UserDefaults::inMemory();
        if (c.stored) defaults->set(ScanSettings::idleDaysKey, *c.stored);
        EXPECT_EQ(ScanSettings::idleDays(*defaults), c.expected);
    }
}

TEST(ScanSettings, ExcludedFoldersComeFromAnArrayOfStrings) {
    const auto defaults = UserDefaults::inMemory();
    EXPECT_TRUE(ScanSettings::excluded(*defaults).empty());
    defaults->set(ScanSettings::excludedKey, std::vector<std::string>{"/Users/ann/Movies"});
    EXPECT_EQ(ScanSettings::excluded(*defaults), std::vector<std::string>{"/Users/ann/Movies"});
    // Entries come back byte for byte, including a relative path and one that is not valid UTF-8;
    // reading does not filter them.
    defaults->set(ScanSettings::excludedKey, std::vector<std::string>{"relative", std::string("/h/\xFF"), "/gone"});
    EXPECT_EQ(ScanSettings::excluded(*defaults),
              (std::vector<std::string>{"relative", std::string("/h/\xFF"), "/gone"}));
    // A lone string is not treated as a list of one.
    defaults->set(ScanSettings::excludedKey, "/Users/ann/Movies");
    EXPECT_TRUE(ScanSettings::excluded(*defaults).empty());
    // One element of another type voids the whole list, so "/a" is not salvaged.
    defaults->set(ScanSettings::excludedKey, DefaultsValue::Array{"/a", 1});
    EXPECT_TRUE(ScanSettings::excluded(*defaults).empty());
}

TEST(ScanSettings, CoversTheFolderAndWhatLiesBelowIt) {
    struct Case {
        const char* folder;
        const char* path;
        bool covered;
    };
    // Matching stops at path separators: "/a/b" covers "/a/b/c" but not "/a/bc", which merely
    // shares the prefix. Case counts, a trailing slash on either side does not, and "/" covers
    // what lies below it.
    for (const Case& c : {Case{"/a/b", "/a/b", true}, Case{"/a/b", "/a/b/c", true}, Case{"/a/b", "/a/bc", false},
                          Case{"/a/b", "/a", false}, Case{"/a/b", "/A/b", false}, Case{"/", "/x", true},
                          Case{"/a/b/", "/a/b/c", true}, Case{"/a/b/", "/a/bc", false}, Case{"/a/b", "/a/b/", true}}) {
        EXPECT_EQ(ScanSettings::covers(c.folder, c.path), c.covered) << c.folder << " " << c.path;
    }
}

}  // namespace
}  // namespace quillmoor
