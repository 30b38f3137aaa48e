// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The rules of the duplicates screen, free of any object: which sets are shown, which copies are
// chosen, the screen's texts, the thinning of the finder's progress and the batch held while the
// move to the Trash is confirmed. Paths are bytes throughout; only texts for display are QString.
//
// Thread: any (pure functions), unless said.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/findings/finding.h"
#include "core/storage/duplicates.h"

namespace quillmoor::DuplicatesRules {

// The refusals of the trash flow; each follows a file name and " wasn't moved: ".
inline constexpr const char* keptChangedSinceSearch =
    "the copy you're keeping has changed since the search. Search again";
inline constexpr const char* copyChangedSinceSearch = "it has changed since the search. Search again";
inline constexpr const char* keptChanged = "the copy you're keeping has changed. Search again";

// Makes `shown` the shown form of one found set: its copies not moved (`gone`), in order, with
// the kept copy the user chose (`keep`). Only what differs is touched: moved copies are dropped
// in place, copies back from the Trash are copied from `set`. Returns whether `shown` changed.
// A set is shown while 2 copies or more are left.
bool syncShown(const DuplicateGroup& set, const std::string& keep, const std::set<std::string>& gone,
               DuplicateGroup& shown);
inline bool isShown(const DuplicateGroup& shown) {
    return shown.files.size() >= 2;
}

// The copies ticked after a search: every copy but the kept one, in sets that free something.
std::set<std::string> initialSelection(const std::vector<DuplicateGroup>& found);

// The chosen copies: ticked and not kept, set by set, copy by copy.
struct Chosen {
    const DuplicateGroup* group = nullptr;
    std::vector<const DuplicateFile*> copies;
};
std::vector<Chosen> chosen(const std::vector<DuplicateGroup>& groups, const std::set<std::string>& selected);
// How many copies are chosen and the bytes moving them frees (their `reclaimable`, saturating).
struct ChosenTotal {
    std::int64_t count = 0;
    std::int64_t bytes = 0;
    bool operator==(const ChosenTotal&) const = default;
};
ChosenTotal chosenTotal(const std::vector<DuplicateGroup>& groups, const std::set<std::string>& selected);

// "None selected" | "<n> copy/copies selected · frees <bytes>".
QString footerText(ChosenTotal total, const QLocale& locale = QLocale());
// "Move to Trash…" | "Move <n> copy/copies to Trash…".
QString moveText(std::int64_t count, const QLocale& locale = QLocale());

// The searching view's line: files listed while nothing is compared yet, then compared of comparing.
QString progressText(const Duplicates::Progress& progress, const QLocale& locale = QLocale());
// "<n> set(s) of duplicates".
QString summaryTitle(std::size_t sets);
// "· they share their space" below 1 byte, else "· you can get back <bytes>".
QString summaryAmount(std::int64_t reclaimable, const QLocale& locale = QLocale());
// "Searched <named relative date>" ("Searched just now" under a minute), "" without a date.
QString searchedText(const std::optional<QDateTime>& searchedAt, const QDateTime& now,
                     const QLocale& locale = QLocale());
// The folders a search could not look through, in one line: "Not searched: <first> (<why>)", then
// " and <n> more folder(s)"; "" when none was left out.
QString leftOutText(const std::vector<Duplicates::LeftOut>& leftOut, std::string_view home,
                    const QLocale& locale = QLocale());
// The path with the home folder written "~" (only when the path starts with home and "/").
QString displayPath(std::string_view path, std::string_view home);
// "Modified <short date>".
QString modifiedText(const QDateTime& modified, const QLocale& locale = QLocale());

// Thins the finder's reports on its own thread: a report passes when more than 0.15 s went by
// since the last one that passed; the first always passes.
class ProgressThinner {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds interval{150};
    bool pass(Clock::time_point now);

private:
    std::optional<Clock::time_point> last_;
};

// The batch awaiting the move-to-Trash confirmation: one pick per chosen copy in list order, and
// the kept copy of each pick's set as the search recorded it.
struct ConfirmBatch {
    std::vector<FindingItem> items;
    std::map<std::string, DuplicateFile> keeps;  // by the path of an item
    // The paths of `items` joined with line feeds. A name may hold a line feed itself, so two
    // different batches can share this text: it keys the sheet and nothing else.
    std::string id() const;
};

}  // namespace quillmoor::DuplicatesRules
