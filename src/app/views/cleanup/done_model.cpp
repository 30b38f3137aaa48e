// SPDX-License-Identifier: GPL-3.0-or-later
#include "done_model.h"

#include <QFontMetricsF>
#include <QStringList>
#include <algorithm>

#include "app/components/text/formatters.h"
#include "app/components/text/key_text.h"
#include "cleanup_figures.h"
#include "cleanup_model.h"
#include "support/byte_math.h"
#include "support/path_text.h"
#include "support/shown_text.h"

namespace quillmoor {

namespace {

// The gap between what the clean freed and the free space gained that the system may still be
// reclaiming before it shows.
constexpr std::int64_t reclaimSlack = 1'000'000'000;

std::string format(std::int64_t bytes) {
    return formatBytes(bytes).toStdString();
}

// No-break spaces inside each " · "-separated phrase: a line breaks only between phrases.
QString keepPhrasesWhole(const QString& text) {
    static const QString dot = QStringLiteral(" \u00B7 ");
    QStringList phrases = text.split(dot);
    for (QString& phrase : phrases) phrase.replace(QLatin1Char(' '), QChar(0x00A0));
    return phrases.join(dot);
}

// Room kept on each line for the view's own rounding of the widths it lays out.
constexpr double lineSlack = 2;

double share(std::int64_t part, std::int64_t total) {
    return std::clamp(double(part) / double(std::max<std::int64_t>(total, 1)), 0.0, 1.0);
}

}  // namespace

QString phraseLines(const QString& text, const std::function<double(const QString&)>& width, double room) {
    static const QString dot = QStringLiteral(" \u00B7 ");
    static const QString joint = QStringLiteral(" \u00B7\u00A0");
    QStringList lines;
    QString line;
    for (const QString& phrase : text.split(dot)) {
        if (!line.isEmpty()) {
            const QString longer = line + joint + phrase;
            if (width(longer) <= room) {
                line = longer;
                continue;
            }
            lines << line;
        }
        line = width(phrase) <= room ? phrase : QString(phrase).replace(QChar(0x00A0), QLatin1Char(' '));
    }
    lines << line;
    return lines.join(QLatin1Char('\n'));
}

DoneModel::DoneModel(QObject* parent) : QObject(parent), failures_({"path", "reason"}) {}

void DoneModel::setInputs(DoneInputs inputs) {
    const bool fresh = !(inputs.report == in_.report);
    if (fresh) {
        emptied_ = false;
        emptyOutcome_.reset();
    } else {
        inputs.availableBefore = in_.availableBefore;
    }
    in_ = std::move(inputs);
    QList<KeyedListModel::Row> rows;
    // The report's map is ordered by path already: ascending byte order, which is code point order.
    for (const auto& [path, reason] : in_.report.failures)
        rows.append(
            {CleanupModel::itemKey(path),
             {displayPath(keyText(path), in_.home), displayText(CleanCopy::skipReason(in_.report, path, format))}});
    failures_.setRows(std::move(rows));
    emit changed();
}

bool DoneModel::nothingCleaned() const {
    return in_.report.cleanedIDs.empty() && in_.report.cleanedBytes() < 1 && in_.freed < 1 && in_.trashed < 1;
}

QString DoneModel::headlineText() const {
    if (nothingCleaned()) return QStringLiteral("Nothing could be cleaned");
    return displayText(CleanCopy::summary(in_.freed, in_.trashed, format));
}

QString DoneModel::headlineShown() const {
    QString text = headlineText();
    // The link under the headline offers to empty the Trash; the headline need not say it too.
    static const QString hint = QStringLiteral(" \u00B7 Empty Trash to free it");
    if (canEmpty() && text.endsWith(hint)) text.chop(hint.size());
    return keepPhrasesWhole(text);
}

QString DoneModel::headlineAt(double fraction) const {
    if (!headlineLarge() || !(fraction < 1)) return headlineShown();
    std::int64_t shown = 0;
    if (fraction > 0 && in_.freed > 0) {
        // Never past the target, and never a double outside the 64-bit range.
        const double value = double(in_.freed) * fraction;
        shown = value >= double(in_.freed) ? in_.freed : std::int64_t(value);
    }
    return keepPhrasesWhole(displayText(CleanCopy::summary(shown, 0, format)));
}

QString DoneModel::headlineLines(const QString& headline, const QFont& font, double room) const {
    const QFontMetricsF metrics(font);
    return phraseLines(
        headline, [&metrics](const QString& line) { return metrics.horizontalAdvance(line); }, room - lineSlack);
}

QString DoneModel::freeText() const {
    // A move to the Trash frees nothing until the Trash is emptied: said so, rather than a "was"
    // of as much or more, which reads as space lost (the Trash's own records, other programs).
    if (in_.freed < 1 && in_.trashed >= 1 && in_.disk.available <= in_.availableBefore)
        return formatBytes(in_.disk.available) + QStringLiteral(" free \u00B7 the Trash still holds it");
    // Written alike, so the figures differ only where the space did; "was" the same figure, or
    // more, tells nothing the clean did.
    const auto [now, before] = formatBytesAlike(in_.disk.available, in_.availableBefore);
    if (now == before || in_.disk.available <= in_.availableBefore)
        return formatBytes(in_.disk.available) + QStringLiteral(" free");
    return now + QStringLiteral(" free now \u00B7 was ") + before;
}

double DoneModel::beforeShare() const {
    return share(in_.availableBefore, in_.disk.total);
}

double DoneModel::nowShare() const {
    return share(in_.disk.available, in_.disk.total);
}

QString DoneModel::emptyTitle() const {
    return QStringLiteral("Permanently delete ") + formatBytes(in_.trashed) + QStringLiteral("?");
}

QString DoneModel::failuresLabel() const {
    const auto count = qsizetype(in_.report.failures.size());
    return QString::number(count) + (count == 1 ? QStringLiteral(" item skipped") : QStringLiteral(" items skipped"));
}

bool DoneModel::reclaiming() const {
    return bytes::subtract(in_.disk.available, in_.availableBefore) < bytes::subtract(in_.freed, reclaimSlack);
}

QString DoneModel::reclaimNote() const {
    return QStringLiteral("%1 is still reclaiming some space \u2014 it can take a minute to show up.")
        .arg(in_.systemName);
}

QString DoneModel::ledgerNote() const {
    if (!in_.report.ledgerError) return {};
    QString reason = keyText(*in_.report.ledgerError);
    if (const std::string& file = in_.report.ledgerFile; !file.empty())
        reason.replace(keyText(file), keyText(tildePath(file, pathBytes(in_.home))));
    return QStringLiteral("The undo record of this clean was not saved — ") + shownName(reason);
}

QString DoneModel::undoHelp() const {
    if (in_.trashed != 0 || nothingCleaned()) return {};
    // The session grows the freed bytes only by deleting this clean's Trash items: that tells a
    // confirmed delete from items that left the Trash some other way, even on a rebuilt screen.
    const bool deleted = emptied_ || (in_.report.trashedBytes > 0 && in_.freed > in_.report.freedBytes());
    if (deleted) return QStringLiteral("Nothing to undo — the Trash items were permanently deleted");
    if (in_.report.trashedBytes == 0) return QStringLiteral("Nothing to undo — everything cleaned rebuilds itself");
    return {};
}

QString DoneModel::emptyNote() const {
    if (!emptyOutcome_ || emptyOutcome_->stayed.empty()) return {};
    const EmptyReport& outcome = *emptyOutcome_;
    QStringList lines{
        outcome.bytes >= 1
            ? QStringLiteral("Deleted %1 for good · %2 stayed in the Trash")
                  .arg(formatBytes(outcome.bytes), formatBytes(outcome.stayedBytes))
            : QStringLiteral("Nothing was deleted · %1 stays in the Trash").arg(formatBytes(outcome.stayedBytes))};
    // The map is ordered by path already.
    for (const auto& [path, reason] : outcome.stayed) {
        const QString shown = displayPath(keyText(path), in_.home);
        lines << shown + QStringLiteral(" — ") + displayText(reason);
    }
    return lines.join(QLatin1Char('\n'));
}

void DoneModel::setEmptied(EmptyReport outcome) {
    emptyOutcome_ = std::move(outcome);
    emit changed();
}

void DoneModel::confirmEmpty() {
    if (emptied_) return;
    emptied_ = true;
    emit changed();
}

}  // namespace quillmoor
