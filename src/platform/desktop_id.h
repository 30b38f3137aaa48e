// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The app's desktop id, in reverse-DNS form as AppStream asks: the base name of its desktop entry
// ("org.quillmoor.Quillmoor.desktop", installed into share/applications), of its AppStream file and
// of its icon in the hicolor theme. Desktops match windows, notifications and the autostart file
// to the entry by it, so all of them name this one id.

namespace quillmoor::platform {

inline constexpr const char* desktopId = "org.quillmoor.Quillmoor";

// The application's name, which Qt also gives the windows as their X11 class (WM_CLASS). The
// desktop entry names it as its StartupWMClass, so docks that match windows by class take the
// running window for the entry's launcher.
inline constexpr const char* windowClass = "Quillmoor";

}  // namespace quillmoor::platform
