// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell/shell_rules.h"

#include <QDateTime>
#include <array>
#include <cmath>

#include "app/components/text/formatters.h"
#include "app/components/text/key_text.h"
#include "core/clean/clean_report.h"
#include "support/path_text.h"

namespace quillmoor::shell {

namespace {
// Turns plain values from the session, the clock and the alert router into the texts and decisions
// the shell shows. The functions keep no state and take the current time as an argument, so the
// same input gives the same answer. Byte and date wording is left to the shared formatters, and an
// empty string or an empty optional stands for nothing to show.
struct SectionInfo {
    const char* title;
    const char* symbol;
};
// Indexed by the Section value, so the rows must stay in the enum's order; a section added without
// a row would get null strings.
constexpr std::array<SectionInfo, sectionCount> sections = {{
    {"Overview", "square.grid.2x2"},
    {"Cleanup", "sparkles"},
    {"Storage", "internaldrive"},
    {"Apps", "app"},
    {"Large files", "doc"},
    {"Duplicates", "doc.on.doc"},
    {"Explore disk", "chart.pie"},
}};

QDateTime toDateTime(Date date) {
    // Seconds become milliseconds by rounding, so 12.3456 s gives 12346 and a product just under a
    // whole number isn't cut down.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(date.unix() * 1000.0)));
}
}  // namespace

QString sectionTitle(Section section) {
    return QString::fromLatin1(sections.at(static_cast<int>(section)).title);
}
QString sectionSymbol(Section section) {
    return QString::fromLatin1(sections.at(static_cast<int>(section)).symbol);
}

QString cleanupBadge(std::int64_t headlineBytes, PhaseKind phase) {
    if (headlineBytes >= 1) return formatBytes(headlineBytes);
    // With nothing to clean, the tick waits until scanning is over, as a zero during a scan isn't
    // yet a result.
    return phase == PhaseKind::scanning ? QString() : QStringLiteral("\u2713");
}

QString storageBadge(const std::optional<StorageSnapshot>& storage, const DiskInfo& disk) {
    // Until there is a snapshot, the used space is worked out from the disk's total and available
    // bytes.
    const std::int64_t used = storage ? storage->used : disk.total - disk.available;
    return used >= 1 ? formatBytes(used) : QString();
}

QString appsBadge(std::size_t apps) {
    return apps == 0 ? QString() : QString::number(apps);
}

QString lastScanAgo(Date date, Date now) {
    if (now.since(date) < 60) return QStringLiteral("just now");
    return formatRelativeDate(toDateTime(date), toDateTime(now), DatePresentation::named, DateUnits::abbreviated);
}

QString lastScanText(PhaseKind phase, const std::optional<Date>& lastScanned, Date now) {
    // Scanning wins over an earlier scan's date.
    if (phase == PhaseKind::scanning) return QStringLiteral("Scanning\u2026");
    if (!lastScanned) return {};
    return QStringLiteral("Last scan ") + lastScanAgo(*lastScanned, now);
}

int msUntilNextMinute(Date now) {
    const auto ms = static_cast<std::int64_t>(std::floor(now.unix() * 1000.0));
    // The second modulo keeps times before 1970 in range: -1 ms gives 59999, so 1 ms remains. At
    // 125.5 s, 5500 ms have passed and 54500 remain; at exactly 120 s the result is 60000.
    const std::int64_t into = ((ms % 60000) + 60000) % 60000;
    return static_cast<int>(60000 - into);
}

QString undoText(const RestoreReport& report) {
    // One skipped item is enough for this text, even if others were restored.
    if (!report.skipped.empty()) return QStringLiteral("Some items couldn't be put back");
    if (report.restored.size() == 1) return QStringLiteral("Put 1 item back where it was");
    return QStringLiteral("Put %1 items back where they were").arg(report.restored.size());
}

std::optional<ToastModel> toastFor(const CleanReport& report) {
    if (report.deletedBytes + report.trashedBytes + report.emptiedBytes < 1) return std::nullopt;
    // Emptied bytes count as freed: 300 deleted, 200 trashed and 100 emptied give 400 freed and
    // 200 trashed.
    return ToastModel{report.batch, report.deletedBytes + report.emptiedBytes, report.trashedBytes, std::nullopt};
}

QString toastText(const ToastModel& model) {
    if (model.undone) return *model.undone;
    return displayText(CleanCopy::summary(model.freed, model.trashed,
                                          [](std::int64_t bytes) { return formatBytes(bytes).toStdString(); }));
}

bool toastCanUndo(const ToastModel& model, const std::optional<QUuid>& lastBatch, std::int64_t lastBatchTrashed,
                  PhaseKind phase, int actionsRunning) {
    // An empty lastBatch never equals the toast's batch, so no undo is offered without one.
    return lastBatch == model.batch && lastBatchTrashed >= 1 && phase != PhaseKind::confirming &&
           phase != PhaseKind::cleaning && actionsRunning == 0;
}

AlertStep followAlert(const AlertRouter::Destination& destination, bool hasSession, bool checkingApps,
                      const std::optional<std::vector<LeftoverGroup>>& leftovers, Date now) {
    using Kind = AlertRouter::Destination::Kind;
    switch (destination.kind) {
        case Kind::overview:
            return {Section::overview, std::nullopt, false};
        case Kind::cleanup:
            return {Section::cleanup, std::nullopt, false};
        case Kind::leftovers:
            break;
    }
    const QString id = keyText(destination.bundleID);
    // Without a session, or while the installed apps are being checked, the check to come (or the
    // one running) settles the request; no rescan is started.
    if (!hasSession || checkingApps) return {Section::apps, LeftoverFocus{id, distantPast}, false};
    bool listed = false;
    // Without a list the app counts as not listed, which asks for a rescan just as a list lacking
    // it does.
    if (leftovers) {
        for (const auto& group : *leftovers) {
            if (keyText(group.id).compare(id, Qt::CaseInsensitive) == 0) {
                listed = true;
                break;
            }
        }
    }
    // The focus is set at once even when a rescan is needed, so Apps knows which app to show
    // before the fresh list arrives.
    return {Section::apps, LeftoverFocus{id, now}, !listed};
}

}  // namespace quillmoor::shell
