// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the tray popover shows and allows, from the session's state (absent until it is loaded),
// whether loading it failed, and the poller's measurement.
//
//   disk card     the poller's disk, else the session's; none with neither
//   get back      with a session whose selection holds at least 1 byte
//   grew          the first of the week's growers with a delta above 0
//   last scan     "Scanning…" while the session scans, "<n> ago" after a scan (under a minute:
//                 "just now"), else "Not yet"
//   Scan now      without a session: enabled unless loading failed; with one: only when ready or
//                 showing a clean result
//
// Thread: any (pure functions).

#include <QDateTime>
#include <QString>
#include <optional>

#include "core/scan/scan_types.h"
#include "core/session/quillmoor_session.h"
#include "core/storage/history_entry.h"

namespace quillmoor {

using PhaseKind = QuillmoorSession::Phase::Kind;

std::optional<DiskInfo> popoverDisk(const std::optional<DiskInfo>& poller, const std::optional<DiskInfo>& session);
bool showGetBack(bool hasSession, std::int64_t headlineBytes);
// "+1.2 GB · Caches", or nothing.
std::optional<QString> growthText(const std::optional<Growth>& growth);
QString lastScanText(std::optional<PhaseKind> phase, const std::optional<QDateTime>& lastScanned, const QDateTime& now);
// "just now" under a minute (also for a date after `now`), else the named, abbreviated relative date.
QString lastScanAgo(const QDateTime& date, const QDateTime& now);
bool scanNowEnabled(std::optional<PhaseKind> phase, bool loadFailed);

}  // namespace quillmoor
