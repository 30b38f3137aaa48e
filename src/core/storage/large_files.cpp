// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/storage/large_files.h"

#include <algorithm>
#include <limits>

#include "support/byte_math.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

// Selects, orders and totals a list of large files, keeping nothing between calls. `outsideTrash`
// and `filter` return reduced copies, while `sorted` hands all indexes to `order`, which does the
// actual sorting. What is known of a file's last use is turned into a sort key by `sortKey` and
// into a yes or no by `usedBefore`, which `isStale` and `summary` share. Folder prefixes get a
// trailing slash before they are compared, so /home/al doesn't match /home/alan.
std::string withSlash(std::string_view folder) {
    std::string out(folder);
    if (!out.ends_with('/')) out += '/';
    return out;
}

// An empty result means no restriction, and `passes` then accepts every kind. The switch has no
// default, so compilers can warn when an enumerator is added without a case.
std::optional<FileKind> kindOf(LargeFiles::KindFilter filter) {
    switch (filter) {
        case LargeFiles::KindFilter::videos:
            return FileKind::video;
        case LargeFiles::KindFilter::installers:
            return FileKind::installer;
        case LargeFiles::KindFilter::archives:
            return FileKind::archive;
        case LargeFiles::KindFilter::all:
            break;
    }
    return std::nullopt;
}

// Never opened sorts before any real date, missing and unknown after every one.
double sortKey(const LargeFiles::Uses& use, const std::string& path) {
    const auto found = use.find(path);
    if (found == use.end()) return std::numeric_limits<double>::max();
    switch (found->second.type) {
        case LargeFiles::LastUse::Type::opened:
            return found->second.date.sinceReference();
        case LargeFiles::LastUse::Type::never:
            return std::numeric_limits<double>::lowest();
        case LargeFiles::LastUse::Type::missing:
        case LargeFiles::LastUse::Type::unrecorded:
            break;
    }
    return std::numeric_limits<double>::max();
}

}  // namespace

std::optional<LargeFiles::Threshold> LargeFiles::threshold(std::int64_t raw) {
    for (const Threshold t : {Threshold::gb1, Threshold::mb500, Threshold::mb100}) {
        // Only exact values match: 500000000 gives `mb500`, while 200000000 gives nothing and is
        // not rounded to a neighbour.
        if (static_cast<std::int64_t>(t) == raw) return t;
    }
    return std::nullopt;
}

std::vector<BigFile> LargeFiles::outsideTrash(const std::vector<BigFile>& files, std::string_view home,
                                              std::string_view homeTrash) {
    // Both sides are lowered, so the home part matches in any ASCII letter case too. For /home/Al
    // the prefix is /home/al/.trash/, and its final slash keeps a folder such as .trash-old in the
    // list.
    const std::string macTrash = asciiLower(withSlash(home)) + ".trash/";
    std::vector<BigFile> out;
    for (const BigFile& file : files) {
        if (asciiLower(file.path).starts_with(macTrash)) continue;
        if (!homeTrash.empty() && isWithin(file.path, homeTrash)) continue;
        out.push_back(file);
    }
    return out;
}

bool LargeFiles::passes(const BigFile& file, Threshold over, KindFilter kind) {
    const auto wanted = kindOf(kind);
    // A file of exactly the threshold's size passes.
    return file.bytes >= static_cast<std::int64_t>(over) && (!wanted || file.kind == *wanted);
}

std::vector<BigFile> LargeFiles::filter(const std::vector<BigFile>& files, Threshold over, KindFilter kind) {
    std::vector<BigFile> out;
    for (const BigFile& file : files)
        if (passes(file, over, kind)) out.push_back(file);
    return out;
}

