// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/app_registry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "test_support/fake_app_registry.h"
#include "test_support/temp_dir.h"

namespace quillmoor::platform {
namespace {

// Runs LinuxAppRegistry against a made-up machine: two folders of bundles, a Flatpak app folder, a
// proc folder and a runtime folder, all inside one TempDir. The fixture's helpers write just
// enough files for an app or a process to be seen, and the tests then ask by app id for copies,
// display name and running state. The registry is built before any app exists, so right answers
// depend on it noticing changes on disk. The last test covers FakeAppRegistry, which answers from
// a list in memory.
std::string infoPlist(const std::string& id) {
    return R"(<?xml version="1.0"?><plist version="1.0"><dict><key>CFBundleIdentifier</key><string>)" + id +
           "</string></dict></plist>";
}

// Members are initialised in the order they are declared: dir first, then the folders made in it,
// then registry, which takes their paths. Moving registry up would hand it strings that are not
// built yet.
class LinuxAppRegistryTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::string system = dir.mkdir("Applications");
    std::string user = dir.mkdir("home/Applications");
    std::string flatpak = dir.mkdir("flatpak/app");
    std::string proc = dir.mkdir("proc");
    std::string runtime = dir.mkdir("run");
    // The order of the bundle folders matters: copies() lists system before user, and the first
    // copy gives the display name.
    LinuxAppRegistry registry{{{system, user}, {flatpak}, proc, runtime}};

