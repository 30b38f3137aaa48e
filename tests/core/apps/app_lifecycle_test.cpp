// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/apps/app_lifecycle.h"

#include <gtest/gtest.h>

namespace quillmoor {
namespace {

using Policy = AppLifecycle::ActivationPolicy;
using Reopen = AppLifecycle::Reopen;
using Login = AppLifecycle::LoginLaunch;

// Accessory is expected in a single row: menu bar item on, neither window open. With the item off
// the policy stays regular even when no window is left, and closing the last window then ends the
// process.
TEST(AppLifecycle, WindowAndQuitPolicyFollowTheEffectiveMenuBar) {
    struct Case {
        bool main, settings, menuBarOn;
        Policy policy;
    };
    const Case cases[] = {
        {false, false, true, Policy::accessory},  // only the tray item is left
        {true, false, true, Policy::regular},    {false, true, true, Policy::regular},
        {true, true, true, Policy::regular},     {false, false, false, Policy::regular},
        {true, false, false, Policy::regular},
    };
    // A failure prints the three flags as digits, so 101 names the row with the main window open
    // and the item on.
    for (const auto& c : cases) {
        EXPECT_EQ(AppLifecycle::activationPolicy(c.main, c.settings, c.menuBarOn), c.policy)
            << c.main << c.settings << c.menuBarOn;
    }
    EXPECT_TRUE(AppLifecycle::shouldTerminateAfterLastWindowClosed(false));
    EXPECT_FALSE(AppLifecycle::shouldTerminateAfterLastWindowClosed(true));
}

TEST(AppLifecycle, OpensTheMainWindowOnlyWhenNothingElseShowsTheApp) {
    struct Case {
        bool first, second, opens;
    };
    // The four rows cover both flags completely, so one flag alone is enough to keep the window
    // shut. Both functions are held to the same table.
    const Case cases[] = {{false, false, true}, {true, false, false}, {false, true, false}, {true, true, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(AppLifecycle::opensMainWindowAtLaunch(c.first, c.second), c.opens) << c.first << c.second;
        // Turning the item off, or its tray host vanishing, opens the window unless one is up.
        EXPECT_EQ(AppLifecycle::opensMainWindowOnMenuBarChange(c.first, c.second), c.opens) << c.first << c.second;
    }
}

// The first flag wins: with it set, the second makes no difference. With it clear, the second
// chooses between bringing a window back and opening one.
TEST(AppLifecycle, Reopen) {
    EXPECT_EQ(AppLifecycle::reopen(true, false), Reopen::asIs);
    EXPECT_EQ(AppLifecycle::reopen(true, true), Reopen::asIs);
    EXPECT_EQ(AppLifecycle::reopen(false, true), Reopen::deminiaturize);
    EXPECT_EQ(AppLifecycle::reopen(false, false), Reopen::open);
}

TEST(AppLifecycle, LoginLaunchWaitsForATrayHostAndOtherwiseOpensTheWindow) {
    struct Case {
        bool modeOn, trayHost, waitOver;
        Login result;
    };
    // In these rows waitOver changes the answer only with the mode on and no host: false asks for
    // a wait, true falls back to an ordinary launch. That gives a caller who asks again after the
    // wait a final answer.
    const Case cases[] = {
        {false, false, false, Login::ordinary},  // mode off: an ordinary launch at once
        {false, true, false, Login::ordinary},
        {true, true, false, Login::withoutWindow},
        {true, true, true, Login::withoutWindow},  // a host that came just in time
        {true, false, false, Login::waitForTrayHost},
        {true, false, true, Login::ordinary},  // no host after the wait: never an invisible process
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppLifecycle::loginLaunch(c.modeOn, c.trayHost, c.waitOver), c.result)
            << c.modeOn << c.trayHost << c.waitOver;
    }
}

}  // namespace
}  // namespace quillmoor
