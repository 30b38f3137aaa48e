// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/mascot/mascot_mood.h"

#include <cmath>
#include <vector>

#include "support/floor_mod.h"

namespace quillmoor {

// Picks the raccoon's mood from the session phase, the last event and the idle and pointer inputs,
// and maps moods to cells, words and sheets, and pointer offsets to gaze cells. The age limits for
// events stand both in the mood rule and in the next-change rule, so they must be changed
// together. Reaction cells follow the enum order: smile, value 1, takes cell 0 and laugh, value 9,
// takes cell 8, so reordering the moods shifts the pictures.
std::optional<int> mascotCell(MascotMood mood) {
    if (mood == MascotMood::idle) return std::nullopt;
    return static_cast<int>(mood) - 1;
}

std::string_view mascotDescription(MascotMood mood) {
    switch (mood) {
        case MascotMood::idle:
        case MascotMood::smile:
            return "happy";
        case MascotMood::heart:
            return "delighted";
        case MascotMood::sparkles:
            return "busy tidying";
        case MascotMood::wow:
            return "surprised";
        case MascotMood::starEyes:
            return "amazed";
        case MascotMood::blush:
            return "bashful";
        case MascotMood::sleepy:
            return "asleep";
        case MascotMood::dizzy:
            return "dizzy";
        case MascotMood::laugh:
            return "laughing";
    }
    // Reached only by a value outside the enum; each named mood returns above.
    return "happy";
}

MascotMood mascotMood(const MascotInputs& in) {
    using Kind = MascotEvent::Kind;
    using Phase = QuillmoorSession::Phase::Kind;
    const auto& event = in.lastEvent;
    if (event && event->kind == Kind::cleaned) {
        // At age 1.6 exactly the heart gives way to the laugh, and at 5.0 the event no longer
        // counts.
        if (event->age < 1.6) return MascotMood::heart;
        if (event->age < 5.0) return MascotMood::laugh;
    }
    if (event && event->kind == Kind::failed && event->age < 3.0) return MascotMood::dizzy;
    if (in.phase == Phase::cleaning) return MascotMood::sparkles;
    if (in.phase == Phase::scanning) return MascotMood::wow;
    // For whole bytes this means "at least mascotBigFind": exactly 10,000,000,000 qualifies.
    if (event && event->kind == Kind::found && event->age < 2.5 && in.headline > mascotBigFind - 1)
        return MascotMood::starEyes;
    if (in.idleSeconds > 120) return MascotMood::sleepy;
    if (in.tracksCursor) return MascotMood::idle;
    // Reached only when the pointer is not tracked, so low space never interrupts the following
    // eyes.
    if (in.freePercent < in.threshold) return MascotMood::wow;
    return MascotMood::smile;
}

std::optional<double> mascotNextChange(const std::optional<MascotEvent>& event) {
    if (!event) return std::nullopt;
    std::vector<double> points;
    switch (event->kind) {
        case MascotEvent::Kind::found:
            points = {2.5};
            break;
        case MascotEvent::Kind::cleaned:
            points = {1.6, 5.0};
            break;
        case MascotEvent::Kind::failed:
            points = {3.0};
            break;
    }
    // The points must ascend, as the first one still ahead is taken. A clean aged 2 s gives 5.0 -
    // 2 = 3 s; one aged exactly 1.6 s gives 3.4 s.
    for (const double point : points) {
        if (point > event->age) return point - event->age;
    }
    return std::nullopt;
}

namespace MascotGaze {

int cell(double dx, double dy, double deadZone) {
    if (std::isnan(dx) || std::isnan(dy) || std::isnan(deadZone)) return centre;
    // Comparing squares needs no root; an offset exactly on the edge of the dead zone still counts
    // as inside.
    if (dx * dx + dy * dy <= deadZone * deadZone) return centre;
    // std::round rounds halves away from zero, as the direction rule wants.
    const auto k = static_cast<int>(std::round(std::atan2(dy, dx) / (M_PI / 4)));
    // Ordered by 45-degree steps counterclockwise from the right, with cells numbered row by row
    // from the top left. Straight up gives k = 2 and cell 1; k runs from -4 to 4, and both ends
    // mean left, cell 3.
    static constexpr int cells[8] = {5, 2, 1, 0, 3, 6, 7, 8};
    return cells[floorMod(k + 8, 8)];
}

}  // namespace MascotGaze

std::string_view mascotSheetName(MascotSheet sheet) {
    return sheet == MascotSheet::directions ? "raccoon-directions" : "raccoon-reactions";
}

std::optional<MascotSheet> mascotSheetNamed(std::string_view name) {
    if (name == "raccoon-directions") return MascotSheet::directions;
    if (name == "raccoon-reactions") return MascotSheet::reactions;
    return std::nullopt;
}

}  // namespace quillmoor
