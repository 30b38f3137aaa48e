// SPDX-License-Identifier: GPL-3.0-or-later
#include "cleanup_figures.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

#include "app/components/text/formatters.h"
#include "app/components/text/key_text.h"
#include "support/byte_math.h"
#include "support/path_text.h"
#include "support/shown_text.h"

namespace quillmoor {

// Turns session values, a clean's progress and an undo's report into the figures, texts and orders
// the cleanup screen shows, keeping no state between calls. CleanupFigures::of works from one of
// two sources: during a clean, the totals read at its start plus the bytes removed since, with the
// headline left at 0; otherwise the session's own figures. CleanProgressTexts::of takes its
// fraction from progressFraction and its percent text from that fraction, and undoSkippedLines
// writes its paths through displayPath.
CleanupFigures CleanupFigures::of(const Input& in) {
    CleanupFigures out;
    if (in.cleaning) {
        out.progress = in.progress.value_or(CleanProgress(0));
        // A negative count is taken as nothing removed. From 100 bytes free of 500, 50 removed
        // give 150 available, and 450 removed stop at 500.
        out.removed = std::max<std::int64_t>(out.progress->bytesRemoved, 0);
        out.disk.total = in.startDisk.total;
        // A volume never has more room than its size, whatever the progress claims.
        out.disk.available = std::min(bytes::add(in.startDisk.available, out.removed), in.startDisk.total);
        out.freed = bytes::add(in.startFreed, out.removed);
    } else {
        out.headline = in.headlineBytes;
        out.disk = in.disk;
        out.freed = in.freedToday;
    }
    // std::clamp needs an upper bound no lower than its lower one, hence the inner max: with a
    // negative available figure, freed becomes 0.
    out.freed = std::clamp<std::int64_t>(out.freed, 0, std::max<std::int64_t>(out.disk.available, 0));
    return out;
}

double progressFraction(const CleanProgress& progress, std::int64_t totalBytes) {
    // The bar and the text come from the same figure, so they never disagree.
    if (totalBytes >= 1) return std::clamp(double(progress.bytesCleaned) / double(totalBytes), 0.0, 1.0);
    // Without a byte total the items count instead: 3 of 12 done gives 0.25, and no items at all
    // give 0 without a division.
    if (progress.total <= 0) return 0;
    return std::clamp(double(progress.done) / double(progress.total), 0.0, 1.0);
}

CleanProgressTexts CleanProgressTexts::of(const CleanProgress& p, std::int64_t totalBytes) {
    CleanProgressTexts out;
    // A named item goes before the counts: with 12 of 12 done and one still named, the line names
    // it and does not say it is finishing.
    if (p.current)
        out.status = QStringLiteral("Cleaning ") + displayText(*p.current) + QStringLiteral("…");
    else
        out.status = p.done == p.total ? QStringLiteral("Finishing up…") : QStringLiteral("Cleaning…");
    out.cleaned = formatBytes(p.bytesCleaned);
    out.cleanedOf = QStringLiteral("cleaned of ") + formatBytes(totalBytes);
    out.figures = QStringLiteral("Cleaned ") + out.cleaned + QStringLiteral(" of ") + formatBytes(totalBytes);
    // What is free now never exceeds what was cleaned: the rest is in the Trash.
    CleanProgress shown = p;
    // Raised to zero first, because it is the upper bound of the clamp on the next line. With 3 GB
    // cleaned and 5 GB reported removed, the text says 3 GB freed.
    shown.bytesCleaned = bytes::atLeastZero(p.bytesCleaned);
    shown.bytesRemoved = std::clamp<std::int64_t>(p.bytesRemoved, 0, shown.bytesCleaned);
    out.progress = displayText(CleanCopy::progress(shown, [](std::int64_t b) { return formatBytes(b).toStdString(); }));
    out.fraction = progressFraction(p, totalBytes);
    // The fraction is rounded to a whole percent: 0.375 reads as 38.
    out.value = QLocale().toString(std::lround(out.fraction * 100)) + QStringLiteral(" percent, ") + out.progress;
    return out;
}

QString displayPath(const QString& path, const QString& root) {
    const std::string bytes = pathBytes(path);
    const std::string base = pathBytes(root);
    // The root itself stays whole: the rows show what lies inside it.
    if (relativePath(bytes, base) == std::string()) return shownName(path);
    return shownName(keyText(tildePath(bytes, base)));
}

QStringList undoSkippedLines(const RestoreReport& report, const QString& root) {
    QStringList lines;
    for (const auto& [path, skip] : report.skipped) {
        QString why;
        switch (skip) {
            case RestoreSkip::alreadyEmptied:
                why = QStringLiteral("no longer in the Trash");
                break;
            case RestoreSkip::originalExists:
                why = QStringLiteral("something else is in its place now");
                break;
            case RestoreSkip::moveFailed: {
                // The sentence of the failed move, else a plain one.
                const auto reason = report.reasons.find(path);
                why = reason != report.reasons.end() && !reason->second.empty()
                          ? displayText(reason->second)
                          : QStringLiteral("it couldn't be moved back");
                break;
            }
        }
        const QString shown = displayPath(keyText(path), root);
        lines << shown + QStringLiteral(" — ") + why;
    }
    lines.sort();
    return lines;
}

std::vector<std::string> cleanOrder(const std::vector<Finding>& findings, const Selection& selection) {
    std::vector<std::string> order;
    // One pass for each group keeps the findings' own order within it: developer A, everyone B,
    // everyone C gives B, C, A.
    for (const RuleGroup group : {RuleGroup::everyone, RuleGroup::developer}) {
        for (const auto& finding : findings) {
            if (finding.rule.group != group) continue;
            const bool ticked = std::any_of(finding.items.begin(), finding.items.end(), [&](const FindingItem& item) {
                return selection.selected.contains(item.path);
            });
            if (ticked) order.push_back(finding.id());
        }
    }
    return order;
}

}  // namespace quillmoor
