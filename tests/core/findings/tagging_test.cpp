// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/findings/tagging.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/apps/gone_apps.h"
#include "platform/trash.h"
#include "test_support/temp_dir.h"

namespace quillmoor {
namespace {

// Checks how a scan hit and its rule become an item with a name, a tag, a lock and a default tick,
// and how leftovers of uninstalled apps are recognised. Most tests are tables: makeRule, makeHit
// and context supply the inputs, Tagging::item does the work, and each row states the outcome. A
// fixed date stands for the present, so ages come out the same on each run. The project tests use
// real files instead, because activity is read from modification times, and those must be set
// after the files have been created.
const Date now = Date::fromReference(800'000'000);

// A keep rule gets the action none whatever the caller passes, so the tests do not build a keep
// rule that would delete something.
Rule makeRule(Safety safety, std::optional<Tagger> tagger, ChildNaming naming = ChildNaming::lastComponent,
              CleanAction action = CleanAction::trash) {
    Rule rule;
    rule.id = "r";
    rule.name = "Rule";
    rule.safety = safety;
    rule.action = safety == Safety::keep ? CleanAction::none : action;
    rule.tagger = tagger;
    rule.naming = naming;
    rule.patterns = {"x"};
    return rule;
}

// The fields are filled by position, so a change in the order of Hit's members must be mirrored
// here. 4096 is the size and 7 the inode, which the first test expects to find again in the item.
Hit makeHit(std::string path, Date modified = now, bool isDirectory = true) {
    return Hit{"r", std::move(path), 4096, 7, modified, isDirectory};
}

// Sixty idle days and ninety stale days, the same figures the live context is expected to have.
// The running set is captured by value because the function outlives this call's arguments.
TagContext context(std::set<std::string> aerials = {}, std::set<std::string> running = {},
                   std::set<std::string> toolchains = {}) {
    return TagContext{now,
                      60,
                      90,
                      [running](const std::string& id) { return running.contains(id); },
                      [](const std::string& id) -> std::optional<std::string> {
                          if (id == "com.example.notes") return "Notes";
                          return std::nullopt;
                      },
                      std::move(aerials),
                      std::move(toolchains)};
}

// Sets the modification time and leaves the access time alone. The whole seconds and the remaining
// fraction are passed separately, and a link is changed itself rather than its target. A failed
// assertion ends this helper but not the calling test.
void setModified(const std::string& path, Date date) {
    timespec times[2];
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(date.unix());
    times[1].tv_nsec = static_cast<long>((date.unix() - static_cast<double>(times[1].tv_sec)) * 1e9);
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(TaggingItem, CopiesHitFieldsAndNamesByRule) {
    struct Case {
        const char* path;
        ChildNaming naming;
        const char* expected;
    };
    // Points to keep: a ".plist" ending is dropped only in lower case; a project path loses its
    // last component and then the home prefix; a project that is the home folder itself keeps its
    // full path; "/Users/uu" is not inside "/Users/u"; an app without a known name falls back to
    // its id.
    const Case cases[] = {
        {"/Users/u/Library/Caches/com.example.tool", ChildNaming::lastComponent, "com.example.tool"},
        {"/Users/u/Library/Preferences/com.example.tool.plist", ChildNaming::lastComponent, "com.example.tool"},
        {"/Users/u/Library/Preferences/a.PLIST", ChildNaming::lastComponent, "a.PLIST"},
        {"/Users/u/code/app/node_modules", ChildNaming::projectPath, "code/app"},
        {"/opt/work/app/node_modules", ChildNaming::projectPath, "/opt/work/app"},
        {"/Users/u/node_modules", ChildNaming::projectPath, "/Users/u"},
        {"/Users/uu/app/node_modules", ChildNaming::projectPath, "/Users/uu/app"},
        {"/Users/u/Library/Preferences/com.example.tool.plist", ChildNaming::appName, "com.example.tool"},
        {"/Users/u/Library/Caches/com.example.notes", ChildNaming::appName, "Notes"},
    };
    for (const auto& c : cases) {
        const Hit hit = makeHit(c.path);
        // The home folder is passed with a trailing slash here and without one in other tests, and
        // both must work.
        const FindingItem item =
            Tagging::item(hit, makeRule(Safety::safe, std::nullopt, c.naming), "/Users/u/", context());
        EXPECT_EQ(item.name, c.expected) << c.path;
        EXPECT_EQ(item.path, hit.path);
        EXPECT_EQ(item.bytes, hit.bytes);
        EXPECT_EQ(item.inode, hit.inode);
        EXPECT_EQ(item.modified, hit.modified);
        EXPECT_EQ(item.isDirectory, hit.isDirectory);
        EXPECT_FALSE(item.tag.has_value());
        EXPECT_TRUE(item.defaultSelected);
        EXPECT_FALSE(item.locked);
    }
}

TEST(TaggingItem, FlagsFollowSafetyAndTaggers) {
    struct Case {
        const char* label;
        Safety safety;
        std::optional<Tagger> tagger;
        const char* path;
        Date modified;
        std::set<std::string> aerials;
        std::set<std::string> running;
        std::optional<std::string> tag;
        bool locked;
        bool preselected;
    };
    const std::string uuid = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";
    const std::string lower = "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9";
    const std::string other = "11111111-2222-3333-4444-555555555555";
    // The cases keep a bare pointer into this string, so it has to live as long as the table.
    const std::string mov = "/h/aerials/" + uuid + ".mov";
    // A keep rule or an aerial in use locks the item, and a review rule is never ticked
    // beforehand. An empty aerial set means unknown: no tag, and no tick even under a safe rule.
    // The set holds the id in lower case while the file name has capitals, so letter case must not
    // matter. Ages count months of 30 days, rounded down but at least one: 95 days give 3, while
    // 10 days or a future date give 1.
    const Case cases[] = {
        {"safe untagged", Safety::safe, std::nullopt, "/h/a", now, {}, {}, std::nullopt, false, true},
        {"review untagged", Safety::review, std::nullopt, "/h/a", now, {}, {}, std::nullopt, false, false},
        {"keep untagged", Safety::keep, std::nullopt, "/h/a", now, {}, {}, std::nullopt, true, false},
        {"aerial in use", Safety::safe, Tagger::aerialInUse, mov.c_str(), now, {lower}, {}, "In use", true, false},
        {"aerial not in use",
         Safety::safe,
         Tagger::aerialInUse,
         mov.c_str(),
         now,
         {other},
         {},
         "Not in use",
         false,
         true},
        {"aerial unknown", Safety::safe, Tagger::aerialInUse, mov.c_str(), now, {}, {}, std::nullopt, false, false},
        {"aerial review",
         Safety::review,
         Tagger::aerialInUse,
         mov.c_str(),
         now,
         {other},
         {},
         "Not in use",
         false,
         false},
        {"stale 45 days",
         Safety::safe,
         Tagger::staleTool,
         "/h/t",
         now.adding(-45 * 86400.0),
         {},
         {},
         "Last used 1 mo ago",
         false,
         false},
        {"stale 95 days",
         Safety::safe,
         Tagger::staleTool,
         "/h/t",
         now.adding(-95 * 86400.0),
         {},
         {},
         "Last used 3 mo ago",
         false,
         false},
        {"stale 10 days",
         Safety::safe,
         Tagger::staleTool,
         "/h/t",
         now.adding(-10 * 86400.0),
         {},
         {},
         "Last used 1 mo ago",
         false,
         false},
        {"stale future",
         Safety::safe,
         Tagger::staleTool,
         "/h/t",
         now.adding(40 * 86400.0),
         {},
         {},
         "Last used 1 mo ago",
         false,
         false},
        {"owner running",
         Safety::safe,
         Tagger::ownerRunning,
         "/h/com.example.tool.plist",
         now,
         {},
         {"com.example.tool"},
         "Open \u2014 quit to clean",
         false,
         false},
        {"owner not running",
         Safety::safe,
         Tagger::ownerRunning,
         "/h/com.example.tool",
         now,
         {},
         {"com.other"},
         std::nullopt,
         false,
         true},
        {"keep owner running",
         Safety::keep,
         Tagger::ownerRunning,
         "/h/com.example.tool",
         now,
         {},
         {"com.example.tool"},
         "Open \u2014 quit to clean",
         true,
         false},
    };
    for (const auto& c : cases) {
        const FindingItem item = Tagging::item(makeHit(c.path, c.modified), makeRule(c.safety, c.tagger), "/h",
                                               context(c.aerials, c.running));
        EXPECT_EQ(item.tag, c.tag) << c.label;
        EXPECT_EQ(item.locked, c.locked) << c.label;
        EXPECT_EQ(item.defaultSelected, c.preselected) << c.label;
    }
}

// Only what a clean can take is offered: the item's bytes are that part, the rest is told apart,
// and an item of which nothing can go is shown locked, never ticked; so is one held with no blocks
// of its own to count (a file system mounted there, whose folder takes none).
TEST(TaggingItem, WhatLiesInFoldersTheUserMayNotChangeIsNotOffered) {
    // The part that cannot go is capped at the size found, so 9000 out of 4096 leaves 0 to clean
    // and 4096 kept, never a negative size. The last two rows have the same zero sizes and differ
    // in the hold cause alone: the mount is locked, the empty folder stays selectable.
    const struct {
        const char* label;
        std::int64_t found;
        platform::HoldCause hold;
        std::int64_t unremovable;
        std::int64_t bytes;
        std::int64_t kept;
        bool locked;
        bool preselected;
    } cases[] = {
        {"all within reach", 4096, platform::HoldCause::none, 0, 4096, 0, false, true},
        {"partly out of reach", 4096, platform::HoldCause::lockedFolder, 1024, 3072, 1024, false, true},
        {"wholly out of reach", 4096, platform::HoldCause::lockedFolder, 4096, 0, 4096, true, false},
        {"a stored figure larger than the item", 4096, platform::HoldCause::lockedFolder, 9000, 0, 4096, true, false},
        {"a mount without blocks", 0, platform::HoldCause::mount, 0, 0, 0, true, false},
        {"an empty folder", 0, platform::HoldCause::none, 0, 0, 0, false, true},
    };
    for (const auto& c : cases) {
        Hit hit = makeHit("/h/.cache/appx");
        hit.bytes = c.found;
        hit.hold.cause = c.hold;
        hit.unremovableBytes = c.unremovable;
        const FindingItem item = Tagging::item(hit, makeRule(Safety::safe, std::nullopt), "/h", context());
        EXPECT_EQ(item.bytes, c.bytes) << c.label;
        EXPECT_EQ(item.unremovableBytes, c.kept) << c.label;
        EXPECT_EQ(item.locked, c.locked) << c.label;
        EXPECT_EQ(item.defaultSelected, c.preselected) << c.label;
    }
}

// Both hits are 400 days old, so the toolchain set in the context is what separates them. Being in
// use replaces the age tag as well as locking the item; the other shows 400 / 30, rounded down to
// 13 months.
TEST(TaggingItem, AToolchainInUseIsLockedWhateverItsAge) {
    const Rule rule = makeRule(Safety::review, Tagger::staleTool);
    const TagContext inUse = context({}, {}, {"/h/.pyenv/versions/3.11.4"});
    const FindingItem active =
        Tagging::item(makeHit("/h/.pyenv/versions/3.11.4", now.adding(-400 * 86400.0)), rule, "/h", inUse);
    EXPECT_EQ(active.tag, "In use");
    EXPECT_TRUE(active.locked);
    EXPECT_FALSE(active.defaultSelected);
    const FindingItem old =
        Tagging::item(makeHit("/h/.pyenv/versions/3.8.10", now.adding(-400 * 86400.0)), rule, "/h", inUse);
    EXPECT_EQ(old.tag, "Last used 13 mo ago");
    EXPECT_FALSE(old.locked);
}

// With nothing but the date filled in, the taggers have no lookup to ask. They must notice that
// and fall back to no tag and to the plain id as the name.
TEST(TaggingItem, EmptyContextFunctionsAnswerNothing) {
    TagContext bare;
    bare.now = now;
    const FindingItem running =
        Tagging::item(makeHit("/h/com.example.tool"), makeRule(Safety::safe, Tagger::ownerRunning), "/h", bare);
    EXPECT_FALSE(running.tag.has_value());
    const FindingItem named = Tagging::item(makeHit("/h/com.example.tool"),
                                            makeRule(Safety::safe, std::nullopt, ChildNaming::appName), "/h", bare);
    EXPECT_EQ(named.name, "com.example.tool");
}

class IdleProject : public ::testing::Test {
protected:
    // Members are set up in this order, and the two below need the temporary folder to exist
    // first.
    test::TempDir dir;
    std::string project = dir.mkdir("code/app");
    std::string hitPath = dir.mkdir("code/app/node_modules");

    // The hit is dated 1000 days back, a figure no other source in these tests uses, so a tag
    // showing it proves that the hit's own date was taken. hitPath is read at each call, so a test
    // may point it elsewhere.
    FindingItem tag(Safety safety = Safety::safe) {
        return Tagging::item(makeHit(hitPath, now.adding(-1000 * 86400.0)), makeRule(safety, Tagger::idleProject),
                             dir.path(), context());
    }
};

TEST_F(IdleProject, ThresholdAndFutureDates) {
    const std::string package = dir.write("code/app/package.json", "{}");
    struct Case {
        double daysAgo;
        const char* tag;
        bool preselected;
    };
    // Days are rounded down and the threshold itself counts as idle: 59.9 gives 59 and active,
    // 60.0 gives idle. A date in the future counts as 0 days, and a single day is worded without
    // the plural.
    const Case cases[] = {
        {59.9, "Active \u00B7 59 days ago", false},
        {60.0, "Idle 60 days", true},
        {400.5, "Idle 400 days", true},
        {-3.0, "Active \u00B7 0 days ago", false},
        {1.5, "Active \u00B7 1 day ago", false},
    };
    for (const auto& c : cases) {
        setModified(package, now.adding(-c.daysAgo * 86400.0));
        // The folder is made far older than the package file, so the tag can match only if the
        // file's date is the one used.
        setModified(project, now.adding(-5000 * 86400.0));
        const FindingItem item = tag();
        EXPECT_EQ(item.tag, c.tag) << c.daysAgo;
        EXPECT_EQ(item.defaultSelected, c.preselected) << c.daysAgo;
        EXPECT_EQ(Tagging::isActiveTag(*item.tag), !c.preselected) << c.daysAgo;  // the screens set it apart
        EXPECT_FALSE(item.locked);
    }
    // Under a review rule the idle tag still appears, but the item is no longer ticked beforehand.
    setModified(package, now.adding(-100 * 86400.0));
    EXPECT_FALSE(tag(Safety::review).defaultSelected);
    EXPECT_EQ(tag(Safety::review).tag, "Idle 100 days");
}

TEST_F(IdleProject, ActivityFallsBackToProjectFolderThenHit) {
    // No entries: the project folder's own date.
    setModified(project, now.adding(-70 * 86400.0));
    // node_modules exists in the project but does not count as activity. newestActivity therefore
    // has no answer, and the fallback to the folder's date happens in the tagging itself.
    EXPECT_EQ(tag().tag, "Idle 70 days");
    EXPECT_FALSE(Tagging::newestActivity(project).has_value());

    // The newest of the three entries wins over the folder, whichever it is.
    const std::string package = dir.write("code/app/package.json", "{}");
    const std::string index = dir.write("code/app/.git/index", "x");
    const std::string src = dir.mkdir("code/app/src");
    // The dates are set after all three entries exist, since creating an entry in a folder renews
    // that folder's own date.
    setModified(package, now.adding(-300 * 86400.0));
    setModified(index, now.adding(-200 * 86400.0));
    setModified(src, now.adding(-90 * 86400.0));
    // One day old, so if the folder took part in the comparison the tag would say active instead
    // of idle for 90 days.
    setModified(project, now.adding(-1 * 86400.0));
    EXPECT_EQ(Tagging::newestActivity(project), now.adding(-90 * 86400.0));
    EXPECT_EQ(tag().tag, "Idle 90 days");

    // A project folder that cannot be read at all: the hit's own date (1000 days).
    hitPath = dir.path() + "/gone/app/node_modules";
    // Nothing was ever created under "gone", so neither the entries nor the project folder has a
    // date to offer.
    EXPECT_EQ(tag().tag, "Idle 1000 days");
}

TEST(TaggingLeftover, IsLeftoverID) {
    // Apple's own ids are ruled out by exact case: "com.apple.Safari" is refused while
    // "Com.apple.x" passes. A space, a missing leading "com" or "org" as in "example.tool", and an
    // empty name are refused as well.
    const std::pair<const char*, bool> cases[] = {
        {"com.example.tool", true},     {"org.example.tool.helper", true},
        {"com.apple.Safari", false},    {"group.com.example", false},
        {"com.example my.tool", false}, {"example.tool", false},
        {"Com.apple.x", true},          {"", false},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(Tagging::isLeftoverID(name), expected) << name;
}

TEST(TaggingLeftover, IsUninstalledAppLooksPastTrashedCopies) {
    const GoneApps noneGone("/home/ana");
    test::TempDir dir;
    // The user id 1000 given here is what makes ".Trash-1000" and ".Trash/1000" on other volumes
    // count as this user's Trash. ".Trash-x" does not fit either form.
    const platform::Trash trash(dir / "home/.local/share/Trash", 1000);
    const std::string trashed = dir.mkdir("home/.local/share/Trash/files/Tool.app");
    const std::string otherVolume = dir.mkdir("vol/.Trash-1000/files/Tool.app");
    const std::string topTrash = dir.mkdir("vol2/.Trash/1000/files/Tool.app");
    const std::string installed = dir.mkdir("Applications/Tool.app");
    const std::string notATrash = dir.mkdir("vol/.Trash-x/files/Tool.app");
    struct Case {
        const char* label;
        std::vector<std::string> copies;
        bool expected;
    };
    // An app counts as uninstalled when none of its copies lies outside a Trash, which holds for
    // no copies at all; one installed copy is enough to say no. Paths must be resolved before
    // comparing: the dot-dot case begins with the Trash folder as text, yet its four steps up lead
    // to "home/Applications".
    const Case cases[] = {
        {"no copies", {}, true},
        {"only copy in the Trash", {trashed}, true},
        {"copy in the Trash of another volume", {otherVolume}, true},
        {"copy in a top folder's Trash", {topTrash}, true},
        {"copy in the Trash, named with a double slash", {dir / "home/.local/share/Trash/files//Tool.app"}, true},
        {"installed copy", {installed}, false},
        {"one installed, one trashed", {trashed, installed}, false},
        {"dot-dot walking out of the Trash",
         {dir / "home/.local/share/Trash/files/../../../../Applications/Tool.app"},
         false},
        {"a folder merely named like a Trash", {notATrash}, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> asked;
        // Records each id it is asked for, so the test can check the question as well as the
        // answer.
        const auto lookup = [&](const std::string& id) {
            asked.push_back(id);
            return c.copies;
        };
        EXPECT_EQ(Tagging::isUninstalledApp("/h/Library/Application Support/com.example.tool", lookup, noneGone, trash),
                  c.expected)
            << c.label;
        EXPECT_EQ(Tagging::isUninstalledApp("/h/Library/Preferences/com.example.tool.plist", lookup, noneGone, trash),
                  c.expected)
            << c.label;
        // One question per call, and the same id from both: the ".plist" ending has to be removed
        // before the lookup, or the preference file would ask about an app that does not exist.
        EXPECT_EQ(asked, (std::vector<std::string>{"com.example.tool", "com.example.tool"})) << c.label;
    }

    bool asked = false;
    // This lookup reports no copies, which would count as uninstalled. A false result below must
    // therefore come from the name check.
    const auto lookup = [&](const std::string&) {
        asked = true;
        return std::vector<std::string>{};
    };
    EXPECT_FALSE(Tagging::isUninstalledApp("/h/Library/Caches/example", lookup, noneGone));
    EXPECT_FALSE(Tagging::isUninstalledApp("/h/Library/Caches/com.apple.Safari", lookup, noneGone));
    // Names that cannot be leftovers have to be turned away before the lookup is made, not after.
    EXPECT_FALSE(asked);
}

}  // namespace
}  // namespace quillmoor
