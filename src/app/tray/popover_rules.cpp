// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tray/popover_rules.h"

#include "app/components/text/formatters.h"
#include "support/path_text.h"

namespace quillmoor {

std::optional<DiskInfo> popoverDisk(const std::optional<DiskInfo>& poller, const std::optional<DiskInfo>& session) {
    return poller ? poller : session;
}

bool showGetBack(bool hasSession, std::int64_t headlineBytes) {
    return hasSession && headlineBytes >= 1;
}

std::optional<QString> growthText(const std::optional<Growth>& growth) {
    if (!growth) return std::nullopt;
    // Takes the first positive delta, not the largest, so the order of top decides: deltas of -5,
    // 0, 300 and 900 give the item with 300. No positive delta means no text.
    for (const auto& item : growth->top)
        if (item.delta > 0)
            return QStringLiteral("+") + formatBytes(item.delta) + QStringLiteral(" · ") + displayText(item.label);
    return std::nullopt;
}

QString lastScanAgo(const QDateTime& date, const QDateTime& now) {
    if (date.secsTo(now) < 60) return QStringLiteral("just now");
    return formatRelativeDate(date, now, DatePresentation::named, DateUnits::abbreviated);
}

QString lastScanText(std::optional<PhaseKind> phase, const std::optional<QDateTime>& lastScanned,
                     const QDateTime& now) {
    // Tested first, so a rescan hides the date of the previous scan. Comparing an empty optional
    // with a value is false, so no session falls through to "Not yet".
    if (phase == PhaseKind::scanning) return QStringLiteral("Scanning…");
    if (phase && lastScanned) return lastScanAgo(*lastScanned, now);
    return QStringLiteral("Not yet");
}

bool scanNowEnabled(std::optional<PhaseKind> phase, bool loadFailed) {
    // Without a session the button loads one, which a failed load rules out; with one, loadFailed
    // no longer matters.
    if (!phase) return !loadFailed;
    return *phase == PhaseKind::ready || *phase == PhaseKind::done;
}

}  // namespace quillmoor
