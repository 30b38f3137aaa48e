// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/clean/safety_gate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "gate_fixture.h"

namespace quillmoor {
namespace {

namespace fs = std::filesystem;
using test::GateFixture;
using test::makeRule;

struct GateCase {
    const char* name;
    std::function<std::pair<FindingItem, Rule>(GateFixture&)> setup;
    std::optional<GateError> expected;  // nullopt: passes
};

const Rule anything = makeRule({"**"});

std::pair<FindingItem, Rule> fileWith(GateFixture& f, const std::string& relative, Rule rule = anything) {
    f.dir.write("home/" + relative, "x");
    return {f.item(relative), std::move(rule)};
}

const GateCase gateCases[] = {
    {"home folder itself",
     [](GateFixture& f) {
         return std::pair{f.item(f.home), anything};
     },
     GateError::outsideHome()},
    {"home followed by separators",
     [](GateFixture& f) {
         auto item = f.item(f.home);
         item.path = f.home + "///";
         return std::pair{item, anything};
     },
     GateError::outsideHome()},
    {"root folder",
     [](GateFixture& f) {
         return std::pair{f.item("/"), anything};
     },
     GateError::outsideHome()},
    {"relative path",
     [](GateFixture& f) {
         auto item = f.item("a");
         item.path = "a";
         return std::pair{item, anything};
     },
     GateError::outsideHome()},
    {"last component a dot",
     [](GateFixture& f) {
         auto item = f.item("a");
         item.path = f.home + "/.";
         return std::pair{item, anything};
     },
     GateError::outsideHome()},
    {"system folder outside home",
     [](GateFixture& f) {
         return std::pair{f.item("/usr/bin"), anything};
     },
     GateError::outsideHome()},
    {"keychains", [](GateFixture& f) { return fileWith(f, "Library/Keychains/x"); },
     GateError::denied("library/keychains")},
    {"ancestor of the keychains",
     [](GateFixture& f) {
         return fileWith(f, "Library/x"), std::pair{f.item("Library"), anything};
     },
     GateError::denied("library/keychains")},
    {"keyrings", [](GateFixture& f) { return fileWith(f, ".local/share/keyrings/login.keyring"); },
     GateError::denied(".local/share/keyrings")},
    {"kwallet", [](GateFixture& f) { return fileWith(f, ".local/share/kwalletd/w.kwl"); },
     GateError::denied(".local/share/kwalletd")},
    {"documents", [](GateFixture& f) { return fileWith(f, "Documents/Old"); }, GateError::denied("documents")},
    {"documents any case", [](GateFixture& f) { return fileWith(f, "DOCUMENTS/Old"); }, GateError::denied("documents")},
    {"documents allowed by the rule",
     [](GateFixture& f) {
         auto rule = anything;
         rule.allowInProtectedFolders = true;
         return fileWith(f, "Documents/Old", rule);
     },
     std::nullopt},
    {"downloads are not protected", [](GateFixture& f) { return fileWith(f, "Downloads/setup.dmg"); }, std::nullopt},
    {"photo library below home", [](GateFixture& f) { return fileWith(f, "Stuff/My.photoslibrary/x"); },
     GateError::denied(".photoslibrary")},
    {"empty trash inside the Trash",
     [](GateFixture& f) {
         return fileWith(f, ".local/share/Trash/files/a", makeRule({"**"}, CleanAction::emptyTrash));
     },
     std::nullopt},
    {"empty trash on the Trash itself",
     [](GateFixture& f) {
         f.dir.mkdir("home/.local/share/Trash/files");
         return std::pair{f.item(".local/share/Trash"), makeRule({"**"}, CleanAction::emptyTrash)};
     },
     GateError::denied("notInTrash")},
    {"empty trash outside the Trash",
     [](GateFixture& f) { return fileWith(f, "Downloads/a", makeRule({"**"}, CleanAction::emptyTrash)); },
     GateError::denied("notInTrash")},
    {"keep rule deleting, before the disk is looked at",
     [](GateFixture& f) {
         f.dir.mkdir("home/Downloads");
         return std::pair{f.item("Downloads/missing"), makeRule({"**"}, CleanAction::deleteRegenerable, Safety::keep)};
     },
     GateError::denied("keep")},
    {"keep rule trashing",
     [](GateFixture& f) { return fileWith(f, "Downloads/a", makeRule({"**"}, CleanAction::trash, Safety::keep)); },
     std::nullopt},
    {"folder holding a .git folder",
     [](GateFixture& f) {
         f.dir.mkdir("home/code/site/.git");
         return std::pair{f.item("code/site"), anything};
     },
     GateError::denied(".git")},
    {"folder holding a .git file",
     [](GateFixture& f) {
         f.dir.write("home/code/site/.git", "gitdir: x");
         return std::pair{f.item("code/site"), anything};
     },
     GateError::denied(".git")},
    {"modified 0.9 s later",
     [](GateFixture& f) {
         auto p = fileWith(f, "a");
         test::setModified(p.first.path, p.first.modified.unix() + 0.9);
         return p;
     },
     std::nullopt},
    {"modified 1.5 s later",
     [](GateFixture& f) {
         auto p = fileWith(f, "a");
         test::setModified(p.first.path, p.first.modified.unix() + 1.5);
         return p;
     },
     GateError::changedSinceScan()},
    {"modified earlier",
     [](GateFixture& f) {
         auto p = fileWith(f, "a");
         test::setModified(p.first.path, p.first.modified.unix() - 100);
         return p;
     },
     std::nullopt},
    {"replaced by a new file",
     [](GateFixture& f) {
         auto p = fileWith(f, "a");
         f.dir.write("home/b", "y");
         fs::rename(f.home + "/b", f.home + "/a");
         return p;
     },
     GateError::changedSinceScan()},
    {"folder replaced by a file",
     [](GateFixture& f) {
         f.dir.mkdir("home/d");
         auto item = f.item("d");
         fs::remove(f.home + "/d");
         f.dir.write("home/d", "");
         item.inode = f.item("d").inode;
         return std::pair{item, anything};
     },
     GateError::changedSinceScan()},
    {"vanished",
     [](GateFixture& f) {
         return std::pair{f.item("gone"), anything};
     },
     GateError::changedSinceScan()},
    {"no longer matching", [](GateFixture& f) { return fileWith(f, "a.log", makeRule({"*.tmp"})); },
     GateError::notActionable()},
    {"excluded",
     [](GateFixture& f) {
         auto rule = makeRule({"*.log"});
         rule.excludes = {"keep.log"};
         return fileWith(f, "keep.log", rule);
     },
     GateError::notActionable()},
    {"folder under a files-only rule",
     [](GateFixture& f) {
         auto rule = anything;
         rule.filesOnly = true;
         f.dir.mkdir("home/d");
         return std::pair{f.item("d"), rule};
     },
     GateError::notActionable()},
    {"rule without action", [](GateFixture& f) { return fileWith(f, "a", makeRule({"**"}, CleanAction::none)); },
     GateError::notActionable()},
    {"locked item",
     [](GateFixture& f) {
         auto p = fileWith(f, "a");
         p.first.locked = true;
         return p;
     },
     GateError::notActionable()},
    {"owner running",
     [](GateFixture& f) {
         auto rule = makeRule({".cache/*"});
         rule.tagger = Tagger::ownerRunning;
         f.running.insert("org.example.App");
         f.dir.mkdir("home/.cache/org.example.App");
         return std::pair{f.item(".cache/org.example.App"), rule};
     },
     GateError::ownerRunning("org.example.App")},
    {"owner quit",
     [](GateFixture& f) {
         auto rule = makeRule({".cache/*"});
         rule.tagger = Tagger::ownerRunning;
         f.dir.mkdir("home/.cache/org.example.App");
         return std::pair{f.item(".cache/org.example.App"), rule};
     },
     std::nullopt},
    // Our own caches match the caches rule like any other program's, but stay ours.
    {"our cache folder",
     [](GateFixture& f) {
         f.dir.mkdir("home/.cache/Quillmoor/Quillmoor/qmlcache");
         return std::pair{f.item(".cache/Quillmoor"), makeRule({".cache/*"})};
     },
     GateError::denied("quillmoor")},
    {"inside our cache folder",
     [](GateFixture& f) { return fileWith(f, ".cache/Quillmoor/Quillmoor/qmlcache/a.qmlc"); },
     GateError::denied("quillmoor")},
    {"the folder holding our data",
     [](GateFixture& f) {
         return fileWith(f, ".cache/Quillmoor/x"), std::pair{f.item(".cache"), anything};
     },
     GateError::denied("quillmoor")},
};

TEST(SafetyGateTest, ChecksEveryStepInOrder) {
    for (const auto& c : gateCases) {
        GateFixture f;
        const auto [item, rule] = c.setup(f);
        const auto result = f.gate().resolvedPath(item, rule);
        if (c.expected) {
            ASSERT_FALSE(result.ok()) << c.name;
            EXPECT_EQ(result.error(), *c.expected)
                << c.name << ": got kind " << static_cast<int>(result.error().kind) << " " << result.error().detail;
        } else {
            EXPECT_TRUE(result.ok()) << c.name << ": " << result.error().detail;
        }
    }
}

TEST(SafetyGateTest, ActsOnALinkItselfAndResolvesLinkedParents) {
    GateFixture f;
    const auto outside = f.dir.write("outside/target", "t");
    fs::create_symlink(outside, f.home + "/link");
    const auto linkItem = f.item("link");
    const auto linked = f.gate().resolvedTarget(linkItem, anything);
    ASSERT_TRUE(linked.ok());
    EXPECT_EQ(linked.value().path, f.home + "/link");
    EXPECT_EQ(linked.value().inode, linkItem.inode);

    // A parent written through a link into another place resolves there and is judged there.
    fs::create_directory_symlink(f.dir / "outside", f.home + "/out");
    EXPECT_EQ(f.gate().resolvedPath(f.item("out/target"), anything).error(), GateError::outsideHome());
}

TEST(SafetyGateTest, TemporaryFolderIsNotASystemPrefix) {
    GateFixture f;
    const SafetyGate gate = f.gate();
    EXPECT_EQ(gate.denySystemAndRealHome("/System/Library/x"), GateError::denied("/system"));
    EXPECT_EQ(gate.denySystemAndRealHome("/usr/lib"), GateError::denied("/usr"));
    EXPECT_EQ(gate.denySystemAndRealHome("/private/etc/hosts"), GateError::denied("/private"));
    EXPECT_EQ(gate.denySystemAndRealHome(std::string(fs::path(f.home).parent_path())), GateError::denied("realHome"));
    EXPECT_FALSE(gate.denySystemAndRealHome(f.home + "/x"));
    EXPECT_FALSE(SafetyGate::components(f.home + "//", f.home));
    EXPECT_EQ(*SafetyGate::components(f.home + "/A//B/", f.home), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace quillmoor