    std::string bundle(const std::string& root, const std::string& name, const std::string& id) {
        // TempDir::write is given a path relative to the temp folder, so the prefix and its slash
        // are cut off: with dir at /tmp/x, "/tmp/x/Applications" becomes "Applications". The root
        // must therefore lie inside dir.
        dir.write(root.substr(dir.path().size() + 1) + "/" + name + "/Contents/Info.plist", infoPlist(id));
        return root + "/" + name;
    }
    // The desktop file is reached as current/active/export/share/applications. The "current" link
    // is relative, so it resolves from the app's own folder.
    std::string flatpakApp(const std::string& id, const std::string& desktop) {
        const std::string base = "flatpak/app/" + id;
        dir.write(base + "/x86_64/stable/active/export/share/applications/" + id + ".desktop", desktop);
        ::symlink("x86_64/stable", (dir / (base + "/current")).c_str());
        return dir / base;
    }
    // The executable need not exist, since a dangling link still carries its path. ASSERT_EQ needs
    // a void function and leaves only this helper, not the calling test.
    void process(const std::string& pid, const std::string& exe) {
        dir.mkdir("proc/" + pid);
        ASSERT_EQ(::symlink(exe.c_str(), (dir / ("proc/" + pid + "/exe")).c_str()), 0);
    }
};

TEST_F(LinuxAppRegistryTest, FindsBundlesAndFlatpakAppsByID) {
    const std::string tool = bundle(system, "Tool.app", "com.example.Tool");
    // This id differs from the first copy's only in case, and the question below is in capitals;
    // all three must mean one app.
    const std::string toolCopy = bundle(user, "Tool Beta.app", "com.example.tool");
    // The bundle has an empty id, and asking for "" below must still find nothing.
    bundle(system, "NoInfo.app", "");
    dir.write("Applications/Broken.app/Contents/Info.plist", "<plist><dict>");
    // The plist is valid, but the folder name lacks ".app", so it does not count as a bundle.
    dir.write("Applications/NotABundle/Contents/Info.plist", infoPlist("com.example.other"));
    const std::string viewer =
        flatpakApp("org.example.Viewer", "[Desktop Entry]\nName[de]=Betrachter\nName = Image Viewer\n");
    // The name stands in a foreign group, so the app id itself serves as the display name.
    const std::string bare = flatpakApp("org.example.Bare", "[Other]\nName=Wrong\n");
    dir.mkdir("flatpak/app/org.example.Removed");  // no "current": not installed

    EXPECT_EQ(registry.copies("COM.EXAMPLE.TOOL"), (std::vector<std::string>{tool, toolCopy}));
    EXPECT_EQ(registry.displayName("com.example.tool"), "Tool.app");
    EXPECT_EQ(registry.copies("org.example.Viewer"), (std::vector<std::string>{viewer}));
    EXPECT_EQ(registry.displayName("org.example.viewer"), "Image Viewer");
    EXPECT_EQ(registry.displayName("org.example.Bare"), "org.example.Bare");
    EXPECT_EQ(registry.copies("org.example.Bare"), (std::vector<std::string>{bare}));
    // "com.example" is only the beginning of known ids; an id has to match as a whole.
    for (const char* missing : {"org.example.Removed", "com.example.other", "", "com.example"}) {
        EXPECT_TRUE(registry.copies(missing).empty()) << missing;
        EXPECT_EQ(registry.displayName(missing), std::nullopt) << missing;
    }

    // An app installed later is seen on the next question.
    const std::string late = bundle(user, "Late.app", "com.example.late");
    EXPECT_EQ(registry.copies("com.example.late"), (std::vector<std::string>{late}));
}

TEST_F(LinuxAppRegistryTest, RunningBundlesAreFoundThroughProcessExecutables) {
    const std::string tool = bundle(system, "Tool.app", "com.example.tool");
    bundle(system, "Idle.app", "com.example.idle");
    process("1", "/usr/bin/bash");
    process("42", tool + "/Contents/MacOS/tool");
    process("43", system + "/Idle.appendix/bin");  // shares the bundle's prefix, lies outside it
    // An entry that is no process number and has no exe link must not disturb the search.
    dir.mkdir("proc/self");
    EXPECT_TRUE(registry.isRunning("com.example.tool"));
    EXPECT_FALSE(registry.isRunning("com.example.idle"));
    EXPECT_FALSE(registry.isRunning("com.example.missing"));
}

TEST_F(LinuxAppRegistryTest, RunningBundleIsFoundWhenItsAppRootIsReachedThroughALink) {
    // A home folder behind a link: process executables name the bundle by its real path.
    dir.mkdir("real/Applications");
    ASSERT_EQ(::symlink((dir / "real").c_str(), (dir / "linked").c_str()), 0);
    LinuxAppRegistry linked{{{dir / "linked/Applications"}, {}, proc, runtime}};
    bundle(dir / "real/Applications", "Tool.app", "com.example.tool");
    // The temp folder may itself lie behind a link, so the path is resolved fully, as /proc shows
    // it.
    char* real = ::realpath((dir / "real/Applications/Tool.app").c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    process("7", std::string(real) + "/Contents/MacOS/tool");
    std::free(real);
    // copies() keeps the path as configured, through the link, while isRunning() has to match the
    // resolved one.
    EXPECT_EQ(linked.copies("com.example.tool"), (std::vector<std::string>{dir / "linked/Applications/Tool.app"}));
    EXPECT_TRUE(linked.isRunning("com.example.tool"));
}

TEST_F(LinuxAppRegistryTest, FlatpakAppRunsWhileItsInstanceIsLocked) {
    flatpakApp("org.example.Viewer", "[Desktop Entry]\nName=Viewer\n");
    dir.write("run/.flatpak/123/info", "[Application]\nname=org.example.Viewer\n");
    const std::string ref = dir.write("run/.flatpak/123/.ref");
    EXPECT_FALSE(registry.isRunning("org.example.Viewer"));  // a stale instance folder

    const int fd = ::open(ref.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Start and length stay zero, which makes the lock cover the whole file. A lock taken with
    // fcntl is dropped when the process closes the file, so fd stays open until the running checks
    // are done.
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_SETLK, &lock), 0);
    EXPECT_TRUE(registry.isRunning("org.example.viewer"));
    EXPECT_FALSE(registry.isRunning("org.example.Other"));
    ::close(fd);
    EXPECT_FALSE(registry.isRunning("org.example.Viewer"));
}

TEST_F(LinuxAppRegistryTest, AnswersStaySoundWhileAnotherThreadRebuildsTheList) {
    for (int i = 0; i < 40; ++i)
        bundle(system, "App" + std::to_string(i) + ".app", "com.example.app" + std::to_string(i));
    std::atomic<bool> done{false};
    // Each change of the app root's time makes the next question rebuild the list and drop the old one.
    std::thread changer([&] {
        // The second goes up each round, so no round sets a time the folder had before.
        for (long second = 1; !done; ++second) {
            const timespec times[2] = {{second, 0}, {second, 0}};
            ::utimensat(AT_FDCWD, system.c_str(), times, 0);
            registry.copies("com.example.app0");
        }
    });
    for (int i = 0; i < 3000; ++i) {
        // EXPECT and not ASSERT: leaving the test here would destroy a thread that was not joined,
        // which ends the whole program.
        EXPECT_EQ(registry.displayName("com.example.app39"), "App39.app");
        EXPECT_EQ(registry.copies("com.example.app39").size(), 1u);
        EXPECT_FALSE(registry.isRunning("com.example.app39"));
    }
    // Must come before join(), or the thread would never leave its loop.
    done = true;
    changer.join();
}

TEST(FakeAppRegistry, AnswersFromItsList) {
    FakeAppRegistry fake({{"com.example.a", "/Applications/A.app", "A.app", false}});
    fake.add({"com.example.a", "/Users/u/Applications/A.app", "A copy.app", false});
    EXPECT_EQ(fake.copies("COM.example.a"),
              (std::vector<std::string>{"/Applications/A.app", "/Users/u/Applications/A.app"}));
    // Two entries share the id, and the first one added gives the name.
    EXPECT_EQ(fake.displayName("com.example.a"), "A.app");
    EXPECT_FALSE(fake.isRunning("com.example.a"));
    fake.setRunning("com.example.a", true);
    EXPECT_TRUE(fake.isRunning("com.example.a"));
    EXPECT_TRUE(fake.copies("com.example.b").empty());
}

}  // namespace
}  // namespace quillmoor::platform
