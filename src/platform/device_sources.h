// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Raw facts about this machine for the device information and the anonymous machine identifier.
// Each reader takes its candidate files so tests can point it at fixtures; the defaults are the
// system's own files. None of them throws.
//
// The machine id read here is sensitive: callers hash it and never send, show or log it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmoor::platform {

struct OsVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;
    bool operator==(const OsVersion&) const = default;
};

// The systemd/D-Bus machine id: the first candidate that holds exactly 32 hexadecimal digits
// (surrounding white space ignored). nullopt when none does (missing, empty, "uninitialized").
std::optional<std::string> machineId(const std::vector<std::string>& candidates = {"/etc/machine-id",
                                                                                   "/var/lib/dbus/machine-id"});

// The hardware model text: the bytes of the first candidate that is readable and not blank, up to
// its first NUL byte, without surrounding white space. nullopt when none is.
std::optional<std::string> hardwareModel(const std::vector<std::string>& candidates = {"/sys/class/dmi/id/product_name",
                                                                                       "/proc/device-tree/model"});

// VERSION_ID of the first readable os-release file, as three numbers ("12" is 12.0.0, "22.04" is
// 22.4.0). nullopt when no file is readable or it has no VERSION_ID starting with a digit.
std::optional<OsVersion> osVersion(const std::vector<std::string>& candidates = {"/etc/os-release",
                                                                                 "/usr/lib/os-release"});
// The same for the text of one os-release file.
std::optional<OsVersion> osVersionFromOsRelease(std::string_view text);

// NAME of the first readable os-release file ("Debian GNU/Linux"), unquoted; nullopt when no file
// is readable or it has no non-empty NAME.
std::optional<std::string> osName(const std::vector<std::string>& candidates = {"/etc/os-release",
                                                                                "/usr/lib/os-release"});
// The same for the text of one os-release file.
std::optional<std::string> osNameFromOsRelease(std::string_view text);

}  // namespace quillmoor::platform
