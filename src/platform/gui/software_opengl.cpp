// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/software_opengl.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace quillmoor::platform {

namespace {

// A device Mesa or the NVIDIA driver could draw with.
bool hasGpuDevice() {
    std::error_code error;
    // With the error_code overload a missing or unreadable /dev/dri does not throw; the loop just
    // has no entries and the NVIDIA check decides.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("renderD") || name.starts_with("card")) return true;
    }
    // F_OK tests only that the node exists, not that this process may open it.
    return ::access("/dev/nvidiactl", F_OK) == 0;
}

// Whether the X server offers direct rendering (DRI3 or DRI2); without it Mesa draws in software.
// True when unknown, and off X11.
bool xServerRendersDirectly() {
    // The native interface is null when Qt runs on another platform than X11, which leads to the
    // "unknown" answer below.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return true;
    const char* names[] = {"DRI3", "DRI2"};
    xcb_query_extension_cookie_t asked[2];
    // Both queries are sent before either reply is read, so they share one round trip to the
    // server.
    for (int i = 0; i < 2; ++i)
        asked[i] = xcb_query_extension(connection, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
    bool direct = false;
    bool answered = true;
    // The loop does not stop at the first hit: each reply has to be collected and freed. A missing
    // one is null, which free accepts.
    for (const auto cookie : asked) {
        xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection, cookie, nullptr);
        if (!reply)
            answered = false;
        else if (reply->present)
            direct = true;
        std::free(reply);
    }
    // One extension present is enough. False needs two replies that both say absent; if one is
    // missing and the other says absent, the result is still true.
    return direct || !answered;
}

// An empty value and "0" count as not set, so LIBGL_ALWAYS_SOFTWARE=0 does not force the software
// answer.
bool set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value && std::string_view(value) != "0";
}

}  // namespace

bool openGLIsSoftware() {
    const QString platform = QGuiApplication::platformName();
    const bool x11 = platform == QLatin1String("xcb");
    if (!x11 && !platform.startsWith(QLatin1String("wayland"))) return false;
    // These checks need no display connection, so they come before the X server is asked.
    if (set("LIBGL_ALWAYS_SOFTWARE") || !hasGpuDevice()) return true;
    return x11 && !xServerRendersDirectly();
}

}  // namespace quillmoor::platform
