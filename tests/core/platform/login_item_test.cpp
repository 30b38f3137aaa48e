// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/login_item.h"

#include <gtest/gtest.h>

#include "test_support/temp_dir.h"

namespace quillmoor::platform {
namespace {

using test::TempDir;

// Drives LoginItem through its whole life: switching on and off, adopting an older file,
// overriding a system copy and failing to write. This helper places the user's and both system
// folders inside a TempDir, so the real autostart folder stays untouched. The state lives in those
// files, and enabled() has to follow each change to them, whether made by setEnabled or written by
// the test. The user's own file decides over a system copy.
LoginItem::Places places(const TempDir& dir, std::string executable = "/usr/bin/quillmoor") {
    return {dir / "config", {dir / "system", dir / "vendor"}, std::move(executable)};
}

TEST(LoginItem, RoundTripOfTheAutostartFile) {
    TempDir dir;
    const LoginItem item(places(dir));
    EXPECT_EQ(item.file(), dir / "config/autostart/org.quillmoor.Quillmoor.desktop");
    EXPECT_FALSE(item.enabled());

    ASSERT_TRUE(item.setEnabled(true));
    EXPECT_TRUE(item.enabled());
    const std::string text = test::slurp(item.file());
    EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos);
    // The newlines at both ends pin the whole line, so extra arguments would fail the check.
    EXPECT_NE(text.find("\nExec=\"/usr/bin/quillmoor\" --quillmoor-login-launch\n"), std::string::npos) << text;

