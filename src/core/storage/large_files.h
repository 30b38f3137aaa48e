// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// LargeFiles: the rules behind the large-files list: which of a scan's top files are listed, in
// which order, when a file counts as not opened for a while, the totals line and the short folder
// text of a row. Pure functions over values; any thread.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/scan/scan_extras.h"
#include "support/calendar.h"

namespace quillmoor {

class LargeFiles {
public:
    enum class Threshold : std::int64_t { gb1 = 1'000'000'000, mb500 = 500'000'000, mb100 = 100'000'000 };
    // The threshold with this raw value; nullopt for any other number.
    static std::optional<Threshold> threshold(std::int64_t raw);

    enum class KindFilter { all, videos, installers, archives };
    enum class Sort { size, lastOpened };

    // When a file was last opened, as the application's lookup found it.
    struct LastUse {
        // `unrecorded`: the file lies on a disk that records no access times.
        enum class Type { opened, never, missing, unrecorded };
        Type type = Type::never;
        Date date;  // only for `opened`

        static LastUse openedAt(Date d) { return {Type::opened, d}; }
        static LastUse neverOpened() { return {Type::never, {}}; }
        static LastUse gone() { return {Type::missing, {}}; }
        static LastUse notRecorded() { return {Type::unrecorded, {}}; }
        bool operator==(const LastUse& other) const {
            return type == other.type && (type != Type::opened || date == other.date);
        }
    };
    using Uses = std::map<std::string, LastUse>;  // by path; a file not looked up yet has no entry

    struct Summary {
        std::int64_t files = 0;
        std::int64_t bytes = 0;
        std::optional<std::int64_t> notOpenedInAYear;  // absent while a file has no entry yet
        bool operator==(const Summary&) const = default;
    };

    // Without the files in the user's Trash: "<home>/.Trash/" in any letter case, and everything
    // inside `homeTrash` (the home Trash folder, an absolute path; "" for none). Trash folders of
    // other volumes stay.
    static std::vector<BigFile> outsideTrash(const std::vector<BigFile>& files, std::string_view home,
                                             std::string_view homeTrash);
    // Files of at least the threshold's bytes and of the filter's kind.
    static std::vector<BigFile> filter(const std::vector<BigFile>& files, Threshold over, KindFilter kind);
    static bool passes(const BigFile& file, Threshold over, KindFilter kind);
    // By size: largest first, then by path. By last opened: never opened first, then oldest use
    // first, then files whose use is unknown (missing, unrecorded, not looked up); equal keys
    // largest first, then by path.
    static std::vector<BigFile> sorted(const std::vector<BigFile>& files, Sort by, const Uses& use);
    // The same order of `files[picked[0]]`, `files[picked[1]]`...: the picked indexes sorted.
    static std::vector<std::size_t> order(const std::vector<BigFile>& files, std::vector<std::size_t> picked, Sort by,
                                          const Uses& use);
    // Whether the file was last opened (or, never opened, modified) before `now` less `months`.
    static bool isStale(const std::optional<LastUse>& use, Date modified, int months, Date now,
                        const LocalCalendar& calendar);
    static Summary summary(const std::vector<BigFile>& files, const Uses& use, Date now, const LocalCalendar& calendar);
    // "Home" for a file directly in `home`; "Documents › Work" below it; otherwise the parent path.
    static std::string location(std::string_view path, std::string_view home);
};

}  // namespace quillmoor
