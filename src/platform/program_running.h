// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether an app installed as a plain file or folder is running: a process whose executable
// ("/proc/<pid>/exe") is that file or lies in that folder, or an AppImage's process, which runs
// from a mount and names its file in its "APPIMAGE" variable. Processes that cannot be read (other
// users') are passed over. Thread-safe.

#include <string>

namespace quillmoor::platform {

bool isInstallRunning(const std::string& installPath, const std::string& procRoot = "/proc");

}  // namespace quillmoor::platform
