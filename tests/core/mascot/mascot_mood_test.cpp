// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/mascot/mascot_mood.h"

#include <gtest/gtest.h>

#include <cmath>

// The table below names only the inputs each case is about; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace quillmoor {
namespace {

using Phase = QuillmoorSession::Phase::Kind;
using Kind = MascotEvent::Kind;

// Pins down how mascot inputs become a mood, how a mood becomes a cell and a description, and how
// a pointer offset becomes a gaze cell. The tests pass literal values to free or static functions
// and compare the results, so they share no state and can run in any order. Together the expected
// values fix the time limits and which rule wins when several apply.
TEST(MascotMood, CellsAndWords) {
    EXPECT_EQ(mascotCell(MascotMood::idle), std::nullopt);
    EXPECT_EQ(mascotCell(MascotMood::smile), 0);
    EXPECT_EQ(mascotCell(MascotMood::laugh), 8);
    EXPECT_EQ(mascotDescription(MascotMood::idle), mascotDescription(MascotMood::smile));
    EXPECT_EQ(mascotDescription(MascotMood::sparkles), "busy tidying");
    EXPECT_EQ(mascotSheetNamed("raccoon-reactions"), MascotSheet::reactions);
    EXPECT_EQ(mascotSheetNamed("Raccoon-Reactions"), std::nullopt);
    EXPECT_EQ(mascotSheetName(MascotSheet::directions), "raccoon-directions");
}

TEST(MascotMood, RulesInOrder) {
    struct Case {
        const char* name;
        MascotInputs in;
        MascotMood mood;
    };
    // NaN compares false with every number, so a rule of the form "value below limit" does not
    // fire on it. Both NaN rows must end in smile.
    const double nan = std::nan("");
    // Rows with competing inputs fix the priority. At 3 percent free, 120.5 idle seconds give
    // sleepy even while tracking; without the idling, tracking gives idle; without tracking, low
    // disk gives wow.
    const std::vector<Case> cases = {
        {"fresh clean", {.lastEvent = MascotEvent{Kind::cleaned, 1.59}}, MascotMood::heart},
        {"clean at 1.6", {.lastEvent = MascotEvent{Kind::cleaned, 1.6}}, MascotMood::laugh},
        {"clean at 4.99", {.lastEvent = MascotEvent{Kind::cleaned, 4.99}}, MascotMood::laugh},
        {"clean at 5", {.lastEvent = MascotEvent{Kind::cleaned, 5.0}}, MascotMood::smile},
        {"clean in the future", {.lastEvent = MascotEvent{Kind::cleaned, -0.3}}, MascotMood::heart},
        {"clean beats a scan",
         {.phase = Phase::scanning, .lastEvent = MascotEvent{Kind::cleaned, 0.5}},
         MascotMood::heart},
        {"failure", {.lastEvent = MascotEvent{Kind::failed, 2.99}}, MascotMood::dizzy},
        {"old failure", {.lastEvent = MascotEvent{Kind::failed, 3.0}}, MascotMood::smile},
        {"cleaning", {.phase = Phase::cleaning}, MascotMood::sparkles},
        {"scanning", {.phase = Phase::scanning}, MascotMood::wow},
        {"done", {.phase = Phase::done}, MascotMood::smile},
        {"big find", {.headline = mascotBigFind, .lastEvent = MascotEvent{Kind::found, 2.0}}, MascotMood::starEyes},
        {"just under", {.headline = mascotBigFind - 1, .lastEvent = MascotEvent{Kind::found, 2.0}}, MascotMood::smile},
        {"find while scanning",
         {.phase = Phase::scanning, .headline = mascotBigFind, .lastEvent = MascotEvent{Kind::found, 2.0}},
         MascotMood::wow},
        {"idle 120", {.idleSeconds = 120}, MascotMood::smile},
        {"idle 120.5", {.freePercent = 3, .idleSeconds = 120.5, .tracksCursor = true}, MascotMood::sleepy},
        {"tracking", {.freePercent = 3, .tracksCursor = true}, MascotMood::idle},
        {"low disk", {.freePercent = 3}, MascotMood::wow},
        {"at threshold", {.freePercent = 10}, MascotMood::smile},
        {"nan free", {.freePercent = nan}, MascotMood::smile},
        {"nan age", {.lastEvent = MascotEvent{Kind::cleaned, nan}}, MascotMood::smile},
    };
    for (const auto& c : cases) EXPECT_EQ(mascotMood(c.in), c.mood) << c.name;
}

TEST(MascotMood, NextChange) {
    EXPECT_EQ(mascotNextChange(std::nullopt), std::nullopt);
    // The result is the time left until the next limit: 1.6 - 1.0 = 0.6 here, 5 - 1.6 = 3.4 once
    // the first limit is reached, and 1.6 + 0.3 = 1.9 for an event dated in the future.
    EXPECT_DOUBLE_EQ(*mascotNextChange(MascotEvent{Kind::cleaned, 1.0}), 0.6);
    EXPECT_DOUBLE_EQ(*mascotNextChange(MascotEvent{Kind::cleaned, 1.6}), 3.4);
    EXPECT_DOUBLE_EQ(*mascotNextChange(MascotEvent{Kind::cleaned, -0.3}), 1.9);
    EXPECT_EQ(mascotNextChange(MascotEvent{Kind::cleaned, 5.0}), std::nullopt);
    EXPECT_EQ(mascotNextChange(MascotEvent{Kind::cleaned, 7}), std::nullopt);
    EXPECT_DOUBLE_EQ(*mascotNextChange(MascotEvent{Kind::found, 0}), 2.5);
}

TEST(MascotGaze, CellOfThePointerDirection) {
    struct Case {
        double dx, dy, deadZone;
        int cell;
    };
    const double half = std::tan(M_PI / 8);  // an angle of exactly half a step
    // Cells run row by row through a 3 by 3 grid with positive dy in the first row, so (0, 10) is
    // 1 and the centre is 4. The offset (3, 4) is exactly 5 long and still falls inside a dead
    // zone of 5. Both signs of zero are tried because they can put the angle of a leftward pointer
    // at plus or minus pi.
    const std::vector<Case> cases = {
        {3, 4, 5, 4},  {-10, 0, 0, 3}, {-10, -0.0, 0, 3}, {10, 10, 0, 2},  {0, 0, 0, 4},    {10, 0, 1, 5},
        {0, 10, 1, 1}, {0, -10, 1, 7}, {-10, -10, 1, 6},  {10, -10, 1, 8}, {-10, 10, 1, 0}, {std::nan(""), 1, 1, 4},
    };
    for (const auto& c : cases) EXPECT_EQ(MascotGaze::cell(c.dx, c.dy, c.deadZone), c.cell) << c.dx << "," << c.dy;
    // The switch lies at dy = 10 * tan(22.5 degrees), about 4.142. A hair beyond it the cell is
    // the diagonal 2 instead of 5, or 8 when mirrored.
    EXPECT_EQ(MascotGaze::cell(10, 10 * half * 1.0000001, 0), 2);
    EXPECT_EQ(MascotGaze::cell(10, -10 * half * 1.0000001, 0), 8);
}

}  // namespace
}  // namespace quillmoor
