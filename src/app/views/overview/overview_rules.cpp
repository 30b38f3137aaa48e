// SPDX-License-Identifier: GPL-3.0-or-later
#include "overview_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "app/components/text/compact_number.h"
#include "app/components/text/encoded_path.h"
#include "app/components/text/formatters.h"
#include "core/apps/apps_model.h"
#include "support/byte_math.h"
#include "support/path_text.h"

namespace quillmoor::overview {

namespace {

// A share of the disk as a whole percentage, halves away from zero, held to [0, 100].
int percentOf(double share) {
    // The clamp comes before the rounding, so a share of 1.2 gives 100, while 0.125 gives 13.
    return int(std::lround(std::clamp(share, 0.0, 1.0) * 100.0));
}

}  // namespace

// The headline counts only once there is a summary, so bytes found during the first scan do not
// bring up the ready card.
Moment momentOf(const std::optional<ScanSummary>& summary, std::int64_t headlineBytes) {
    if (!summary) return Moment::scanning;
    return headlineBytes >= 1 ? Moment::ready : Moment::tidy;
}

// Gives empty text for a negative or non-finite time. Under ten seconds it keeps one decimal
// unless that is zero: 3.04 gives "3" and 0.04 is raised to "0.1". From ten up it rounds to whole
// seconds, so 12.5 gives "13".
QString durationText(double seconds, const QLocale& locale) {
    if (!std::isfinite(seconds) || seconds < 0) return {};
    if (seconds < 10) {
        const double tenths = std::round(std::max(seconds, 0.1) * 10.0);
        QString out = locale.toString(tenths / 10.0, 'f', 1);
        // Built from the locale's own decimal point and zero digit, so a trailing zero is also
        // found where these are not "." and "0". A time of 9.96 rounds to 10.0 and loses its tail
        // here.
        const QString zeroTail = locale.decimalPoint() + locale.zeroDigit();
        if (out.endsWith(zeroTail)) out.chop(zeroTail.size());
        return out;
    }
    return QString::number(std::round(seconds), 'f', 0);
}

// The text grows in steps: access alone before the first scan, then the file count, then the time.
// When durationText gives nothing, the whole "in … s" phrase is dropped.
QString footerText(Access access, const std::optional<ScanSummary>& summary, const QLocale& locale) {
    QString out =
        access == Access::denied ? QStringLiteral("Full Disk Access off") : QStringLiteral("Home folder access on");
    if (!summary) return out;
    out += QStringLiteral(" · ") + formatCompactCount(summary->files, locale) + QStringLiteral(" files scanned");
    const QString duration = durationText(summary->duration, locale);
    if (!duration.isEmpty()) out += QStringLiteral(" in ") + duration + QStringLiteral(" s");
    return out;
}

// A total below one gives 0, which also avoids dividing by zero.
int freePercent(std::int64_t available, std::int64_t total) {
    return total < 1 ? 0 : percentOf(double(available) / double(total));
}

// The unrounded companion of freePercent: 125 of 1000 gives 0.125 here and 13 there.
double freeFraction(std::int64_t available, std::int64_t total) {
    return total < 1 ? 0.0 : std::clamp(double(available) / double(total), 0.0, 1.0);
}

// Keeps safe findings with selected bytes and returns at most three, largest selection first; ties
// keep their order in the list. The pointers lead into the caller's vector, so they hold only
// while it is neither changed nor destroyed.
std::vector<const Finding*> topFindings(const std::vector<Finding>& findings,
                                        const std::unordered_map<std::string, FindingStats>& stats) {
    std::vector<std::pair<const Finding*, std::int64_t>> kept;
    for (const auto& finding : findings) {
        if (finding.rule.safety != Safety::safe) continue;
        const auto it = stats.find(finding.id());
        if (it == stats.end() || it->second.selectedBytes <= 0) continue;
        kept.emplace_back(&finding, it->second.selectedBytes);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<const Finding*> out;
    for (std::size_t i = 0; i < kept.size() && i < 3; ++i) out.push_back(kept[i].first);
    return out;
}

// Either part may be missing, and with neither the result is empty. With a total of 1000, 200
// available and a headline of 50, the text goes from 20% to 25%. A headline of 4 rounds to 20%
// both times, so that part is left out.
QString heroSubline(const DiskInfo& disk, std::int64_t headlineBytes, std::int64_t reviewableBytes) {
    QStringList parts;
    if (disk.total >= 1) {
        const double total = double(disk.total);
        const int now = percentOf(double(disk.available) / total);
        const int after = percentOf(double(bytes::add(disk.available, bytes::atLeastZero(headlineBytes))) / total);
        if (now != after) parts << QStringLiteral("That would take you from %1% to %2% free").arg(now).arg(after);
    }
    if (reviewableBytes >= 1)
        parts << QStringLiteral("+ ") + formatBytes(reviewableBytes) + QStringLiteral(" more to review");
    return parts.join(QStringLiteral(" · "));
}

// Names at most two review findings, largest first, by their full size instead of their selected
// bytes; those with no clean action are skipped. Sizes 5, 9 and 7 name the second and third. The
// leading space lets the result follow other text directly, and an empty result adds nothing.
QString reviewNames(const std::vector<Finding>& findings) {
    std::vector<std::pair<const Finding*, std::int64_t>> kept;
    for (const auto& finding : findings)
        if (finding.rule.safety == Safety::review && finding.rule.action != CleanAction::none)
            kept.emplace_back(&finding, finding.bytes());
    if (kept.empty()) return {};
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    QStringList names{displayText(kept[0].first->rule.name)};
    if (kept.size() > 1) names << displayText(kept[1].first->rule.name);
    return QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Held at zero: with 10 available and 30 freed the result is 0, not -20.
std::int64_t freeBefore(std::int64_t available, std::int64_t freed) {
    return bytes::atLeastZero(bytes::subtract(available, freed));
}

// The sign is written separately from the formatted magnitude, and zero takes the plus.
QString signedSize(std::int64_t n) {
    // The magnitude of the most negative count is one past the largest; the formatter's text for
    // the largest is the same to its shown digits.
    const std::int64_t magnitude =
        n < 0 ? (n == std::numeric_limits<std::int64_t>::min() ? std::numeric_limits<std::int64_t>::max() : -n) : n;
    return (n < 0 ? QStringLiteral("\u2212") : QStringLiteral("+")) + formatBytes(magnitude);
}

// No growth record means the tile is waiting; a record with an empty top list still shows its
// total, without rows. Rows are keyed by position, so when the ranking changes the rows keep their
// places and take new texts.
Tile growthTile(const std::optional<Growth>& growth) {
    Tile tile;
    tile.label = QStringLiteral("Grew this week");
    if (!growth) {
        tile.waiting = true;
        return tile;
    }
    tile.value = signedSize(growth->total);
    for (std::size_t i = 0; i < growth->top.size(); ++i)
        tile.rows.push_back({QString::number(i), displayText(growth->top[i].label), signedSize(growth->top[i].delta)});
    return tile;
}

// Takes the first three files as they come and does not sort, so the caller must pass the largest
// first. The sum covers only the files shown. Keys come from the paths, so a row follows its file
// when its rank changes.
Tile filesTile(const std::vector<BigFile>& files) {
    Tile tile;
    tile.label = QStringLiteral("Biggest files");
    if (files.empty()) {
        tile.sub = QStringLiteral("No files over 100 MB");
        return tile;
    }
    const std::size_t k = std::min<std::size_t>(files.size(), 3);
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < k; ++i) {
        sum = bytes::addCount(sum, files[i].bytes);
        tile.rows.push_back(
            {encodedPath(files[i].path), displayText(lastComponent(files[i].path)), formatBytes(files[i].bytes)});
    }
    tile.value = formatBytes(sum);
    tile.sub = files.size() == 1 ? QStringLiteral("in your biggest file")
                                 : QStringLiteral("in your top %1 files").arg(qulonglong(k));
    return tile;
}

namespace {

// The bytes of `apps` on disk: each app's own, and each data folder once, however many copies of
// an app use it.
std::int64_t bytesOnDisk(const std::vector<const AppInfo*>& apps) {
    // Data folders are told apart by path. Two copies of an app at 100 bytes each that share a
    // folder of 40 give 240, not 280. A folder of unknown size adds nothing.
    std::int64_t sum = 0;
    std::set<std::string> counted;
    for (const AppInfo* app : apps) {
        sum = bytes::addCount(sum, app->bundle.bytes);
        for (const auto& location : app->data)
            if (counted.insert(location.path).second) sum = bytes::addCount(sum, location.bytes.value_or(0));
    }
    return sum;
}

}  // namespace

// Shows unused apps if there are any, otherwise the biggest. Row sizes are per app, so a data
// folder shared by two listed apps is in both rows but only once in the tile's figure, and the
// rows can add up to more than it.
Tile appsTile(const std::vector<AppInfo>& inventory, const std::vector<AppBundle>& bundles, bool storageKnown,
              Date now) {
    Tile tile;
    // Apple's apps are kept out of the unused list only; the biggest apps further down include
    // them.
    std::vector<AppInfo> candidates;
    for (const auto& app : inventory)
        if (!app.isApple) candidates.push_back(app);
    std::vector<AppInfo> unused = AppsModel::unused(candidates, now, 90);
    std::stable_sort(unused.begin(), unused.end(),
                     [](const AppInfo& a, const AppInfo& b) { return a.totalBytes() > b.totalBytes(); });
    if (!unused.empty()) {
        tile.label = QStringLiteral("Apps you don't use");
        // These pointers lead into `unused`, which must not be changed after this.
        std::vector<const AppInfo*> counted;
        for (const auto& app : unused) counted.push_back(&app);
        tile.value = formatBytes(bytesOnDisk(counted));
        tile.sub = unused.size() == 1 ? QStringLiteral("1 app not opened in 90 days")
                                      : QStringLiteral("%1 apps not opened in 90 days").arg(qulonglong(unused.size()));
        for (std::size_t i = 0; i < unused.size() && i < 3; ++i)
            tile.rows.push_back({encodedPath(unused[i].bundle.path),
                                 displayText(AppsModel::listedName(unused[i], inventory)),
                                 formatBytes(unused[i].totalBytes())});
        return tile;
    }

    // The apps and figures the Apps screen lists: each app with the data it keeps.
    tile.label = QStringLiteral("Biggest apps");
    // An empty inventory means "No apps found" only when storage is known and there are no bundles
    // either. The call made without a session passes false and so reads as still sizing.
    if (inventory.empty()) {
        // Bundles sized before their inventory is made are not listed anywhere yet.
        tile.sub =
            storageKnown && bundles.empty() ? QStringLiteral("No apps found") : QStringLiteral("Sizing apps\u2026");
        return tile;
    }
    // Sorts pointers to spare copying the records; they are used only while the caller's inventory
    // is alive.
    std::vector<const AppInfo*> sorted;
    sorted.reserve(inventory.size());
    for (const auto& app : inventory) sorted.push_back(&app);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const AppInfo* a, const AppInfo* b) { return a->totalBytes() > b->totalBytes(); });
    // The figure counts the apps its line counts, as Apps and Storage do, not only the three listed.
    const std::int64_t sum = bytesOnDisk(sorted);
    for (std::size_t i = 0; i < sorted.size() && i < 3; ++i) {
        tile.rows.push_back({encodedPath(sorted[i]->bundle.path),
                             displayText(AppsModel::listedName(*sorted[i], inventory)),
                             formatBytes(sorted[i]->totalBytes())});
    }
    tile.value = formatBytes(sum);
    tile.sub = sorted.size() == 1 ? QStringLiteral("1 app") : QStringLiteral("%1 apps").arg(qulonglong(sorted.size()));
    return tile;
}

// The count is of the whole list, not of the few rows the hero card shows.
QString seeAllText(std::size_t findings) {
    return QStringLiteral("See all %1 \u2192")
        .arg(countNoun(std::int64_t(findings), QStringLiteral("finding"), QStringLiteral("findings")));
}

}  // namespace quillmoor::overview
