// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// When the application keeps running without a window, when it opens its main window by itself,
// and what a reopen does. Pure rules over Booleans; any thread.
//
// `menuBarOn` is always the effective value: the chosen tray mode is not "off" and a tray host
// exists to show the item. With no host the application behaves as if the mode were off, so no
// decision here can leave a running process that has neither a window nor a tray item.

namespace quillmoor {

struct AppLifecycle {
    AppLifecycle() = delete;

    // The state kept in place of a Dock icon: regular while a window of ours counts as shown,
    // accessory while only the tray item is left.
    enum class ActivationPolicy { regular, accessory };
    // A reopen (a second launch, a tray click): leave the shown window as it is (raised),
    // bring back the minimised main window, or open the main window.
    enum class Reopen { asIs, deminiaturize, open };
    // A login launch: wait for a tray host to come up, stay in the tray without a window, or go on
    // as an ordinary launch that opens the main window.
    enum class LoginLaunch { waitForTrayHost, withoutWindow, ordinary };

    // How long a login launch waits for a tray host (panels often start after autostart apps).
    static constexpr int trayHostWaitMs = 5'000;

    static bool shouldTerminateAfterLastWindowClosed(bool menuBarOn) { return !menuBarOn; }

    static ActivationPolicy activationPolicy(bool mainWindowVisible, bool settingsVisible, bool menuBarOn) {
        return menuBarOn && !mainWindowVisible && !settingsVisible ? ActivationPolicy::accessory
                                                                   : ActivationPolicy::regular;
    }

    static bool opensMainWindowAtLaunch(bool atLogin, bool mainWindowUp) { return !atLogin && !mainWindowUp; }

    static Reopen reopen(bool mainVisible, bool mainMinimized) {
        if (mainVisible) return Reopen::asIs;
        return mainMinimized ? Reopen::deminiaturize : Reopen::open;
    }

    // Also the rule when the tray host vanishes: `menuBarOn` has then turned false.
    static bool opensMainWindowOnMenuBarChange(bool menuBarOn, bool anyWindowUp) { return !menuBarOn && !anyWindowUp; }

    // A launch from the autostart file. `modeOn`: the stored mode is not "off"; `trayHost`: a host
    // exists now; `waitOver`: the wait for a host has run out. A login launch counts (no window)
    // only while the item can be shown; otherwise it is an ordinary launch.
    static LoginLaunch loginLaunch(bool modeOn, bool trayHost, bool waitOver) {
        if (!modeOn) return LoginLaunch::ordinary;
        if (trayHost) return LoginLaunch::withoutWindow;
        return waitOver ? LoginLaunch::ordinary : LoginLaunch::waitForTrayHost;
    }
};

}  // namespace quillmoor
