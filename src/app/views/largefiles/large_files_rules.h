// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The rules of the large-files screen that are not the engine's: which files the screen lists
// (the scan's, less the Trash and what was moved, plus what was put back), the texts of its
// summary, empty view, footer and last-opened cells, and what a rescan or an undo changes.
// Pure functions over values.

#include <QString>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/clean/undo_ledger.h"
#include "core/storage/large_files.h"

namespace quillmoor::LargeFilesRules {

// The files the filters choose from: the scan's top files outside the Trash, the put-back records
// the scan lacks (in the order they came back), less `gone`.
std::vector<BigFile> listable(const std::vector<BigFile>& top, std::string_view home, std::string_view homeTrash,
                              const std::vector<BigFile>& returned, const std::set<std::string>& gone);

// The pickers' choices, in the order shown.
inline constexpr LargeFiles::Threshold thresholds[] = {LargeFiles::Threshold::gb1, LargeFiles::Threshold::mb500,
                                                       LargeFiles::Threshold::mb100};
inline constexpr LargeFiles::KindFilter kinds[] = {LargeFiles::KindFilter::all, LargeFiles::KindFilter::videos,
                                                   LargeFiles::KindFilter::installers,
                                                   LargeFiles::KindFilter::archives};
// "1 GB", "500 MB", "100 MB"; "files", "videos", "installers", "archives".
QString thresholdWord(LargeFiles::Threshold over);
QString kindWord(LargeFiles::KindFilter kind);

// "3 files over 1 GB · 9.2 GB total · 1 not opened in a year".
QString summaryText(const LargeFiles::Summary& summary, LargeFiles::Threshold over);
// "No videos over 500 MB" and what to try.
QString emptyTitle(LargeFiles::KindFilter kind, LargeFiles::Threshold over);
QString emptyDetail(LargeFiles::Threshold over);
// The footer: "None selected" or "2 selected · 3.1 GB"; the move button's title.
QString selectionText(std::int64_t count, std::int64_t bytes);
QString moveText(std::int64_t count, std::int64_t bytes);

// The last-opened cell of a row: "just now" under a minute (and for a date after `now`).
struct Cell {
    enum class Look { checking, plain, faint };  // a placeholder bar, the primary ink, the tertiary
    Look look = Look::checking;
    QString text;  // "" while checking
    bool stale = false;
    QString help;  // the tool tip
    bool operator==(const Cell&) const = default;
};
Cell lastOpenedCell(const std::optional<LargeFiles::LastUse>& use, Date modified, Date now,
                    const LocalCalendar& calendar);

// The ticked paths a rescan unticks: those whose new record differs in size or modification time
// from the one they were ticked with (a path the new list lacks keeps its tick).
std::set<std::string> changedTicks(const std::set<std::string>& checked, const std::vector<BigFile>& before,
                                   const std::vector<BigFile>& after);

}  // namespace quillmoor::LargeFilesRules
