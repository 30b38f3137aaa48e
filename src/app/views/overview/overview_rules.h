// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The overview's rules: which main card shows (the moment), the footer's text, the hero card's
// top findings and subline, the all-tidy card's figures and review names, and the three insight
// tiles. Pure: each reads only its arguments (the apps tile takes the current date). Byte texts
// come from formatBytes, counts from the current locale unless one is given.
//
// Every share and percentage of the disk is held to [0, 1] / [0, 100]: a disk reporting more free
// space than its size (or a clean's headline that would push it there: Trash moves free nothing,
// shared extents free less than their size) never reads as more than 100 % free.

#include <QLocale>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/components/findings/finding_stats.h"
#include "core/apps/app_info.h"
#include "core/findings/finding.h"
#include "core/scan/scan_extras.h"
#include "core/scan/scan_types.h"
#include "core/storage/app_bundle.h"
#include "core/storage/history_entry.h"
#include "support/date.h"

namespace quillmoor::overview {

// The main card: scanning while no scan summary is known, ready while something is selected to
// clean (headline of at least 1 byte), else tidy. A rescan over a known summary keeps its moment.
enum class Moment { scanning, ready, tidy };
Moment momentOf(const std::optional<ScanSummary>& summary, std::int64_t headlineBytes);

// Full Disk Access as the loader knows it; unknown (not probed yet) reads as granted.
enum class Access { unknown, denied, granted };

// A scan's duration: below 10 s the larger of it and 0.1 with at most one fraction digit ("0.1",
// "9.9", "2"); from 10 s on the whole seconds, halves away from zero, without grouping ("13").
// "" for a duration that is not a number, infinite or negative (a damaged cache).
QString durationText(double seconds, const QLocale& locale = QLocale());

// "Home folder access on" ("Full Disk Access off" when a test forces access off: on Linux the
// whole home is always readable, so there is no macOS-style grant to name), then, once a scan summary is known, " · " +
// the file count in compact notation + " files scanned" + (" in " + duration + " s" when the duration has a text).
QString footerText(Access access, const std::optional<ScanSummary>& summary, const QLocale& locale = QLocale());

// Available over total as a percentage rounded half away from zero, held to [0, 100]; 0 for a
// total below 1.
int freePercent(std::int64_t available, std::int64_t total);
// Available over total, held to [0, 1]; 0 for a total below 1.
double freeFraction(std::int64_t available, std::int64_t total);

// The hero card's top findings: safe findings with selected bytes, largest selected first (ties
// keep the given order), at most three. A finding without figures is left out.
std::vector<const Finding*> topFindings(const std::vector<Finding>& findings,
                                        const std::unordered_map<std::string, FindingStats>& stats);

// "That would take you from A% to B% free" (only when the disk has a size and the rounded shares
// differ) and "+ X more to review" (only for reviewable bytes of at least 1), joined with " · ".
// The hero's link to Cleanup: "See all 3 findings →", "See all 1 finding →".
QString seeAllText(std::size_t findings);

QString heroSubline(const DiskInfo& disk, std::int64_t headlineBytes, std::int64_t reviewableBytes);

// The names of the two largest review findings that can be acted on, each as its rule writes it:
// " (Old downloads, Trash)"; "" when there is none.
QString reviewNames(const std::vector<Finding>& findings);

// The all-tidy card's "was" figure: available less freed today, never below 0.
std::int64_t freeBefore(std::int64_t available, std::int64_t freed);

// "+" for 0 or more, U+2212 for less, then the byte text of the magnitude.
QString signedSize(std::int64_t bytes);

// One insight tile: caption, optional figure and line, rows of name and value, and for the growth
// tile without history the two notes in place of rows.
struct Tile {
    struct Row {
        QString key;
        QString name;
        QString value;
        bool operator==(const Row&) const = default;
    };
    QString label;
    QString value;  // "" = no figure
    QString sub;    // "" = no line
    std::vector<Row> rows;
    bool waiting = false;  // growth unknown: "Check back in a week" and its explanation
    bool operator==(const Tile&) const = default;
};

Tile growthTile(const std::optional<Growth>& growth);
Tile filesTile(const std::vector<BigFile>& topFiles);
// Unused apps (not shipped with the system, last opened 90 days or more before `now`), else the
// biggest apps of the inventory; either way each app with the figure the Apps screen gives it (its
// files and the data it keeps), the three largest listed, and the figure and its line counting the
// same apps: all of them. "No apps found" once storage is measured with neither bundles nor
// inventory; bundles without their inventory yet are still being sized.
Tile appsTile(const std::vector<AppInfo>& inventory, const std::vector<AppBundle>& bundles, bool storageKnown,
              Date now);

}  // namespace quillmoor::overview