    ASSERT_TRUE(item.setEnabled(false));
    // With no system copy to override, off means no file at all.
    EXPECT_FALSE(test::exists(item.file()));
    EXPECT_FALSE(item.enabled());
    EXPECT_TRUE(item.setEnabled(false));  // already off
}

TEST(LoginItem, TheExecLineKeepsAnOddPathOneArgument) {
    // Two layers of escaping apply, besides the doubling in this C++ literal. Quoting puts a
    // backslash before a quote, dollar, backtick or backslash, and then the file format doubles
    // every backslash. So a quote is written as two backslashes and a quote, and one backslash
    // becomes four. A percent sign is doubled instead, as a single one would start a field code.
    EXPECT_NE(LoginItem::desktopEntry("/opt/My \"App\"/50%$x\\y`z")
                  .find("\nExec=\"/opt/My \\\\\"App\\\\\"/50%%\\\\$x\\\\\\\\y\\\\`z\" --quillmoor-login-launch\n"),
              std::string::npos)
        << LoginItem::desktopEntry("/opt/My \"App\"/50%$x\\y`z");
    // Paths an Exec line can't carry are refused, and nothing is written for them.
    for (const char* bad : {"quillmoor", "", "/opt/a\nExec=/bin/sh", "/opt/\xff"}) {
        // The refused paths are a relative one, an empty one, one whose newline would add a second
        // Exec line, and one that is not valid UTF-8. An empty result stands for the refusal.
        EXPECT_EQ(LoginItem::desktopEntry(bad), "") << bad;
        TempDir dir;
        const LoginItem item(places(dir, bad));
        std::string error;
        EXPECT_FALSE(item.setEnabled(true, &error));
        EXPECT_EQ(error, "Quillmoor's location can't be written to an autostart file.");
        EXPECT_FALSE(test::exists(item.file()));
    }
}

TEST(LoginItem, AFileTheUserSwitchedOffReadsAsOff) {
    struct Case {
        const char* text;
        bool enabled;
    };
    // An entry counts as on unless a key in its own group says otherwise, so a missing key or a
    // commented one leaves it on. Blanks around "=" and a trailing "\r" don't hide the value.
    const Case cases[] = {
        {"[Desktop Entry]\nExec=quillmoor\n", true},
        {"[Desktop Entry]\nHidden=true\n", false},
        {"[Desktop Entry]\nHidden = true\r\n", false},
        {"[Desktop Entry]\nHidden=false\n", true},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n", true},
        {"[Desktop Entry]\n# Hidden=true\n", true},
        {"[Desktop Action x]\nHidden=true\n", true},  // another group says nothing about the entry
    };
    for (const auto& c : cases) {
        // Each text is checked twice, first as a string and then as the user's file on disk.
        EXPECT_EQ(LoginItem::entryEnabled(c.text), c.enabled) << c.text;
        TempDir dir;
        const LoginItem item(places(dir));
        dir.write("config/autostart/org.quillmoor.Quillmoor.desktop", c.text);
        EXPECT_EQ(item.enabled(), c.enabled) << c.text;
    }
}

// A file under the name earlier versions used moves to the current one: an enabled one is written
// afresh (current icon), a switched-off one keeps saying so, and one beside a current file goes.
TEST(LoginItem, AFileUnderTheFormerNameIsAdopted) {
    // In the last row the former file is on and the current one is off: the current file wins, and
    // the result stays off.
    const struct {
        const char* former;
        const char* current;  // nullptr: none
        bool enabled;
    } cases[] = {
        {"[Desktop Entry]\nExec=\"/old/quillmoor\" --quillmoor-login-launch\nIcon=quillmoor\n", nullptr, true},
        {"[Desktop Entry]\nType=Application\nName=Quillmoor\nHidden=true\n", nullptr, false},
        {"[Desktop Entry]\nExec=/old/quillmoor\n", "[Desktop Entry]\nHidden=true\n", false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("config/autostart/quillmoor.desktop", c.former);
        if (c.current) dir.write("config/autostart/org.quillmoor.Quillmoor.desktop", c.current);
        const LoginItem item(places(dir));
        EXPECT_TRUE(item.adoptFormerFile()) << c.former;
        EXPECT_FALSE(test::exists(dir / "config/autostart/quillmoor.desktop")) << c.former;
        EXPECT_EQ(item.enabled(), c.enabled) << c.former;
        const std::string text = test::slurp(item.file());
        if (c.enabled) {
            EXPECT_NE(text.find("\nIcon=org.quillmoor.Quillmoor\n"), std::string::npos) << text;
            // The old path is replaced by that of the running program, not copied along.
            EXPECT_NE(text.find("\nExec=\"/usr/bin/quillmoor\" --quillmoor-login-launch\n"), std::string::npos) << text;
        }
        EXPECT_TRUE(item.adoptFormerFile());  // nothing left to adopt
    }
}

TEST(LoginItem, ASystemCopyIsOverriddenNotLeftRunning) {
    TempDir dir;
    dir.write("vendor/autostart/org.quillmoor.Quillmoor.desktop", "[Desktop Entry]\nExec=/usr/bin/quillmoor\n");
    const LoginItem item(places(dir));
    EXPECT_TRUE(item.enabled());

    ASSERT_TRUE(item.setEnabled(false));
    EXPECT_FALSE(item.enabled());
    // Deleting the user's file would let the vendor copy start the program again, so off has to be
    // written down as a hidden entry.
    EXPECT_NE(test::slurp(item.file()).find("\nHidden=true\n"), std::string::npos);
    ASSERT_TRUE(item.setEnabled(true));
    EXPECT_TRUE(item.enabled());
}

TEST(LoginItem, AFailedWriteSaysSoAndKeepsTheOldFile) {
    TempDir dir;
    // A plain file in the folder's place makes the write fail even for root, which removed
    // permissions would not.
    dir.write("config/autostart", "a file where the folder should be");
    const LoginItem item(places(dir));
    std::string error;
    EXPECT_FALSE(item.setEnabled(true, &error));
    EXPECT_EQ(error, "Couldn't create the autostart folder.");
    EXPECT_EQ(test::slurp(dir / "config/autostart"), "a file where the folder should be");
}

TEST(LoginItem, TheFlagMarksALoginLaunch) {
    const char* login[] = {"quillmoor", "--quillmoor-login-launch"};
    const char* plain[] = {"quillmoor", "--other"};
    const char* self[] = {"--quillmoor-login-launch"};  // the program's own name never counts
    EXPECT_TRUE(isLoginLaunch(2, login));
    EXPECT_FALSE(isLoginLaunch(2, plain));
    EXPECT_FALSE(isLoginLaunch(1, self));
    // With a count of zero the argument array must not be read, as it is null here.
    EXPECT_FALSE(isLoginLaunch(0, nullptr));
}

}  // namespace
}  // namespace quillmoor::platform
