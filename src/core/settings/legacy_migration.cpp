// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/legacy_migration.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>

#include "platform/support_folder.h"
#include "support/error_text.h"
#include "support/log.h"

namespace quillmoor::LegacyMigration {

// Brings the earlier store's settings and data folder over to the current places, settings first.
// Only the settings are guarded by a marker; the folder move is tried on each run and decides from
// what exists on disk.
void run(platform::UserDefaults& defaults) {
    const auto legacy = platform::UserDefaults::openReadOnly(platform::legacyDefaultsFile());
    run(defaults, legacy.get(), platform::legacySupportFolder(), platform::supportFolder());
}

void run(platform::UserDefaults& defaults, const platform::UserDefaults* legacy, const std::string& oldFolder,
         const std::string& newFolder) {
    migrateDefaults(legacy, defaults);
    migrateDataFolder(oldFolder, newFolder);
}

void migrateDefaults(const platform::UserDefaults* from, platform::UserDefaults& to) {
    // A missing marker counts as false.
    if (to.boolValue(markerKey).value_or(false)) return;
    if (from) {
        for (const auto& [key, value] : from->dictionaryRepresentation()) {
            std::string newKey;
            if (key.starts_with(oldKeyPrefix)) {
                // Swaps the prefix and keeps the rest: "ossel.general.idleDays" becomes
                // "quillmoor.general.idleDays".
                newKey = std::string(newKeyPrefix) + key.substr(oldKeyPrefix.size());
            } else if (key.starts_with(updaterKeyPrefix)) {
                newKey = key;
            } else {
                continue;
            }
            // A value already set under the new key wins.
            if (!to.value(newKey)) to.set(newKey, value);
        }
    }
    // Set last, so a run cut short during the copying starts over next time, and the values
    // already copied are kept.
    to.set(markerKey, true);
}

void migrateDataFolder(const std::string& oldFolder, const std::string& newFolder) {
    struct stat st {};
    if (::lstat(oldFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    // Only ENOENT shows that the path is free; after another error, such as denied access, nothing
    // is moved.
    if (::lstat(newFolder.c_str(), &st) == 0 || errno != ENOENT) return;
    // RENAME_NOREPLACE: a folder that appeared at the new path since the check is never replaced.
    if (::renameat2(AT_FDCWD, oldFolder.c_str(), AT_FDCWD, newFolder.c_str(), RENAME_NOREPLACE) != 0) {
        // Saved at once, because the logging calls may change errno.
        const int error = errno;
        qCWarning(logSettings) << "Earlier data folder not moved:" << errorText(error).c_str();
    }
}

}  // namespace quillmoor::LegacyMigration