std::vector<BigFile> LargeFiles::sorted(const std::vector<BigFile>& files, Sort by, const Uses& use) {
    std::vector<std::size_t> all(files.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    std::vector<BigFile> out;
    out.reserve(files.size());
    for (const std::size_t i : order(files, std::move(all), by, use)) out.push_back(files[i]);
    return out;
}

// `picked` may be any subset, but each index must be valid for `files`, since they are used
// unchecked. The result holds indexes into `files`, not positions in `picked`.
std::vector<std::size_t> LargeFiles::order(const std::vector<BigFile>& files, std::vector<std::size_t> picked, Sort by,
                                           const Uses& use) {
    const auto bySize = [&](std::size_t a, std::size_t b) {
        // The path decides between equal sizes, so the order doesn't depend on how the files came
        // in.
        return files[a].bytes != files[b].bytes ? files[a].bytes > files[b].bytes : files[a].path < files[b].path;
    };
    if (by == Sort::size) {
        std::stable_sort(picked.begin(), picked.end(), bySize);
        return picked;
    }
    // Each key costs a map search by path, so it is worked out once per file here and not in every
    // comparison.
    std::vector<std::pair<double, std::size_t>> keyed;
    keyed.reserve(picked.size());
    for (const std::size_t i : picked) keyed.emplace_back(sortKey(use, files[i].path), i);
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : bySize(a.second, b.second);
    });
    for (std::size_t k = 0; k < keyed.size(); ++k) picked[k] = keyed[k].second;
    return picked;
}

namespace {

// Without a cut-off or a known use the answer is false, so doubt never marks a file as unused. A
// file never opened is judged by its modification date, which keeps a recent download from
// counting.
bool usedBefore(const std::optional<LargeFiles::LastUse>& use, Date modified, std::optional<Date> cutOff) {
    if (!cutOff || !use) return false;
    switch (use->type) {
        case LargeFiles::LastUse::Type::opened:
            return use->date < *cutOff;
        case LargeFiles::LastUse::Type::never:
            return modified < *cutOff;
        case LargeFiles::LastUse::Type::missing:
        case LargeFiles::LastUse::Type::unrecorded:  // no date to judge by: never counted as unused
            break;
    }
    return false;
}

}  // namespace

bool LargeFiles::isStale(const std::optional<LastUse>& use, Date modified, int months, Date now,
                         const LocalCalendar& calendar) {
    return usedBefore(use, modified, calendar.addingMonths(now, -months));
}

LargeFiles::Summary LargeFiles::summary(const std::vector<BigFile>& files, const Uses& use, Date now,
                                        const LocalCalendar& calendar) {
    Summary out;
    out.files = static_cast<std::int64_t>(files.size());
    std::int64_t stale = 0;
    bool complete = true;
    // Once for the list: the calendar asks the system's time zone rules on every call.
    const auto cutOff = calendar.addingMonths(now, -12);
    for (const BigFile& file : files) {
        // Size and file count cover the whole list, which is why a file without an entry doesn't
        // end the loop.
        out.bytes = bytes::add(out.bytes, file.bytes);
        const auto found = use.find(file.path);
        if (found == use.end()) {
            complete = false;
            continue;
        }
        if (usedBefore(found->second, file.modified, cutOff)) ++stale;
    }
    // One file without an entry withholds the count, as a partial number would look final. With
    // two stale files, a third not looked up gives no count, but a third marked `unrecorded` has
    // an entry and the count is 2.
    if (complete) out.notOpenedInAYear = stale;
    return out;
}

std::string LargeFiles::location(std::string_view path, std::string_view home) {
    std::string parent(parentPath(path));  // not const: returned as it is outside the home
    const std::string h = withSlash(home);
    if (parent + "/" == h) return "Home";
    // For the home /home/al, a file in /mnt/disk shows /mnt/disk, while
    // /home/al/Documents/Work/a.iso goes on to the loop and becomes "Documents › Work".
    if (!parent.starts_with(h)) return parent;
    std::string out;
    for (const std::string_view part : pathComponents(std::string_view(parent).substr(h.size()))) {
        if (!out.empty()) out += " \u203A ";
        out += part;
    }
    return out;
}

}  // namespace quillmoor
