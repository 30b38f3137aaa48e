// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The raccoon's pure model: its moods and their sprite cells, the rule that picks a mood from what
// the app observes, when an event's mood next changes, and which gaze cell a pointer offset
// gives. Nothing here draws, keeps state or reads a clock; any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/session/quillmoor_session.h"

namespace quillmoor {

enum class MascotMood { idle, smile, heart, sparkles, wow, starEyes, blush, sleepy, dizzy, laugh };

inline constexpr std::array<MascotMood, 10> allMascotMoods = {
    MascotMood::idle,     MascotMood::smile, MascotMood::heart,  MascotMood::sparkles, MascotMood::wow,
    MascotMood::starEyes, MascotMood::blush, MascotMood::sleepy, MascotMood::dizzy,    MascotMood::laugh};

// The moods a click on the raccoon may show, in order.
inline constexpr std::array<MascotMood, 6> mascotPokes = {MascotMood::smile,    MascotMood::heart, MascotMood::sparkles,
                                                          MascotMood::starEyes, MascotMood::blush, MascotMood::laugh};

// A finished scan whose selected findings reach this size earns star eyes.
inline constexpr std::int64_t mascotBigFind = 10'000'000'000;

// The mood's cell in the reactions sheet (0 top-left ... 8 bottom-right); none for idle, which is
// drawn from the directions sheet by gaze.
std::optional<int> mascotCell(MascotMood mood);
// The words that describe the mood ("happy", "delighted", ...), for accessibility.
std::string_view mascotDescription(MascotMood mood);

struct MascotEvent {
    enum class Kind { found, cleaned, failed };
    Kind kind = Kind::found;
    double age = 0;  // seconds since the event; negative counts as fresh

    bool operator==(const MascotEvent&) const = default;
};

struct MascotInputs {
    std::optional<QuillmoorSession::Phase::Kind> phase;  // none: the phase rules are skipped
    std::int64_t headline = 0;                           // bytes of the selected findings
    double freePercent = 100;
    std::optional<MascotEvent> lastEvent;
    double idleSeconds = 0;
    double threshold = 10;      // free share below which the raccoon is worried
    bool tracksCursor = false;  // the caller shows the idle raccoon whose eyes follow the pointer
};

// The first rule that applies, in this order: a fresh clean (heart, then laugh), a fresh failure
// (dizzy), a running clean or scan (sparkles, wow), a fresh big find (star eyes), idle over
// 120 s (sleepy), tracking the pointer (idle), little free space (wow), else smile. Comparisons
// are strict; one with NaN never applies.
MascotMood mascotMood(const MascotInputs& inputs);

// Seconds until the event's part of the mood next changes; none when it never changes again.
std::optional<double> mascotNextChange(const std::optional<MascotEvent>& event);

namespace MascotGaze {
inline constexpr int centre = 4;
// The cell of the 3 x 3 grid that lies in the pointer's direction (dx right, dy up, in points);
// the centre inside the dead zone or for NaN offsets.
int cell(double dx, double dy, double deadZone);
}  // namespace MascotGaze

enum class MascotSheet { directions, reactions };
inline constexpr int mascotSheetGrid = 3;
// "raccoon-directions" and "raccoon-reactions".
std::string_view mascotSheetName(MascotSheet sheet);
// Exactly those two names, case-sensitive.
std::optional<MascotSheet> mascotSheetNamed(std::string_view name);

}  // namespace quillmoor
