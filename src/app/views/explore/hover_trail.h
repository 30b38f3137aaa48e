// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the pointer and the keyboard are on, on the chart and in the list, newest last: the
// read-out under the chart names the newest, and the chart lights it. Each source (the pointer on
// the chart, the chart's keys, the pointer on a row, the list's cursor, the pointer on the list's
// "Other") holds one place; entering one makes its source the newest, leaving drops it. A row's
// leave drops only the row it names: the pointer going from one row to the next may tell the new
// row's enter before the old row's leave, and the newest entered must still win.
// Thread: GUI thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmoor {

class HoverTrail {
public:
    enum class Source { chartPointer, chartKeys, rowPointer, listCursor, restPointer };

    // An arc of the chart, a row of the list (by path, with where the list had it: a hint), or
    // the list's "Other" row.
    struct Spot {
        enum class Kind { arc, row, rest };
        Kind kind = Kind::rest;
        int arc = -1;
        std::string path;
        int at = -1;

        static Spot ofArc(int index) { return {Kind::arc, index, {}, -1}; }
        static Spot ofRow(std::string path, int at = -1) { return {Kind::row, -1, std::move(path), at}; }
        static Spot ofRest() { return {}; }
        bool operator==(const Spot&) const = default;
    };

    void enter(Source source, Spot spot);
    void leave(Source source);
    // The pointer left the row at `path`: dropped only while the source still holds that row.
    void leave(Source source, std::string_view path);
    void clear() { places_.clear(); }

    // The newest place, none when nothing is pointed at or moved to.
    const Spot* newest() const { return places_.empty() ? nullptr : &places_.back().spot; }
    // What `source` holds, none when it holds nothing.
    const Spot* of(Source source) const;

private:
    struct Place {
        Source source;
        Spot spot;
    };
    std::vector<Place> places_;  // at most one per source, oldest first
};

}  // namespace quillmoor
