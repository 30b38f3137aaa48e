// SPDX-License-Identifier: GPL-3.0-or-later
#include "duplicates_rules.h"

#include <algorithm>

#include "app/components/text/formatters.h"
#include "support/byte_math.h"
#include "support/path_text.h"

namespace quillmoor::DuplicatesRules {

// Works out what the duplicates screen shows from the values handed in. syncShown trims a found
// set to the copies still there, and initialSelection gives the first ticks; chosen and
// chosenTotal then apply the same test, ticked and not kept, so the copies listed and the count in
// the footer agree. The pointers chosen returns lead into the groups passed in, which must outlive
// them unchanged. Of all this only ProgressThinner keeps state between calls, the time of its last
// pass.
bool syncShown(const DuplicateGroup& set, const std::string& keep, const std::set<std::string>& gone,
               DuplicateGroup& shown) {
    bool changed = false;
    // Another id means the files belong to another set or `shown` is fresh, so they are dropped
    // and the walk below fills them from `set`.
    if (shown.id != set.id) {
        shown.id = set.id;
        shown.files.clear();
        changed = true;
    }
    if (shown.keep != keep) {
        shown.keep = keep;
        changed = true;
    }
    if (!gone.empty() && std::erase_if(shown.files, [&](const auto& f) { return gone.contains(f.path); }) > 0)
        changed = true;
    // `shown` holds some of the set's copies, in the set's order: it is right unless a copy it
    // lacks is not gone (back from the Trash, or a fresh `shown`).
    std::size_t next = 0;
    bool lacking = false;
    // With a set of A, B, C, B gone and `shown` holding A, C: A matches, B is skipped as gone, C
    // matches, and the list stays. Once B is back it matches nothing and isn't gone, so the list
    // is made again.
    for (const auto& file : set.files) {
        if (next < shown.files.size() && shown.files[next].path == file.path) {
            ++next;
        } else if (!gone.contains(file.path)) {
            lacking = true;
            break;
        }
    }
    // A `next` short of the end means `shown` holds a copy the walk never matched, so that list is
    // made again too.
    if (!lacking && next == shown.files.size()) return changed;
    shown.files.clear();
    for (const auto& file : set.files)
        if (!gone.contains(file.path)) shown.files.push_back(file);
    return true;
}

std::set<std::string> initialSelection(const std::vector<DuplicateGroup>& found) {
    std::set<std::string> selected;
    for (const auto& group : found) {
        if (group.reclaimable() <= 0) continue;  // clones: moving a copy frees almost nothing
        for (const auto& file : group.files)
            if (file.path != group.keep) selected.insert(file.path);
    }
    return selected;
}

// A tick on the kept copy counts for nothing, so its path may stay in `selected` without the copy
// being chosen.
std::vector<Chosen> chosen(const std::vector<DuplicateGroup>& groups, const std::set<std::string>& selected) {
    std::vector<Chosen> sets;
    for (const auto& group : groups) {
        Chosen entry{&group, {}};
        for (const auto& file : group.files)
            if (file.path != group.keep && selected.contains(file.path)) entry.copies.push_back(&file);
        if (!entry.copies.empty()) sets.push_back(std::move(entry));
    }
    return sets;
}

ChosenTotal chosenTotal(const std::vector<DuplicateGroup>& groups, const std::set<std::string>& selected) {
    ChosenTotal total;
    if (selected.empty()) return total;
    for (const auto& group : groups)
        for (const auto& file : group.files)
            if (file.path != group.keep && selected.contains(file.path)) {
                ++total.count;
                total.bytes = bytes::addCount(total.bytes, file.reclaimable);
            }
    return total;
}

namespace {
QString copyNoun(std::int64_t count) {
    return count == 1 ? QStringLiteral("copy") : QStringLiteral("copies");
}
}  // namespace

QString footerText(ChosenTotal total, const QLocale& locale) {
    if (total.count == 0) return QStringLiteral("None selected");
    return formatCount(total.count, locale) + u' ' + copyNoun(total.count) + QStringLiteral(" selected · frees ") +
           formatBytes(total.bytes, locale);
}

QString moveText(std::int64_t count, const QLocale& locale) {
    if (count == 0) return QStringLiteral("Move to Trash…");
    return QStringLiteral("Move ") + formatCount(count, locale) + u' ' + copyNoun(count) + QStringLiteral(" to Trash…");
}

QString progressText(const Duplicates::Progress& progress, const QLocale& locale) {
    if (progress.comparing == 0)
        return QStringLiteral("Looking through your folders… ") + formatCount(progress.files, locale) +
               QStringLiteral(" files so far");
    return QStringLiteral("Comparing ") + formatCount(progress.compared, locale) + QStringLiteral(" of ") +
           formatCount(progress.comparing, locale) + QStringLiteral(" files with a twin in size…");
}

// QString::number writes plain digits without group separators, so 1200 sets read as 1200 in every
// locale.
QString summaryTitle(std::size_t sets) {
    return QString::number(qulonglong(sets)) + (sets == 1 ? QStringLiteral(" set") : QStringLiteral(" sets")) +
           QStringLiteral(" of duplicates");
}

QString summaryAmount(std::int64_t reclaimable, const QLocale& locale) {
    if (reclaimable < 1) return QStringLiteral("· they share their space");
    return QStringLiteral("· you can get back ") + formatBytes(reclaimable, locale);
}

QString searchedText(const std::optional<QDateTime>& searchedAt, const QDateTime& now, const QLocale& locale) {
    // A search time later than `now`, as after the clock was set back, gives negative seconds and
    // also reads as just now; at exactly 60 s the relative date takes over.
    if (!searchedAt) return {};
    // The text is made again each minute: a count of seconds would stand still until then.
    if (searchedAt->secsTo(now) < 60) return QStringLiteral("Searched just now");
    return QStringLiteral("Searched ") +
           formatRelativeDate(*searchedAt, now, DatePresentation::named, DateUnits::wide, locale);
}

QString leftOutText(const std::vector<Duplicates::LeftOut>& leftOut, std::string_view home, const QLocale& locale) {
    if (leftOut.empty()) return {};
    const auto why = [](Duplicates::LeftOutReason reason) {
        switch (reason) {
            case Duplicates::LeftOutReason::noPermission:
                return QStringLiteral("no permission to open it");
            case Duplicates::LeftOutReason::missing:
                return QStringLiteral("it isn't there");
            case Duplicates::LeftOutReason::notFolder:
                return QStringLiteral("it isn't a folder");
            case Duplicates::LeftOutReason::tooDeep:
                return QStringLiteral("nested too deep");
            case Duplicates::LeftOutReason::unreadable:
                break;
        }
        return QStringLiteral("it couldn't be read");
    };
    QString text = QStringLiteral("Not searched: ") + displayPath(leftOut.front().path, home) + QStringLiteral(" (") +
                   why(leftOut.front().reason) + QStringLiteral(")");
    // Only the first folder is named with its reason. With 3 left out `more` is 2, and with 1 it
    // is 0 and nothing is added.
    if (const auto more = static_cast<std::int64_t>(leftOut.size()) - 1; more > 0) {
        text += QStringLiteral(" and ") + formatCount(more, locale) +
                (more == 1 ? QStringLiteral(" more folder") : QStringLiteral(" more folders"));
    }
    return text;
}

QString displayPath(std::string_view path, std::string_view home) {
    // The home itself stays whole: the rows show what lies inside it.
    if (relativePath(path, home) == std::string()) return displayText(path);
    return displayText(tildePath(path, home));
}

QString modifiedText(const QDateTime& modified, const QLocale& locale) {
    return QStringLiteral("Modified ") + locale.toString(modified.date(), QLocale::ShortFormat);
}

bool ProgressThinner::pass(Clock::time_point now) {
    // Dropped reports leave last_ alone, so they don't put off the next pass: after a pass at 0
    // ms, reports at 100 and 150 ms are dropped and one at 151 ms passes.
    if (last_ && now - *last_ <= interval) return false;
    last_ = now;
    return true;
}

std::string ConfirmBatch::id() const {
    std::string joined;
    for (const auto& item : items) {
        // The second test is for an empty first path, which leaves `joined` empty: a later item
        // still gets its line feed, so an empty path and then "a" differ from "a" alone.
        if (!joined.empty() || &item != &items.front()) joined += '\n';
        joined += item.path;
    }
    return joined;
}

}  // namespace quillmoor::DuplicatesRules
