// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a feedback or problem report carries besides the message, built once per send: the
// diagnostics map (the version, the system, the access state and the byte counts of the 15
// largest findings) and, when the user asked for them, the top-level folders of the 10 biggest
// findings. Both are cleaned exactly as the telemetry cleans them before it posts, so the
// preview the user reads is what leaves the machine.
//
// Pure; any thread.

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/backend/device_info.h"
#include "core/findings/finding.h"

namespace quillmoor::feedback {

inline constexpr std::size_t findingsShown = 15;
inline constexpr std::size_t folderSources = 10;

// The at most 15 largest findings, largest first; equal sizes keep the given order.
std::vector<Finding> largest(const std::vector<Finding>& findings);

// "appVersion", "osVersion", "model", "fullDiskAccess" ("on", "off", "unknown") and "rule.<id>"
// with each of `largest(findings)`'s bytes in plain digits; uncleaned.
std::map<std::string, std::string> diagnostics(const DeviceInfo& device, std::optional<bool> access,
                                               const std::vector<Finding>& findings);

struct Payload {
    std::map<std::string, std::string> diagnostics;  // cleaned
    std::vector<std::string> folders;                // cleaned; empty unless asked for
    QStringList preview;                             // the lines the sheet shows
};

struct Inputs {
    DeviceInfo device;
    QString systemName = QStringLiteral("Linux");
    std::optional<bool> access;
    std::optional<std::vector<Finding>> findings;  // none: no session loaded
    std::string home;
    bool includeFolders = false;
};

Payload build(const Inputs& inputs);

}  // namespace quillmoor::feedback
