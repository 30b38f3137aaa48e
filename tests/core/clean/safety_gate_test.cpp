// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/clean/safety_gate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gate_fixture.h"
#include "test_support/scoped_variable.h"

namespace quillmoor {
namespace {

namespace fs = std::filesystem;
using test::GateFixture;
using test::makeRule;

// Builds small home folders on disk and checks what the safety gate answers for a finding and its
// rule. Most situations sit in a table: a setup prepares the fixture and returns the finding and
// rule, and one loop hands both to the gate and compares the error, where no expected error means
// a pass. The setup has to run before the gate is asked, because it changes the disk and the
// fixture's list of running programs. The remaining tests cover links, system prefixes, and user
// folders read from a configuration file.
struct GateCase {
    const char* name;
    std::function<std::pair<FindingItem, Rule>(GateFixture&)> setup;
    std::optional<GateError> expected;  // nullopt: passes
};

// Its pattern matches whatever path a case uses, so a refusal under this rule comes from the path
// or the state of the item, not from the pattern.
const Rule anything = makeRule({"**"});

// The file is written before the item is made, so the item carries the real modification time and
// inode that later cases compare against.
std::pair<FindingItem, Rule> fileWith(GateFixture& f, const std::string& relative, Rule rule = anything) {
    f.dir.write("home/" + relative, "x");
    return {f.item(relative), std::move(rule)};
}

// The order of the rows is free, since each one gets its own fixture. The text in a denied error
// is the lower-case name of the entry that matched, so "DOCUMENTS/Old" is reported as "documents".
const GateCase gateCases[] = {
    {"home folder itself",
     [](GateFixture& f) {
         return std::pair{f.item(f.home), anything};
     },
     GateError::outsideHome()},
    {"home followed by separators",
     [](GateFixture& f) {
         auto item = f.item(f.home);
         // Set by hand after the item is made, so that the gate receives the three separators
         // exactly as written. Trailing separators must not make the home look like something
         // inside it.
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
         // No file is created here, yet the expected error is outsideHome rather than
         // changedSinceScan: the form of the path is judged before its presence on disk.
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
         // The comma operator runs fileWith just to create the folder and drops its pair; the
         // finding is Library itself. No Keychains folder exists, so an ancestor is refused by
         // name, not by what it holds on disk.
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
         // A copy, because the shared rule is const and other cases rely on it unchanged.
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
         // The Trash exists and the action fits, but emptying applies to what lies inside it, so
         // the folder itself gets the same refusal as a file in Downloads.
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
         // The file is not created. Without the keep level this would end as changedSinceScan,
         // like the "vanished" case, so getting "keep" proves which check comes first.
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
         // Git uses a plain .git file with a gitdir line in linked worktrees and submodules, so a
         // check for folders alone would miss those repositories.
         f.dir.write("home/code/site/.git", "gitdir: x");
         return std::pair{f.item("code/site"), anything};
     },
     GateError::denied(".git")},
    {"modified 0.9 s later",
     [](GateFixture& f) {
         auto p = fileWith(f, "a");
         // Together with the next case this pins the tolerance: 0.9 s after the recorded time
         // still passes and 1.5 s does not, so the limit lies between them.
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
         // Only a later time counts as a change; even 100 s earlier passes.
         test::setModified(p.first.path, p.first.modified.unix() - 100);
         return p;
     },
     std::nullopt},
    {"replaced by a new file",
     [](GateFixture& f) {
         auto p = fileWith(f, "a");
         // The new file is made while the old one still exists, so the two cannot share an inode
         // number. Its time is close to the old one, which leaves the inode to give the swap away.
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
         // Takes over the new file's inode so that this check agrees, and the change from folder
         // to file is what has to be noticed.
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
         // The name also matches the *.log pattern, so this shows that an exclude wins over a
         // match.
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
         // The folder below has the same name as this running program, and the error hands that
         // name back. The next case differs just in leaving this line out, and passes.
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
         // The finding is the top folder, while the cache lies two levels further down.
         f.dir.mkdir("home/.cache/Quillmoor/Quillmoor/qmlcache");
         return std::pair{f.item(".cache/Quillmoor"), makeRule({".cache/*"})};
     },
     GateError::denied("quillmoor")},
    {"inside our cache folder",
     [](GateFixture& f) { return fileWith(f, ".cache/Quillmoor/Quillmoor/qmlcache/a.qmlc"); },
     GateError::denied("quillmoor")},
    {"the folder holding our data",
     [](GateFixture& f) {
         // As with Library above, the first call is there for its effect on disk. The finding is
         // the parent folder, which must be refused because removing it would take our data along.
         return fileWith(f, ".cache/Quillmoor/x"), std::pair{f.item(".cache"), anything};
     },
     GateError::denied("quillmoor")},
};

TEST(SafetyGateTest, ChecksEveryStepInOrder) {
    for (const auto& c : gateCases) {
        // A new fixture for each row keeps files and running programs from leaking into the next
        // one.
        GateFixture f;
        const auto [item, rule] = c.setup(f);
        const auto result = f.gate().resolvedPath(item, rule);
        if (c.expected) {
            // An ASSERT because the next line reads the error, which a passing result does not
            // have. It ends the whole test, so the rows after a wrongly passing one are not run.
            ASSERT_FALSE(result.ok()) << c.name;
            EXPECT_EQ(result.error(), *c.expected)
                << c.name << ": got kind " << static_cast<int>(result.error().kind) << " " << result.error().detail;
        } else {
            // The streamed text is evaluated only when the check fails, so error() is not called
            // on a passing result.
            EXPECT_TRUE(result.ok()) << c.name << ": " << result.error().detail;
        }
    }
}

TEST(SafetyGateTest, ActsOnALinkItselfAndResolvesLinkedParents) {
    GateFixture f;
    const auto outside = f.dir.write("outside/target", "t");
    // The target lies beside the home, not in it. If the gate followed the last component, the
    // answer would be outsideHome; instead the path and inode must be those of the link.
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
    // The parent of the home contains it, so it is refused under its own name rather than as a
    // system prefix.
    EXPECT_EQ(gate.denySystemAndRealHome(std::string(fs::path(f.home).parent_path())), GateError::denied("realHome"));
    EXPECT_FALSE(gate.denySystemAndRealHome(f.home + "/x"));
    // The home itself yields no components, however many separators follow it.
    EXPECT_FALSE(SafetyGate::components(f.home + "//", f.home));
    // Empty pieces are dropped and letters lowered: "/A//B/" below the home becomes "a", "b".
    // Comparing such lists is what makes checks independent of case.
    EXPECT_EQ(*SafetyGate::components(f.home + "/A//B/", f.home), (std::vector<std::string>{"a", "b"}));
}

// The desktop's user folders, read through the gate's own default from the user's
// user-dirs.dirs: translated names, a folder deeper down, entries that name the home itself or a
// place outside it; a damaged file or none loses none of the standard English folders.
TEST(SafetyGateTest, ProtectsTheDesktopsOwnUserFolders) {
    // The download name is split into two literals because a hex escape swallows every hex digit
    // after it, and the c of "chargements" is one. The templates entry names the home itself;
    // protecting that would refuse everything, which the notes case would show.
    const std::string french =
        "# written by xdg-user-dirs-update\n"
        "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
        "XDG_DOWNLOAD_DIR=\"$HOME/T\xc3\xa9l\xc3\xa9"
        "chargements\"\n"
        "XDG_DOCUMENTS_DIR=\"$HOME/Projets/Docs\"\n"
        "XDG_VIDEOS_DIR=\"$HOME/Vid\xc3\xa9os\"\n"
        "XDG_TEMPLATES_DIR=\"$HOME/\"\n"
        "XDG_PUBLICSHARE_DIR=\"/srv/public\"\n";
    // One kind of damage per line: a missing closing quote, a shell command as value, stray bytes,
    // and a key with no value.
    const std::string damaged =
        "XDG_VIDEOS_DIR=\"$HOME/Vid\xc3\xa9os\n"
        "XDG_MUSIC_DIR=$(echo Musique)\n"
        "\xff\xfe=\"\x01\"\n"
        "XDG_DOCUMENTS_DIR\n";
    const std::string videos = "Vid\xc3\xa9os";
    const std::string downloads =
        "T\xc3\xa9l\xc3\xa9"
        "chargements";
    // A finding goes through check with an item and a rule, a pick through pickRefusal with a path
    // alone. They differ: a file in Videos is refused as a finding but allowed as a pick, while
    // Videos itself is refused as a pick.
    enum class As { finding, pick };
    struct Case {
        std::string relative;
        As as;
        std::optional<GateError> expected;
    };
    const std::vector<Case> standard{
        {"Videos/clip.mkv", As::finding, GateError::denied("videos")},
        {"Videos", As::pick, GateError::denied("videos")},
        {"Videos/clip.mkv", As::pick, std::nullopt},
        {"Movies/clip.mov", As::finding, GateError::denied("movies")},
        {"Documents/a.txt", As::finding, GateError::denied("documents")},
        {"Music/a.ogg", As::finding, GateError::denied("music")},
        {"Public/a", As::finding, GateError::denied("public")},
        {"Templates/a", As::finding, GateError::denied("templates")},
        {"Templates", As::pick, GateError::denied("templates")},
        {"Downloads/setup.deb", As::finding, std::nullopt},
        {"Downloads", As::pick, GateError::denied("downloads")},
        {"notes/a.txt", As::finding, std::nullopt},
    };
    // Starts from the standard list, so the English names must stay protected beside the
    // translated ones.
    std::vector<Case> translated = standard;
    translated.insert(translated.end(), {
                                            {videos + "/clip.mkv", As::finding, GateError::denied("vid\xc3\xa9os")},
                                            {videos, As::pick, GateError::denied("vid\xc3\xa9os")},
                                            {videos + "/clip.mkv", As::pick, std::nullopt},
                                            {"Bureau/a", As::finding, GateError::denied("bureau")},
                                            {downloads + "/setup.deb", As::finding, std::nullopt},
                                            {downloads, As::pick,
                                             GateError::denied("t\xc3\xa9l\xc3\xa9"
                                                               "chargements")},
                                            {"Projets/Docs/a.txt", As::finding, GateError::denied("projets/docs")},
                                            {"Projets", As::finding, GateError::denied("projets/docs")},
                                            {"Projets", As::pick, GateError::denied("projets/docs")},
                                            {"Projets/other/a.txt", As::finding, std::nullopt},
                                        });
    std::vector<Case> unreadable = standard;
    // The line for this folder lacks its closing quote, so it adds no protection and the file
    // passes.
    unreadable.push_back({videos + "/clip.mkv", As::finding, std::nullopt});
    const struct {
        const char* name;
        std::optional<std::string> file;  // nullopt: no user-dirs.dirs at all
        std::vector<Case> cases;
    } setups[] = {{"translated", french, translated}, {"damaged", damaged, unreadable}, {"missing", {}, standard}};

    for (const auto& setup : setups) {
        GateFixture f;
        test::TempDir config;
        if (setup.file) config.write("user-dirs.dirs", *setup.file);
        // Set before the gate is built and kept until the end of this round, so the gate finds
        // this round's file instead of the real user's configuration.
        const test::ScopedVariable configHome("XDG_CONFIG_HOME", config.path());
        auto env = f.environment();
        // Clears the fixture's choice, which leaves the gate to look up the folders itself.
        env.userFolders.reset();
        const SafetyGate gate(f.home, f.home, env);
        for (const auto& c : setup.cases) {
            const std::string path = f.home + "/" + c.relative;
            std::optional<GateError> got;
            if (c.as == As::pick) {
                got = gate.pickRefusal(path);
            } else {
                // A name without a slash stands for a folder, so a file is put inside it:
                // "Projets" writes "Projets/x", while "notes/a.txt" is written as it is.
                f.dir.write("home/" + c.relative + (c.relative.find('/') == std::string::npos ? "/x" : ""), "x");
                got = gate.check(f.item(c.relative), anything);
            }
            EXPECT_EQ(got, c.expected) << setup.name << ": " << c.relative;
        }
    }
}

}  // namespace
}  // namespace quillmoor
