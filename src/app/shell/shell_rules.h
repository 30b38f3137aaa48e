// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The rules of the main window's shell, as free functions: section titles and icons, the sidebar
// badges, the last-scan text and its minute ticks, and the texts of the clean toast.

#include <QString>
#include <QUuid>
#include <cstdint>
#include <optional>

#include "app/alerts/alert_router.h"
#include "app/components/navigation/sections.h"
#include "core/apps/leftovers.h"
#include "core/clean/undo_ledger.h"
#include "core/scan/scan_types.h"
#include "core/session/quillmoor_session.h"
#include "core/storage/storage_snapshot.h"
#include "support/date.h"

namespace quillmoor::shell {

using nav::Access;
using nav::distantPast;
using nav::LeftoverFocus;
using nav::Section;
using nav::sectionCount;

QString sectionTitle(Section section);
// A freedesktop icon-theme name.
QString sectionSymbol(Section section);

using PhaseKind = QuillmoorSession::Phase::Kind;

// Badge texts; empty means no badge.
QString cleanupBadge(std::int64_t headlineBytes, PhaseKind phase);
QString storageBadge(const std::optional<StorageSnapshot>& storage, const DiskInfo& disk);
QString appsBadge(std::size_t apps);

// "just now" under a minute (and for a date after `now`), else the relative phrase.
QString lastScanAgo(Date date, Date now);
// "Scanning…" while scanning, "" without a last scan, else "Last scan " and lastScanAgo.
QString lastScanText(PhaseKind phase, const std::optional<Date>& lastScanned, Date now);
// Milliseconds from `now` to the next whole minute (never 0: a tick on the boundary waits a minute).
int msUntilNextMinute(Date now);

// What the toast shows after an undo.
QString undoText(const RestoreReport& report);

// The model of the toast shown after a clean.
struct ToastModel {
    QUuid batch;
    std::int64_t freed = 0;
    std::int64_t trashed = 0;
    std::optional<QString> undone;
    bool operator==(const ToastModel&) const = default;
};
// A toast for the report of a clean that did something; none for a clean of 0 bytes.
std::optional<ToastModel> toastFor(const CleanReport& report);
// The summary line of a toast: the undo result once there is one.
QString toastText(const ToastModel& model);
// Undo is offered while the toast's batch is the last one, still has bytes in the Trash, and the
// session is neither confirming, cleaning nor running another action.
bool toastCanUndo(const ToastModel& model, const std::optional<QUuid>& lastBatch, std::int64_t lastBatchTrashed,
                  PhaseKind phase, int actionsRunning);

// Which access hints show: the overview's card, the sidebar's reminder (once the card was
// dismissed; never together with the card) and the cleanup banner. A forced banner shows them
// whatever the access, so they can be seen where access is always granted.
struct AccessFlags {
    Access access = Access::unknown;
    bool forced = false;
    bool cardDismissed = false;

    bool showsCard() const { return (access == Access::denied || forced) && !cardDismissed; }
    bool showsReminder() const { return (access == Access::denied || forced) && cardDismissed; }
    // An access not yet probed counts as granted here.
    bool showsBanner() const { return access == Access::denied || forced; }
    bool operator==(const AccessFlags&) const = default;
};

// What following an alert's destination does to the shell.
struct AlertStep {
    Section section = Section::overview;
    std::optional<LeftoverFocus> focus;  // leftovers only
    bool rescan = false;                 // the leftovers are computed afresh
    bool operator==(const AlertStep&) const = default;
};
// `leftovers` is the session's list (none without an inventory); a group matches ignoring case.
AlertStep followAlert(const AlertRouter::Destination& destination, bool hasSession, bool checkingApps,
                      const std::optional<std::vector<LeftoverGroup>>& leftovers, Date now);

}  // namespace quillmoor::shell
