// SPDX-License-Identifier: GPL-3.0-or-later
#include "large_files_rules.h"

#include <QDateTime>
#include <unordered_map>
#include <unordered_set>

#include "app/components/text/formatters.h"

namespace quillmoor::LargeFilesRules {

// Builds the list in three steps whose order matters: the scan's files outside the Trash, then the
// put-back files, then the removal of whatever is gone. Because the removal comes last, a path in
// both `returned` and `gone` stays out. Put-back files land at the end whatever their size, so the
// result is in no promised order.
std::vector<BigFile> listable(const std::vector<BigFile>& top, std::string_view home, std::string_view homeTrash,
                              const std::vector<BigFile>& returned, const std::set<std::string>& gone) {
    std::vector<BigFile> all = LargeFiles::outsideTrash(top, home, homeTrash);
    std::unordered_set<std::string> listed;
    listed.reserve(all.size());
    // When a path is in both lists the scan's entry is kept and the put-back one is skipped, so
    // one file doesn't get two rows.
    for (const BigFile& file : all) listed.insert(file.path);
    for (const BigFile& file : returned)
        if (!listed.contains(file.path)) all.push_back(file);
    std::erase_if(all, [&](const BigFile& file) { return gone.contains(file.path); });
    return all;
}

QString thresholdWord(LargeFiles::Threshold over) {
    switch (over) {
        case LargeFiles::Threshold::gb1:
            return QStringLiteral("1 GB");
        case LargeFiles::Threshold::mb500:
            return QStringLiteral("500 MB");
        // Leaves the switch for the return below it, which also gives the function a result for a
        // value outside the enum.
        case LargeFiles::Threshold::mb100:
            break;
    }
    return QStringLiteral("100 MB");
}

QString kindWord(LargeFiles::KindFilter kind) {
    switch (kind) {
        case LargeFiles::KindFilter::videos:
            return QStringLiteral("videos");
        case LargeFiles::KindFilter::installers:
            return QStringLiteral("installers");
        case LargeFiles::KindFilter::archives:
            return QStringLiteral("archives");
        case LargeFiles::KindFilter::all:
            break;
    }
    return QStringLiteral("files");
}

// A single file over the 1 GB threshold starts "1 file over 1 GB"; zero and larger counts take the
// plural.
QString summaryText(const LargeFiles::Summary& summary, LargeFiles::Threshold over) {
    static const QString dot = QStringLiteral(" \u00B7 ");
    QString out = QString::number(summary.files) +
                  (summary.files == 1 ? QStringLiteral(" file") : QStringLiteral(" files")) + QStringLiteral(" over ") +
                  thresholdWord(over) + dot + formatBytes(summary.bytes) + QStringLiteral(" total");
    // An empty optional or a count of zero leaves this part out; the first test also guards the
    // dereference.
    if (summary.notOpenedInAYear && *summary.notOpenedInAYear >= 1)
        out += dot + QString::number(*summary.notOpenedInAYear) + QStringLiteral(" not opened in a year");
    return out;
}

QString emptyTitle(LargeFiles::KindFilter kind, LargeFiles::Threshold over) {
    return QStringLiteral("No ") + kindWord(kind) + QStringLiteral(" over ") + thresholdWord(over);
}

QString emptyDetail(LargeFiles::Threshold over) {
    // 100 MB is the lowest threshold, so there is no smaller size to suggest.
    return over == LargeFiles::Threshold::mb100 ? QStringLiteral("Smaller files aren't listed here.")
                                                : QStringLiteral("Try a smaller size above.");
}

QString selectionText(std::int64_t count, std::int64_t bytes) {
    if (count == 0) return QStringLiteral("None selected");
    return QString::number(count) + QStringLiteral(" selected \u00B7 ") + formatBytes(bytes);
}

QString moveText(std::int64_t count, std::int64_t bytes) {
    // Tests the count and not the bytes, so ticked files that add up to zero bytes still get a
    // size in the text.
    if (count == 0) return QStringLiteral("Move to Trash\u2026");
    return QStringLiteral("Move ") + formatBytes(bytes) + QStringLiteral(" to Trash\u2026");
}

Cell lastOpenedCell(const std::optional<LargeFiles::LastUse>& use, Date modified, Date now,
                    const LocalCalendar& calendar) {
    using Type = LargeFiles::LastUse::Type;
    // Without an answer the cell stays as default-constructed, so it differs from "Never", which
    // is an answer.
    if (!use) return {};
    Cell cell;
    cell.look = Cell::Look::plain;
    switch (use->type) {
        case Type::opened:
            // Under a minute, or a date after now (a clock set back), as every other screen says it.
            if (now.since(use->date) < 60) {
                cell.text = QStringLiteral("just now");
                break;
            }
            // Seconds are multiplied before the cast, which keeps the milliseconds: 1.2345 s
            // becomes 1234 ms.
            cell.text = formatRelativeDate(QDateTime::fromMSecsSinceEpoch(qint64(use->date.unix() * 1000.0)),
                                           QDateTime::fromMSecsSinceEpoch(qint64(now.unix() * 1000.0)),
                                           DatePresentation::numeric, DateUnits::wide);
            break;
        case Type::never:
            cell.text = QStringLiteral("Never");
            break;
        case Type::missing:
            cell.look = Cell::Look::faint;
            cell.text = QStringLiteral("Not found");
            break;
        case Type::unrecorded:
            cell.look = Cell::Look::faint;
            cell.text = QStringLiteral("\u2014");
            cell.help = QStringLiteral("This disk doesn't record when files are opened");
            // Returns before the stale check, which could otherwise mark the cell and replace this
            // help text.
            return cell;
    }
    // Reached by the opened, never and missing answers. The 6 is in months and must match the help
    // text below.
    cell.stale = LargeFiles::isStale(use, modified, 6, now, calendar);
    if (cell.stale) cell.help = QStringLiteral("Not opened in over 6 months");
    return cell;
}

// Finds ticked paths whose size or modified date differs between two lists. A ticked file of 5
// bytes before and 7 after is returned; one absent from either list is not.
std::set<std::string> changedTicks(const std::set<std::string>& checked, const std::vector<BigFile>& before,
                                   const std::vector<BigFile>& after) {
    if (checked.empty()) return {};
    // Keys and pointers refer into `before`, so that vector must stay unchanged while the map is
    // in use.
    std::unordered_map<std::string_view, const BigFile*> old;
    for (const BigFile& file : before)
        if (checked.contains(file.path)) old.emplace(file.path, &file);
    std::set<std::string> out;
    for (const BigFile& file : after) {
        const auto it = old.find(file.path);
        if (it != old.end() && (it->second->bytes != file.bytes || it->second->modified != file.modified))
            out.insert(file.path);
    }
    return out;
}

}  // namespace quillmoor::LargeFilesRules
