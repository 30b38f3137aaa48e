// SPDX-License-Identifier: GPL-3.0-or-later
#include "hover_trail.h"

#include <algorithm>

namespace quillmoor {

// Keeps the sources' places in order of entry: entering first removes the source's old place, then
// appends the new one, so a source never holds two and the last is the newest.
void HoverTrail::enter(Source source, Spot spot) {
    leave(source);
    places_.push_back({source, std::move(spot)});
}

void HoverTrail::leave(Source source) {
    std::erase_if(places_, [&](const Place& p) { return p.source == source; });
}

void HoverTrail::leave(Source source, std::string_view path) {
    // A late leave naming a row the source no longer holds matches nothing.
    std::erase_if(places_, [&](const Place& p) {
        return p.source == source && p.spot.kind == Spot::Kind::row && p.spot.path == path;
    });
}

const HoverTrail::Spot* HoverTrail::of(Source source) const {
    const auto it = std::find_if(places_.begin(), places_.end(), [&](const Place& p) { return p.source == source; });
    return it == places_.end() ? nullptr : &it->spot;
}

}  // namespace quillmoor
