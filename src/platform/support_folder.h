// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where Quillmoor keeps its own files and where the user's folders are.
//
// The support folder holds "scan-cache.json", "ledger.json", "history.json" and "rules/feed.json".
// It is $XDG_DATA_HOME/Quillmoor (default ~/.local/share/Quillmoor); the folder of the app's
// earlier name, "Ossel", sits beside it and is only read by the one-time migration. Nothing here
// creates a folder: writers create what they need when they first save.

#include <string>

namespace quillmoor::platform {

// $HOME, or the password database's home folder when $HOME is unset or empty.
std::string homeFolder();
// The home folder from the password database (getpwuid), whatever $HOME says.
std::string realHomeFolder();
// $XDG_DATA_HOME when it is an absolute path, else <home>/.local/share.
std::string dataHome();
// $XDG_CONFIG_HOME when it is an absolute path, else <home>/.config.
std::string configHome();
// $XDG_CACHE_HOME when it is an absolute path, else <home>/.cache.
std::string cacheHome();
// <cacheHome>/Quillmoor: the caches Qt keeps for us (compiled QML, graphics pipelines), under the
// organisation name. Our own data, never a finding.
std::string cacheFolder();
// <dataHome>/Quillmoor
std::string supportFolder();
// <dataHome>/Ossel
std::string legacySupportFolder();
// <configHome>/Quillmoor/defaults.json: the user-defaults file.
std::string defaultsFile();
// <configHome>/Ossel/defaults.json: the earlier name's defaults, read once by the migration.
std::string legacyDefaultsFile();

}  // namespace quillmoor::platform
