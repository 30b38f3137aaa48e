// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What tagging needs from the running system: the clock, the idle threshold, which apps run,
// what installed apps are called, and which wallpaper videos are in use. Tagging itself is a pure
// function of these, so tests drive it with fixed values.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/date.h"

namespace quillmoor {

namespace platform {
class AppRegistry;
struct PlistValue;
}  // namespace platform

// An aggregate: TagContext{now, idleDays, staleDays, isAppRunning, appName, aerialsInUse,
// toolchainsInUse}.
struct TagContext {
    using AppRunning = std::function<bool(const std::string& bundleID)>;
    using AppName = std::function<std::optional<std::string>(const std::string& bundleID)>;

    Date now;                               // reference time of every age tagging computes
    std::int64_t idleDays = 60;             // a project untouched this many whole days is idle
    std::int64_t staleDays = 90;            // kept for the record; nothing reads it
    AppRunning isAppRunning;                // may be called from any thread; an empty function answers false
    AppName appName;                        // may be called from any thread; an empty function answers nullopt
    std::set<std::string> aerialsInUse;     // UUID strings of the wallpaper videos in use
    std::set<std::string> toolchainsInUse;  // absolute folders of the language toolchains in use

    // The context of this machine: now, 60 idle days, 90 stale days, the app registry (the
    // session's; tests pass a fake), the wallpaper store under `home` (absent on Linux: an empty
    // set) and the toolchains in use.
    static TagContext live(const std::string& home, std::shared_ptr<const platform::AppRegistry> apps);

    // The identifiers of wallpaper videos in use, read from
    // "<home>/Library/Application Support/com.apple.wallpaper/Store/Index.plist": empty when the
    // file is missing, not a regular file, larger than 16 MiB or not a property list.
    static std::set<std::string> readAerialsInUse(const std::string& home);
    // The toolchain folders under `home` that its version managers have selected, which an old
    // modification time must not offer for cleaning:
    //   pyenv   every version named in "~/.pyenv/version" (its first path component), as
    //           "~/.pyenv/versions/<name>" ("system" names none), and when that is a link into
    //           another version's folder (a virtualenv), that version too;
    //   rustup  "default_toolchain" and every toolchain of the [overrides] table in
    //           "~/.rustup/settings.toml", as the "~/.rustup/toolchains/" folder of that name, or of
    //           that name followed by "-<host>" when it is given short ("stable");
    //   nvm     "~/.nvm/alias/default", following alias files ("lts/*", "lts/iron") up to 8 steps,
    //           as the newest installed "~/.nvm/versions/node/v*" it names ("20", "v20.1",
    //           "v20.1.0"; "node" and "stable" name the newest of all).
    // Names that are not a plain relative name ("..", an absolute path) are ignored; a missing or
    // unreadable file names nothing. Reads small files only.
    static std::set<std::string> readToolchainsInUse(const std::string& home);
    // The toolchain folders under `home` that projects choose with the pin files at `pins`
    // (absolute paths the scan met), read the same way:
    //   ".python-version"      the pyenv versions it names, as "~/.pyenv/version" does;
    //   "rust-toolchain.toml"  `channel` of its [toolchain] table, as a rustup toolchain;
    //   "rust-toolchain"       the same, or a file holding just the toolchain's name.
    // A pin that is missing, unreadable, a link or larger than 64 KiB names nothing.
    static std::set<std::string> readPinnedToolchains(const std::string& home, const std::vector<std::string>& pins);
    // Gathers UUID strings from a property-list value: UUID strings as written, Base64 strings and
    // data values that hold nested property lists, and UUIDs in data that is UTF-8 text.
    // Nested lists are opened up to 16 levels deep and up to a fixed total size, so that a small
    // value whose nested lists share and multiply their contents cannot make the walk endless; a
    // walk cut short by that size adds nothing (the set in use is then unknown, as for an
    // unreadable store).
    static void gatherAerials(const platform::PlistValue& value, std::set<std::string>& out);
};

}  // namespace quillmoor
