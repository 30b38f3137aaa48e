// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How long the user has not touched the keyboard or the pointer, as the desktop knows it.
//
// Asked in order: GNOME's idle monitor (org.gnome.Mutter.IdleMonitor GetIdletime), the
// freedesktop screensaver (org.freedesktop.ScreenSaver GetSessionIdleTime, as KDE Plasma answers
// it: milliseconds), then, on an X11 session only, the X screensaver extension. Under Wayland the
// X extension sees only the input of X clients and would call a busy user idle, so it is not asked
// there. nullopt when none of them answers: the caller decides what unknown means.
//
// Thread: the GUI thread (it blocks for at most 200 ms in all; call it rarely). Services are never
// started by the call.

#include <chrono>
#include <functional>
#include <optional>

class QDBusConnection;

namespace quillmoor::platform {

// The seconds since the last input of the user's session; nullopt when unknown.
std::optional<double> secondsSinceLastInput();

// The same lookup on `bus`, then `lastResort` when no service on the bus answered. `budget` bounds
// the time spent waiting on the bus.
std::optional<double> secondsSinceLastInput(const QDBusConnection& bus,
                                            const std::function<std::optional<double>()>& lastResort,
                                            std::chrono::milliseconds budget = std::chrono::milliseconds(200));

// The X screensaver extension's idle time on the display named by $DISPLAY; nullopt when this is not
// an X11 session, the display cannot be opened or has no such extension, or the build has no
// libXss. The display is opened once per process.
std::optional<double> x11SecondsSinceLastInput();

}  // namespace quillmoor::platform
