// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether the computer runs on mains power, from the kernel's power-supply folders. Thread-safe.

#include <string>

namespace quillmoor::platform {

// True when a "Mains" or "USB" supply reports online, or when there is no system battery at all
// (a desktop). Supplies with "scope" "Device" (a wireless mouse's battery) are never the system
// battery. `supplies` is "/sys/class/power_supply" outside tests.
bool onACPower(const std::string& supplies = "/sys/class/power_supply");

}  // namespace quillmoor::platform
