// SPDX-License-Identifier: GPL-3.0-or-later
// What the desktop's environment tells the app inventory: the running desktop (OnlyShowIn and
// NotShowIn), and where dpkg's database and the Flatpak installations are.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/desktop_apps.h"
#include "platform/desktop_entry.h"
#include "platform/flatpak.h"
#include "test_support/scoped_variable.h"

namespace quillmoor::platform {
namespace {

using test::ScopedVariable;

// These tests cover the desktop filter and the places where installed apps are looked up. The
// filter is handed its list of desktops directly, while the other tests set variables through
// ScopedVariable and then ask the readers again. One process sees several values in turn, so the
// readers have to look at the environment on each call; a remembered answer would fail the second
// case.
TEST(DesktopEnvironment, OnlyShowInAndNotShowInAsTheLauncherReadsThem) {
    struct Case {
        const char* keys;
        std::vector<std::string> desktops;
        bool shown;
    };
    // A match with one name of the session's list is enough: "KDE;GNOME" against ubuntu and GNOME
    // matches through GNOME, with or without the closing semicolon. When both keys name the
    // desktop, NotShowIn wins.
    const std::vector<Case> cases{
        {"", {}, true},
        {"", {"GNOME"}, true},
        {"OnlyShowIn=GNOME;\n", {"GNOME"}, true},
        {"OnlyShowIn=KDE;GNOME\n", {"ubuntu", "GNOME"}, true},
        {"OnlyShowIn=KDE;\n", {"GNOME"}, false},
        {"OnlyShowIn=GNOME;\n", {}, false},         // no known desktop shows an entry meant for one
        {"OnlyShowIn=gnome;\n", {"GNOME"}, false},  // names are compared exactly
        {"NotShowIn=GNOME;\n", {"GNOME"}, false},
        {"NotShowIn=KDE;\n", {"GNOME"}, true},
        {"NotShowIn=KDE;GNOME;\n", {"ubuntu", "GNOME"}, false},
        {"NotShowIn=GNOME;\n", {}, true},
        {"OnlyShowIn=GNOME;\nNotShowIn=GNOME;\n", {"GNOME"}, false},
        {"OnlyShowIn=;;\n", {"GNOME"}, true},  // an empty list limits nothing
    };
    for (const auto& c : cases) {
        // The keys follow the Name line directly, so they land in the [Desktop Entry] group.
        const auto entry =
            parseDesktopEntry(std::string("[Desktop Entry]\nType=Application\nName=Paint\n") + c.keys, {});
        ASSERT_TRUE(entry) << c.keys;
        EXPECT_EQ(shownOnDesktops(*entry, c.desktops), c.shown) << c.keys << " on " << c.desktops.size();
    }
}

TEST(DesktopEnvironment, CurrentDesktopsFromTheSession) {
    struct Case {
        std::optional<std::string> value;
        std::vector<std::string> desktops;
    };
    // Empty parts are dropped and order is kept: ":KDE::" splits into four parts, of which only
    // KDE remains. Unset and empty both give an empty list.
    const std::vector<Case> cases{
        {std::nullopt, {}}, {"", {}}, {"GNOME", {"GNOME"}}, {"ubuntu:GNOME", {"ubuntu", "GNOME"}}, {":KDE::", {"KDE"}},
    };
    for (const auto& c : cases) {
        const ScopedVariable desktop("XDG_CURRENT_DESKTOP", c.value);
        EXPECT_EQ(currentDesktops(), c.desktops) << c.value.value_or("(unset)");
        EXPECT_EQ(DesktopPlaces::system().desktops, c.desktops);
    }
}

// dpkg and flatpak read these variables themselves; the inventory finds their data where they do.
TEST(DesktopEnvironment, DatabasesWhereTheirToolsLookForThem) {
    {
        const ScopedVariable admin("DPKG_ADMINDIR", std::nullopt);
        EXPECT_EQ(DesktopPlaces::system().dpkgRoot, "/var/lib/dpkg");
    }
    {
        const ScopedVariable admin("DPKG_ADMINDIR", "/fixture/dpkg");
        EXPECT_EQ(DesktopPlaces::system().dpkgRoot, "/fixture/dpkg");
    }
    {
        const ScopedVariable admin("DPKG_ADMINDIR", "relative/dpkg");  // not a folder we can trust
        EXPECT_EQ(DesktopPlaces::system().dpkgRoot, "/var/lib/dpkg");
    }
    // Declared outside the block below, so the last check still runs with it set and shows that
    // FLATPAK_USER_DIR outranks it.
    const ScopedVariable data("XDG_DATA_HOME", "/h/.local/share");
    {
        const ScopedVariable user("FLATPAK_USER_DIR", std::nullopt);
        const ScopedVariable system("FLATPAK_SYSTEM_DIR", std::nullopt);
        // The user's installation comes before the system one.
        EXPECT_EQ(flatpakInstallations(), (std::vector<std::string>{"/h/.local/share/flatpak", "/var/lib/flatpak"}));
        EXPECT_EQ(flatpakAppRoots(), (std::vector<std::string>{"/h/.local/share/flatpak/app", "/var/lib/flatpak/app"}));
    }
    // The variable names the whole installation folder, so only "/app" is added to it, not another
    // "/flatpak".
    const ScopedVariable user("FLATPAK_USER_DIR", "/fixture/user/flatpak");
    const ScopedVariable system("FLATPAK_SYSTEM_DIR", "/fixture/system/flatpak");
    EXPECT_EQ(flatpakAppRoots(),
              (std::vector<std::string>{"/fixture/user/flatpak/app", "/fixture/system/flatpak/app"}));
}

}  // namespace
}  // namespace quillmoor::platform
