// SPDX-License-Identifier: GPL-3.0-or-later
// Kept apart from the D-Bus lookup: Xlib's macros (None, Bool, Status) collide with Qt's names.
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/idle_time.h"

#ifdef QUILLMOOR_HAVE_XSS
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#endif

namespace quillmoor::platform {

namespace {

std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

// XWayland's extension counts only the input that X clients get, so only a real X11 session counts.
bool x11Session() {
    const std::string_view type = environment("XDG_SESSION_TYPE");
    if (!type.empty()) return type == "x11";
    return !environment("DISPLAY").empty() && environment("WAYLAND_DISPLAY").empty();
}

}  // namespace

#ifdef QUILLMOOR_HAVE_XSS

std::optional<double> x11SecondsSinceLastInput() {
    if (!x11Session()) return std::nullopt;
    // Opened once and kept for the process; a display that cannot be opened is not tried again.
    static std::mutex mutex;
    static Display* display = nullptr;
    static bool opened = false;
    static bool hasExtension = false;
    std::lock_guard lock(mutex);
    if (!opened) {
        opened = true;
        display = XOpenDisplay(nullptr);
        int event = 0;
        int error = 0;
        hasExtension = display && XScreenSaverQueryExtension(display, &event, &error);
    }
    if (!hasExtension) return std::nullopt;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info) return std::nullopt;
    std::optional<double> seconds;
    if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info)) seconds = info->idle / 1000.0;
    XFree(info);
    return seconds;
}

#else

std::optional<double> x11SecondsSinceLastInput() {
    (void)&x11Session;
    return std::nullopt;
}

#endif

}  // namespace quillmoor::platform
