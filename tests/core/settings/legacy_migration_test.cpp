// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/legacy_migration.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/atomic_file.h"
#include "test_support/temp_dir.h"

namespace quillmoor {
namespace {

using platform::UserDefaults;
using test::TempDir;

// Three runs share one source: a fresh target takes the renamed keys, a target with its own value
// keeps it, and a repeat on the fresh one copies nothing. The last step depends on the marker the
// first run left in `fresh`.
TEST(LegacyMigration, CopiesOldKeysOnceWithoutOverwriting) {
    const auto source = UserDefaults::inMemory();
    source->set("ossel.general.idleDays", 30);
    source->set("ossel.trashedApps", platform::DefaultsValue::data("{}"));
    // This key has no ossel. prefix and still has to arrive, under the same name. The window frame
    // key has no prefix either but must stay behind, so unprefixed keys are not copied wholesale.
    source->set("SUEnableAutomaticChecks", true);
    source->set("NSWindow Frame main", "0 0 10 10");
    // The source holds the setting under both prefixes. The fresh target must end up with 30, so
    // the ossel. value wins over the 180 stored here.
    source->set("quillmoor.general.idleDays", 180);

    const auto fresh = UserDefaults::inMemory();
    LegacyMigration::migrateDefaults(source.get(), *fresh);
    EXPECT_EQ(fresh->integerValue("quillmoor.general.idleDays"), 30);
    EXPECT_EQ(fresh->dataValue("quillmoor.trashedApps"), "{}");
    EXPECT_EQ(fresh->boolValue("SUEnableAutomaticChecks"), true);
    EXPECT_FALSE(fresh->value("NSWindow Frame main"));
    EXPECT_FALSE(fresh->value("ossel.general.idleDays"));
    EXPECT_EQ(fresh->boolValue(LegacyMigration::markerKey), true);

    const auto existing = UserDefaults::inMemory();
    existing->set("quillmoor.general.idleDays", 90);
    LegacyMigration::migrateDefaults(source.get(), *existing);
    // The target's own 90 survives both 30 and 180, and the marker is set even though this key was
    // skipped.
    EXPECT_EQ(existing->integerValue("quillmoor.general.idleDays"), 90);
    EXPECT_EQ(existing->boolValue(LegacyMigration::markerKey), true);

    // A second run copies nothing, even values removed since.
    fresh->remove("quillmoor.general.idleDays");
    // The marker decides, not the absence of the key; otherwise the removed setting would look
    // unmigrated and 30 would come back.
    LegacyMigration::migrateDefaults(source.get(), *fresh);
    EXPECT_FALSE(fresh->value("quillmoor.general.idleDays"));
}

TEST(LegacyMigration, WithoutAnEarlierStoreOnlyTheMarkerIsSet) {
    const auto target = UserDefaults::inMemory();
    // A null source means there is no earlier store. The marker is written all the same, and a
    // size of 1 shows that nothing else is.
    LegacyMigration::migrateDefaults(nullptr, *target);
    EXPECT_EQ(target->dictionaryRepresentation().size(), 1u);
    EXPECT_EQ(target->boolValue(LegacyMigration::markerKey), true);
}

TEST(LegacyMigration, MovesTheOldDataFolderOnlyWhenTheNewOneIsAbsent) {
    TempDir dir;
    const std::string oldFolder = dir / "share/Ossel";
    const std::string newFolder = dir / "share/Quillmoor";
    dir.write("share/Ossel/ledger.json", "[]");
    dir.write("share/Ossel/rules/feed.json", "{}");

    // Even an empty new folder blocks the move, so the old ledger stays put and nothing is merged.
    dir.mkdir("share/Quillmoor");
    LegacyMigration::migrateDataFolder(oldFolder, newFolder);
    EXPECT_TRUE(std::filesystem::exists(oldFolder + "/ledger.json"));
    EXPECT_TRUE(std::filesystem::is_empty(newFolder));

    // This removes a directory only if it is empty, which the check above has just established.
    std::filesystem::remove(newFolder);
    LegacyMigration::migrateDataFolder(oldFolder, newFolder);
    EXPECT_FALSE(std::filesystem::exists(oldFolder));
    EXPECT_EQ(readSmallFile(newFolder + "/ledger.json"), "[]");
    EXPECT_EQ(readSmallFile(newFolder + "/rules/feed.json"), "{}");

    LegacyMigration::migrateDataFolder(oldFolder, newFolder);  // later starts do nothing
    EXPECT_TRUE(std::filesystem::exists(newFolder + "/ledger.json"));
}

TEST(LegacyMigration, LeavesALinkOrAFileInPlaceOfTheOldFolderAlone) {
    TempDir dir;
    const std::string target = dir.mkdir("elsewhere");
    // Checks that follow links would see a real directory here, so the migration has to look at
    // the link itself to leave it alone.
    std::filesystem::create_directory_symlink(target, dir / "Ossel");
    LegacyMigration::migrateDataFolder(dir / "Ossel", dir / "Quillmoor");
    EXPECT_FALSE(std::filesystem::exists(dir / "Quillmoor"));
    dir.write("OldFile", "x");
    LegacyMigration::migrateDataFolder(dir / "OldFile", dir / "Quillmoor");
    EXPECT_FALSE(std::filesystem::exists(dir / "Quillmoor"));
}

TEST(LegacyMigration, RunMigratesSettingsFromTheEarlierFileAndTheFolder) {
    TempDir dir;
    {
        // The inner scope ends this store before the file is opened read-only; its destructor
        // writes the pending value.
        const auto old = UserDefaults::open(dir / "config/Ossel/defaults.json");
        old->set("ossel.general.excluded", std::vector<std::string>{"/h/Movies"});
    }
    dir.write("share/Ossel/history.json", "[]");
    const auto legacy = UserDefaults::openReadOnly(dir / "config/Ossel/defaults.json");
    const auto current = UserDefaults::open(dir / "config/Quillmoor/defaults.json");
    LegacyMigration::run(*current, legacy.get(), dir / "share/Ossel", dir / "share/Quillmoor");
    // Writes happen off the calling thread, so the file is complete for the second store only
    // after this flush.
    current->flush();
    EXPECT_EQ(UserDefaults::open(current->file())->stringList("quillmoor.general.excluded"),
              std::vector<std::string>{"/h/Movies"});
    EXPECT_TRUE(std::filesystem::exists(dir / "share/Quillmoor/history.json"));
}

}  // namespace
}  // namespace quillmoor
