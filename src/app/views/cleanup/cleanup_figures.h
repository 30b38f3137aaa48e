// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The figures the cleanup screen hands its header and disk bar, derived from the session and the
// screen's record of the clean it started. During a clean the disk grows by the bytes already
// removed from the totals read at its start; freed never exceeds the available bytes and the
// available bytes never exceed the total.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/clean/clean_report.h"
#include "core/clean/undo_ledger.h"
#include "core/findings/finding.h"
#include "core/findings/selection.h"
#include "core/scan/scan_types.h"

namespace quillmoor {

struct CleanupFigures {
    struct Input {
        bool cleaning = false;
        std::int64_t headlineBytes = 0;         // the session's
        DiskInfo disk;                          // the session's
        std::int64_t freedToday = 0;            // the session's
        std::optional<CleanProgress> progress;  // the session's clean progress, else the last one seen
        DiskInfo startDisk;                     // read when the clean started
        std::int64_t startFreed = 0;
    };

    std::int64_t headline = 0;  // for the header and the disk bar's after-cleaning figure
    DiskInfo disk;
    std::int64_t freed = 0;
    std::int64_t removed = 0;
    std::optional<CleanProgress> progress;  // while cleaning: never absent (empty when none arrived yet)

    static CleanupFigures of(const Input& in);
    bool operator==(const CleanupFigures&) const = default;
};

// How far the clean is, within [0, 1], measured the way its text counts ("X cleaned of Y"): the
// bytes cleaned over `totalBytes`; items done over total when there is no byte total; 0 without
// either.
double progressFraction(const CleanProgress& progress, std::int64_t totalBytes);

// The texts of the clean's progress block, from the newest progress and the bytes the clean set
// out to clean: the status line, the cleaned bytes as the large figure with "cleaned of Y" beside
// it, and beside the bar what was freed, what went to the Trash and how many items are done.
struct CleanProgressTexts {
    QString status;     // "Cleaning pip…", "Finishing up…" or "Cleaning…"
    QString cleaned;    // the large figure: the bytes cleaned so far
    QString cleanedOf;  // "cleaned of 4 GB"
    QString figures;    // the figures' accessible name: "Cleaned 1 GB of 4 GB"
    QString progress;   // "1.2 GB freed · 300 MB to Trash · 3 of 12"
    QString value;      // the bar's accessible value: "25 percent, " and the progress text
    double fraction = 0;

    static CleanProgressTexts of(const CleanProgress& progress, std::int64_t totalBytes);
    bool operator==(const CleanProgressTexts&) const = default;
};

// `path` with `root` shown as "~" when it lies below it, shown by the display rule (`shownName`):
// both as the bytes are (`keyText`), never already shown.
QString displayPath(const QString& path, const QString& root);

// The lines of the alert after an undo that could not put everything back: each skipped path
// (shown against `root`), an em dash and why, in text order.
QStringList undoSkippedLines(const RestoreReport& report, const QString& root);

// The findings a clean starts from, everyone group first, each with at least one ticked item.
std::vector<std::string> cleanOrder(const std::vector<Finding>& findings, const Selection& selection);

}  // namespace quillmoor
