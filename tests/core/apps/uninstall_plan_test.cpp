// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/apps/uninstall_plan.h"

#include <gtest/gtest.h>

namespace quillmoor {
namespace {

AppInfo app(std::vector<DataLocation> data, bool shared = false) {
    AppInfo a;
    a.bundle = {"/Applications/Notes.app", "tld.maker.Notes", "Notes", 1000};
    a.data = std::move(data);
    a.sharedID = shared;
    return a;
}

TEST(UninstallPlan, BundleAloneIsTicked) {
    const UninstallPlan plan(app({}));
    ASSERT_EQ(plan.items.size(), 1u);
    EXPECT_EQ(plan.items[0], (UninstallItem{"Notes.app", "/Applications/Notes.app", 1000, true, true, true}));
    EXPECT_EQ(plan.selectedBytes(), 1000);
    EXPECT_EQ(plan.id(), "/Applications/Notes.app");
    EXPECT_EQ(plan.refusal, std::nullopt);
}

TEST(UninstallPlan, LabelsNotesAndTicksPerLocation) {
    const std::vector<DataLocation> data{{DataLocationKind::applicationSupport, "/h/AS/Notes", 10},
                                         {DataLocationKind::preferences, "/h/P/tld.maker.Notes.plist", 20},
                                         {DataLocationKind::caches, "/h/C/tld.maker.Notes", std::nullopt},
                                         {DataLocationKind::preferences, "/h/P/x.plist", std::nullopt},
                                         {DataLocationKind::logs, "/h/L/Notes", 40},
                                         {DataLocationKind::webKit, "/h/W/tld.maker.Notes", 80}};
    UninstallPlan plan(app(data));
    const std::vector<UninstallItem> expected{
        {"Notes.app", "/Applications/Notes.app", 1000, true, true, true},
        {"Application Support", "/h/AS/Notes", 10, true, false, true},
        {"Settings \u00B7 keep if you might reinstall", "/h/P/tld.maker.Notes.plist", 20, false, false, true},
        {"Caches \u00B7 Needs Full Disk Access", "/h/C/tld.maker.Notes", 0, false, false, false},
        {"Settings \u00B7 Needs Full Disk Access", "/h/P/x.plist", 0, false, false, false},
        {"Saved state & logs", "/h/L/Notes", 40, true, false, true},
        {"Web data", "/h/W/tld.maker.Notes", 80, true, false, true}};
    EXPECT_EQ(plan.items, expected);
    EXPECT_EQ(plan.selectedBytes(), 1130);
    plan.items[2].selected = true;
    plan.items[3].selected = true;  // unmeasured: never counts
    EXPECT_EQ(plan.selectedBytes(), 1150);

    const UninstallPlan shared(app(data, true));
    EXPECT_EQ(shared.items[0].selected, true);
    EXPECT_EQ(shared.items[1].label, "Application Support \u00B7 Another copy of Notes still uses this");
    EXPECT_EQ(shared.items[2].label, "Settings \u00B7 Another copy of Notes still uses this");
    EXPECT_EQ(shared.items[3].label, "Caches \u00B7 Needs Full Disk Access");
    for (std::size_t i = 1; i < shared.items.size(); ++i) EXPECT_FALSE(shared.items[i].selected) << i;
    EXPECT_EQ(shared.selectedBytes(), 1000);
}

TEST(UninstallPlan, FlatpakAppItselfIsRefusedButItsDataIsListed) {
    AppInfo paint;
    paint.bundle = {"/home/u/.local/share/flatpak/app/org.example.Paint", "org.example.Paint", "Paint", 5000};
    paint.data = {{DataLocationKind::caches, "/home/u/.var/app/org.example.Paint/cache", 10}};
    const UninstallPlan plan(paint);
    EXPECT_EQ(plan.refusal, "Remove Paint with your software manager \u2014 its data can be cleaned here afterwards");
    EXPECT_FALSE(plan.items[0].selected);
    EXPECT_TRUE(plan.items[1].selected);
    EXPECT_EQ(plan.selectedBytes(), 10);
}

}  // namespace
}  // namespace quillmoor
