// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/findings/pick.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/clean/cleaner.h"
#include "core/clean/safety_gate.h"
#include "gate_fixture.h"
#include "test_support/ci.h"
#include "test_support/hostile_plists.h"

namespace quillmoor {
namespace {

namespace fs = std::filesystem;
using test::GateFixture;

TEST(PickTest, RefusalFromThePathTextAlone) {
    GateFixture f;
    const SafetyGate gate = f.gate();
    const auto& h = f.home;
    const struct {
        std::string path;
        std::optional<GateError> expected;
    } cases[] = {
        {"/System/x", GateError::denied("/system")},
        {"/SYSTEM/x", GateError::denied("/system")},
        {"/usr/bin/ls", GateError::denied("/usr")},
        {"/private/etc/hosts", GateError::denied("/private")},
        {h, GateError::denied("realHome")},
        {h + "///", GateError::outsideHome()},
        {f.dir / "elsewhere", GateError::outsideHome()},
        {h + "/Documents", GateError::denied("documents")},
        {h + "/Documents/report.pdf", std::nullopt},
        {h + "/Downloads", GateError::denied("downloads")},
        {h + "/.ssh/config", GateError::denied(".ssh")},
        {h + "/Library", GateError::denied("library")},
        {h + "/Library/Caches/x", std::nullopt},
        {h + "/Library/Mail/x", GateError::denied("library/mail")},
        {h + "/Library/Application Support/Quillmoor/ledger.json", GateError::denied("quillmoor")},
        {h + "/Library/Application Support", GateError::denied("quillmoor")},
        {h + "/.local/share/Quillmoor/ledger.json", GateError::denied("quillmoor")},
        {h + "/.local/share", GateError::denied(".local/share/keyrings")},
        {h + "/.local/share/Ossel", GateError::denied("quillmoor")},
        {h + "/.local/share/Trash/files/x", GateError::denied(".trash")},
        {h + "/.local/share/keyrings", GateError::denied(".local/share/keyrings")},
        {h + "/Applications", GateError::denied("appRoot")},
        {h + "/Pictures/Old.photoslibrary", GateError::denied(".photoslibrary")},
        {h + "/Videos", GateError::denied("videos")},
        {h + "/Videos/clip.mkv", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(gate.pickRefusal(c.path), c.expected) << c.path;
}

TEST(PickTest, RefusalJudgesAPathWrittenThroughALinkedHome) {
    GateFixture f;
    const std::string link = f.dir / "linked-home";
    fs::create_directory_symlink(f.home, link);
    const SafetyGate gate(link, f.home, f.environment());
    EXPECT_EQ(gate.pickRefusal(link + "/Documents"), GateError::denied("documents"));
    EXPECT_EQ(gate.pickRefusal(link + "/Documents/x"), std::nullopt);
    EXPECT_EQ(gate.pickRefusal(link), GateError::denied("realHome"));
}

TEST(PickTest, ItemFromAPath) {
    GateFixture f;
    f.dir.mkdir("home/Applications/Foo.APP");
    const auto app = pickItem(f.home + "/Applications/Foo.APP");
    ASSERT_TRUE(app);
    EXPECT_EQ(app->name, "Foo");
    EXPECT_EQ(app->bytes, 0);
    EXPECT_TRUE(app->isDirectory);
    EXPECT_FALSE(pickItem(f.home + "/missing"));
    const auto file = pickItem(f.dir.write("home/a.bin", std::string(10000, 'x')));
    ASSERT_TRUE(file);
    EXPECT_GE(file->bytes, 8192);
    EXPECT_EQ(file->bytes % 512, 0);
    EXPECT_EQ(pickItem(file->path, 7)->bytes, 7);
    EXPECT_FALSE(file->defaultSelected || file->locked || file->tag);
    // A tick on a path within reach gets the item itself; on one gone, nothing.
    const auto ticked = pickTicked(file->path, 7);
    ASSERT_TRUE(ticked);
    EXPECT_EQ(ticked->inode, file->inode);
    EXPECT_EQ(ticked->bytes, 7);
    EXPECT_FALSE(pickTicked(f.home + "/missing", 7));
}

TEST(PickTest, PickPathChecksFilesFoldersAndApps) {
    GateFixture f;
    const auto apps = f.home + "/Applications";
    f.writeApp(apps, "Editor.app", "org.example.editor");
    f.writeApp(apps, "Safari.app", "com.apple.Safari");
    f.writeApp(apps, "Install macOS Sonoma.app", "com.apple.InstallAssistant.Sonoma");
    f.writeApp(apps, "Other Installer.app", "com.apple.InstallAssistant.Other");
    f.writeApp(apps, "Broken.app", "");
    f.writeApp(apps, "Running.app", "org.example.running");
    f.writeApp(apps, "OnDisc.app", "org.example.disc");
    f.writeApp(f.home + "/Downloads", "Loose.app", "org.example.loose");
    f.running.insert("org.example.running");
    f.readOnly.insert(apps + "/OnDisc.app");
    f.dir.write("home/Stuff/Photos/Lib.photoslibrary/db", "x");
    f.dir.write("home/Music/album/song.mp3", "x");
    fs::create_symlink(f.home + "/Music", f.home + "/music-link");
    f.dir.write("home/Applications/Linked.app/Contents/real.plist",
                "<plist><dict><key>CFBundleIdentifier</key><string>x</string></dict></plist>");
    fs::create_symlink("real.plist", apps + "/Linked.app/Contents/Info.plist");

    const struct {
        std::string relative;
        PickKind kind;
        std::optional<GateError> expected;
    } cases[] = {
        {"Applications/Editor.app", PickKind::appBundle, std::nullopt},
        {"Applications/Editor.app", PickKind::userFile, std::nullopt},
        {"Applications/Safari.app", PickKind::appBundle, GateError::denied("com.apple.")},
        {"Applications/Install macOS Sonoma.app", PickKind::appBundle, std::nullopt},
        {"Applications/Other Installer.app", PickKind::appBundle, GateError::denied("com.apple.")},
        {"Applications/Broken.app", PickKind::appBundle, GateError::notActionable()},
        {"Applications/Linked.app", PickKind::appBundle, GateError::notActionable()},
        {"Applications/Running.app", PickKind::appBundle, GateError::ownerRunning("org.example.running")},
        {"Applications/OnDisc.app", PickKind::appBundle, GateError::denied("readOnly")},
        {"Downloads/Loose.app", PickKind::appBundle, GateError::notActionable()},
        {"Downloads/Loose.app", PickKind::userFile, std::nullopt},
        {"Stuff", PickKind::userFile, GateError::denied(".photoslibrary")},
        {"Music/album", PickKind::userFile, std::nullopt},
        {"music-link", PickKind::userFile, GateError::denied("symlink")},
    };
    const SafetyGate gate = f.gate();
    for (const auto& c : cases) {
        const auto item = f.item(c.relative);
        EXPECT_EQ(gate.checkPick(item, c.kind), c.expected) << c.relative;
    }

    // A pick that changed after its item was made.
    auto item = f.item("Music/album/song.mp3");
    test::setModified(item.path, item.modified.unix() + 5);
    EXPECT_EQ(gate.checkPick(item, PickKind::userFile), GateError::changedSinceScan());
    item = f.item("Music/album/song.mp3");
    EXPECT_EQ(gate.pickPath(item, PickKind::userFile).value(), item.path);
}

// Root reads every folder, so the unreadable case runs the check in a child as an ordinary user.
TEST(PickTest, FolderThatCannotBeFullyListedIsRefused) {
    GateFixture f;
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody || ::getuid() != 0) QUILLMOOR_SKIP_OUTSIDE_CI("needs root and the user nobody");
    f.dir.write("home/Old/readable/a", "x");
    f.dir.write("home/Old/secret/b", "x");
    ::chmod(f.home.c_str(), 0755);
    ::chmod((f.home + "/Old").c_str(), 0755);
    ::chmod((f.home + "/Old/readable").c_str(), 0755);
    ::chmod((f.home + "/Old/secret").c_str(), 0700);
    const SafetyGate gate = f.gate();
    const auto item = f.item("Old");
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(2);
        ::_exit(gate.checkPick(item, PickKind::userFile) == GateError::unreadable("secret") ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A picked folder is checked through to its last folder: what it cannot read it cannot clear, so
// it refuses the pick and names the folder it could not read, in the sentence the user sees.
TEST(PickTest, FoldersThatCannotBeReadThroughAreRefusedForWhatBlocksThem) {
    // Root reads every folder: as root the case runs in a copy of this program as an ordinary user.
    if (const auto status = test::rerunAsNobody()) {
        EXPECT_EQ(*status, 0);
        return;
    }
    if (::geteuid() == 0) QUILLMOOR_SKIP_OUTSIDE_CI("root reads every folder, and there is no user nobody");
    const struct {
        const char* name;
        std::vector<std::pair<std::string, mode_t>> modes;  // below the picked folder "Old"
        std::optional<GateError> expected;
        const char* sentence;
    } cases[] = {
        {"a folder inside that can't be opened",
         {{"private", 0}},
         GateError::unreadable("private"),
         "\u201cprivate\u201d inside can't be read"},
        {"one deeper down",
         {{"a/b/private", 0}},
         GateError::unreadable("private"),
         "\u201cprivate\u201d inside can't be read"},
        {"one that opens but can't be listed",
         {{"a/private", 0300}},
         GateError::unreadable("private"),
         "\u201cprivate\u201d inside can't be read"},
        {"the picked folder itself", {{"", 0300}}, GateError::unreadable(""), "\u201cOld\u201d can't be read"},
        {"a folder inside that lists but whose entries can't be looked at",
         {{"a/private", 0400}},
         GateError::unreadable("private"),
         "\u201cprivate\u201d inside can't be read"},
        {"the picked folder's entries can't be looked at",
         {{"", 0400}},
         GateError::unreadable(""),
         "\u201cOld\u201d can't be read"},
        {"an unreadable file", {{"a/secret.txt", 0}}, std::nullopt, nullptr},
        {"a folder that can be listed but not changed", {{"a/kept", 0500}}, std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        GateFixture f;
        f.dir.write("home/Old/a/b/private/x", "x");
        f.dir.write("home/Old/a/private/x", "x");
        f.dir.write("home/Old/a/kept/x", "x");
        f.dir.write("home/Old/a/secret.txt", "x");
        f.dir.write("home/Old/private/x", "x");
        const SafetyGate gate = f.gate();
        const auto item = f.item("Old");
        for (const auto& [relative, mode] : c.modes)
            ::chmod((f.home + "/Old" + (relative.empty() ? "" : "/" + relative)).c_str(), mode);
        const auto refusal = gate.checkPick(item, PickKind::userFile);
        EXPECT_EQ(refusal, c.expected) << c.name;
        if (refusal && c.sentence) {
            EXPECT_EQ(Cleaner::reason(*refusal, item.name), c.sentence) << c.name;
        }
        for (const auto& [relative, mode] : c.modes)
            ::chmod((f.home + "/Old" + (relative.empty() ? "" : "/" + relative)).c_str(), 0700);
    }
}

// An item whose folder was locked after the scan did not change: it is refused for what keeps it
// out of reach, as a pick (ticked before or after the lock) and as a finding. Only an item gone
// since the scan is "changed", and only it is gone.
TEST(PickTest, AnItemOutOfReachIsRefusedForWhatKeepsItOut) {
    // Root goes through every folder: as root the case runs in a copy of this program as nobody.
    if (const auto status = test::rerunAsNobody()) {
        EXPECT_EQ(*status, 0);
        return;
    }
    if (::geteuid() == 0) QUILLMOOR_SKIP_OUTSIDE_CI("root reads every folder, and there is no user nobody");
    const struct {
        const char* name;
        const char* picked;  // below the home folder
        mode_t parentMode;   // of "Parent", after the item was made
        bool removed;        // the item is deleted instead
        GateError expected;
        const char* sentence;
    } cases[] = {
        {"a folder whose folder can't be opened", "Parent/Old", 0, false,
         GateError::denied(GateError::parentUnreadable), "The folder holding it can't be opened"},
        {"a file whose folder can't be opened", "Parent/notes.txt", 0, false,
         GateError::denied(GateError::parentUnreadable), "The folder holding it can't be opened"},
        {"a folder further up can't be gone through", "Parent/Mid/Old", 0, false,
         GateError::denied(GateError::parentUnreadable), "The folder holding it can't be opened"},
        {"its folder lists but can't be gone through", "Parent/Old", 0400, false,
         GateError::denied(GateError::unreachable), "\u201cOld\u201d can't be reached"},
        {"gone since the scan", "Parent/Old", 0700, true, GateError::changedSinceScan(),
         "Changed since the scan \u2014 skipped"},
    };
    for (const auto& c : cases) {
        GateFixture f;
        f.dir.write("home/Parent/Old/x", "x");
        f.dir.write("home/Parent/Mid/Old/x", "x");
        f.dir.write("home/Parent/notes.txt", "x");
        const SafetyGate gate = f.gate();
        const auto item = f.item(c.picked);
        ASSERT_NE(item.inode, 0u) << c.name;
        if (c.removed) fs::remove_all(item.path);
        ::chmod((f.home + "/Parent").c_str(), c.parentMode);
        const auto refusal = gate.checkPick(item, PickKind::userFile);
        EXPECT_EQ(refusal, c.expected) << c.name;
        if (refusal) {
            EXPECT_EQ(Cleaner::reason(*refusal, item.name), c.sentence) << c.name;
        }
        EXPECT_EQ(gate.check(item, test::makeRule({"**"})), c.expected) << c.name << ", as a finding";
        // Ticked only now, it gives no item, yet only the removed one is gone; the rest is checked
        // by the gate as what the tick knows of it, and refused for the same cause.
        EXPECT_FALSE(pickItem(item.path)) << c.name;
        EXPECT_EQ(pickGone(item.path), c.removed) << c.name;
        const auto ticked = pickTicked(item.path, 4096);
        EXPECT_EQ(!ticked, c.removed) << c.name;
        if (ticked) {
            EXPECT_EQ(ticked->name, item.name) << c.name;
            EXPECT_EQ(ticked->bytes, 4096) << c.name;
            EXPECT_EQ(gate.checkPick(*ticked, PickKind::userFile), c.expected) << c.name << ", ticked now";
        }
        ::chmod((f.home + "/Parent").c_str(), 0700);
    }
}

// Each cause of a refusal has its own sentence: "Part of it can't be read" only when part of it
// could not be read, never for an item the check could not reach at all.
TEST(PickTest, EachRefusalSaysItsCause) {
    const struct {
        GateError error;
        const char* sentence;
    } cases[] = {
        {GateError::unreadable("private"), "\u201cprivate\u201d inside can't be read"},
        {GateError::unreadable(""), "\u201cOld\u201d can't be read"},
        {GateError::unreadable(std::nullopt), "Part of it can't be read"},
        {GateError::denied(GateError::parentUnreadable), "The folder holding it can't be opened"},
        {GateError::denied(GateError::unreachable), "\u201cOld\u201d can't be reached"},
        {GateError::denied(GateError::tooDeep), "Its folders are nested more than 100000 levels deep"},
        {GateError::denied("library"), "Protected location"},
        {GateError::changedSinceScan(), "Changed since the scan \u2014 skipped"},
    };
    for (const auto& c : cases) EXPECT_EQ(Cleaner::reason(c.error, "Old"), c.sentence) << c.sentence;
}

// A user's bundle is untrusted: its Info.plist is read by the bounded reader, so a hostile one gives
// no identifier (the app is not something we uninstall) and never hangs or crashes the check.
TEST(PickTest, HostileInfoPlistsInAPickedBundleAreRefused) {
    GateFixture f;
    const SafetyGate gate = f.gate();
    for (const auto& [name, bytes] : test::hostileBundleInfos()) {
        const std::string app = f.writeApp(f.home + "/Applications", "Hostile.app", "");
        f.dir.write("home/Applications/Hostile.app/Contents/Info.plist", bytes);
        EXPECT_EQ(bundleIdentifier(app), std::nullopt) << name;
        EXPECT_EQ(gate.checkPick(*pickItem(app), PickKind::appBundle), GateError::notActionable()) << name;
        fs::remove_all(app);
    }
    const std::string plain = f.writeApp(f.home + "/Applications", "Plain.app", "org.example.plain");
    EXPECT_EQ(bundleIdentifier(plain), "org.example.plain");
    EXPECT_EQ(gate.checkPick(*pickItem(plain), PickKind::appBundle), std::nullopt);
}

}  // namespace
}  // namespace quillmoor
