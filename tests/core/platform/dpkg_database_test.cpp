// SPDX-License-Identifier: GPL-3.0-or-later
// dpkg's database read strictly: a damaged stanza or field lends no file to a package, and each
// architecture of a package keeps its own files, version and size.
#include "platform/dpkg_database.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "test_support/temp_dir.h"

namespace quillmoor::platform {
namespace {

using test::TempDir;

// Writes small dpkg databases, a status text plus file lists, and checks which package the reader
// names as owner of each desktop file and what its fields hold. The stanzas come from this helper,
// which adds no blank line at the end: a caller joining two of them puts "\n" between, and leaving
// it out is itself one of the cases. The first test goes through files on disk and
// DpkgDatabase::read, the second hands text straight to parseDpkgStatus.
std::string installed(const std::string& name, const std::string& arch, const std::string& size,
                      const std::string& version = "1") {
    return "Package: " + name + "\nStatus: install ok installed\nArchitecture: " + arch + "\nVersion: " + version +
           "\nInstalled-Size: " + size + "\n";
}

TEST(DpkgDatabase, DamagedEntriesOwnNothingAndArchitecturesStayApart) {
    struct Owner {
        std::string file;
        std::optional<std::int64_t> kib;  // nullopt: no owner
    };
    struct Case {
        const char* what;
        std::string status;
        std::vector<std::pair<std::string, std::string>> lists;  // file name, text
        std::vector<Owner> owners;
    };
    // Damage costs as little as possible. A bad size becomes 0 but the package keeps its files, so
    // "12kB" is not read as 12. A missing blank line runs a and b together and both lose their
    // files, while c, after a proper blank line, still has its 3 KiB. The same holds for d
    // installed twice next to e. A list name has to settle the architecture: a plain "f.list" says
    // nothing when amd64 and i386 are both installed.
    const std::vector<Case> cases{
        {"an Installed-Size with a unit",
         installed("a", "amd64", "12kB"),
         {{"a.list", "/a.desktop\n"}},
         {{"/a.desktop", 0}}},
        {"an Installed-Size of two numbers",
         installed("a", "amd64", "12 34"),
         {{"a.list", "/a.desktop\n"}},
         {{"/a.desktop", 0}}},
        {"a fractional Installed-Size",
         installed("a", "amd64", "7.5"),
         {{"a.list", "/a.desktop\n"}},
         {{"/a.desktop", 0}}},
        {"a stanza without the blank line before it",
         installed("a", "amd64", "10") + "Package: b\nArchitecture: amd64\nVersion: 2\n\n" +
             installed("c", "amd64", "3"),
         {{"a.list", "/a.desktop\n"}, {"b.list", "/b.desktop\n"}, {"c.list", "/c.desktop\n"}},
         {{"/a.desktop", std::nullopt}, {"/b.desktop", std::nullopt}, {"/c.desktop", 3}}},
        {"two architectures of one package",
         installed("lib", "amd64", "100") + "\n" + installed("lib", "i386", "90"),
         {{"lib:amd64.list", "/x.desktop\n/shared.desktop\n"}, {"lib:i386.list", "/shared.desktop\n/y.desktop\n"}},
         {{"/x.desktop", 100}, {"/y.desktop", 90}, {"/shared.desktop", 100}}},
        {"a list for an architecture not installed",
         installed("f", "i386", "5"),
         {{"f:amd64.list", "/f.desktop\n"}},
         {{"/f.desktop", std::nullopt}}},
        {"an unqualified list while two architectures are installed",
         installed("f", "amd64", "5") + "\n" + installed("f", "i386", "6"),
         {{"f.list", "/f.desktop\n"}},
         {{"/f.desktop", std::nullopt}}},
        {"one package and architecture installed twice",
         installed("d", "amd64", "5") + "\n" + installed("d", "amd64", "6") + "\n" + installed("e", "amd64", "7"),
         {{"d.list", "/d.desktop\n"}, {"e.list", "/e.desktop\n"}},
         {{"/d.desktop", std::nullopt}, {"/e.desktop", 7}}},
        {"a line that is no field",
         installed("a", "amd64", "1") + "garbage\n",
         {{"a.list", "/a.desktop\n"}},
         {{"/a.desktop", std::nullopt}}},
        {"a package name with a space",
         installed("a b", "amd64", "1"),
         {{"a b.list", "/a.desktop\n"}},
         {{"/a.desktop", std::nullopt}}},
        {"a status of two words",
         "Package: a\nStatus: install installed\nInstalled-Size: 1\n",
         {{"a.list", "/a.desktop\n"}},
         {{"/a.desktop", std::nullopt}}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("status", c.status);
        // The reader is told which paths to look up, so every path a case asks about goes in
        // before the read, including those expected to have no owner.
        std::set<std::string> files;
        for (const auto& [name, text] : c.lists) dir.write("info/" + name, text);
        for (const auto& o : c.owners) files.insert(o.file);
        const auto db = DpkgDatabase::read(dir.path(), files);
        for (const auto& o : c.owners) {
            const DpkgPackage* owner = db.owner(o.file);
            if (!o.kib) {
                EXPECT_EQ(owner, nullptr) << c.what << ": " << o.file;
                continue;
            }
            // Stops the test here, because the next check dereferences the pointer.
            ASSERT_NE(owner, nullptr) << c.what << ": " << o.file;
            // Installed-Size counts KiB while the package holds bytes: a size of 3 is expected as
            // 3072.
            EXPECT_EQ(owner->installedBytes, *o.kib * 1024) << c.what << ": " << o.file;
        }
    }
}

TEST(DpkgDatabase, ValuesEndAtTheirLastVisibleCharacter) {
    // The mixes matter: dropping one "\r" and then the blanks would still leave a "\r" from "\r
    // \r", so trimming has to go on until a visible character.
    for (const char* ending : {"\r\r", " \r", "\t\r\r", "\r \r", " \t "}) {
        const std::string e = ending;
        // Status and Essential carry the ending too, since leftovers there would spoil a
        // comparison with a fixed word rather than just look odd.
        const std::string text = "Package: a" + e + "\nStatus: install ok installed" + e + "\nArchitecture: amd64" + e +
                                 "\nVersion: 2.1-1" + e + "\nInstalled-Size: 12" + e + "\nEssential: yes" + e + "\n";
        const DpkgStatus status = parseDpkgStatus(text);
        // front() on an empty vector is undefined, so a missing package ends the test first.
        // PrintToString shows the control characters as escapes in the message.
        ASSERT_EQ(status.packages.size(), 1u) << testing::PrintToString(e);
        const DpkgPackage& p = status.packages.front();
        EXPECT_EQ(status.refused, 0u) << testing::PrintToString(e);
        EXPECT_EQ(p.name, "a");
        EXPECT_EQ(p.architecture, "amd64") << testing::PrintToString(e);
        EXPECT_EQ(p.version, "2.1-1") << testing::PrintToString(e);
        EXPECT_EQ(p.installedBytes, 12 * 1024) << testing::PrintToString(e);
        EXPECT_TRUE(p.essential) << testing::PrintToString(e);
    }
}

}  // namespace
}  // namespace quillmoor::platform
