// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Carries the settings and the data folder of the product's earlier name ("Ossel") over to the
// current one. Runs once at every start, before anything reads settings or opens the support folder.
// Nothing here fails towards the caller: a missing earlier store marks the migration as done and a
// failed folder move leaves both folders as they were.

#include <string>
#include <string_view>

#include "platform/user_defaults.h"

namespace quillmoor::LegacyMigration {

// The earlier product's identifier, which named its defaults suite.
inline constexpr const char* oldBundleID = "app.ossel.Ossel";
inline constexpr const char* markerKey = "quillmoor.migrated.defaults";
inline constexpr std::string_view oldKeyPrefix = "ossel.";
inline constexpr std::string_view newKeyPrefix = "quillmoor.";
// Keys of the application-update component, which kept its own settings under its own prefix.
inline constexpr std::string_view updaterKeyPrefix = "SU";

// Production: the earlier defaults file and data folder from the platform's places.
void run(platform::UserDefaults& defaults);
// Migrates the defaults from `legacy` (nullptr when the earlier store is unavailable), then the
// data folder from `oldFolder` to `newFolder`.
void run(platform::UserDefaults& defaults, const platform::UserDefaults* legacy, const std::string& oldFolder,
         const std::string& newFolder);

// Once: unless the marker is set, copies every "ossel.*" value to "quillmoor.*" and every
// update-component value under its own key, never over an existing value; then sets the marker.
void migrateDefaults(const platform::UserDefaults* from, platform::UserDefaults& to);

// Renames `oldFolder` to `newFolder` when the old one is a real folder (not a link) and nothing
// exists at the new path; otherwise does nothing. Never replaces anything at the new path.
void migrateDataFolder(const std::string& oldFolder, const std::string& newFolder);

}  // namespace quillmoor::LegacyMigration
