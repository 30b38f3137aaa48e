// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Launching at login through the desktop's autostart folder: the file
// "$XDG_CONFIG_HOME/autostart/org.quillmoor.Quillmoor.desktop", whose Exec line runs this program's absolute
// path with an internal flag so the process can tell a login launch from an ordinary one.
//
// The user's file overrides one of the same name in the system's autostart folders. The item is on
// when the file that applies exists and is not switched off by "Hidden=true" or
// "X-GNOME-Autostart-enabled=false" (what desktop settings write when the user turns it off).
// Turning it off removes our file, or writes one with "Hidden=true" when a system copy would
// otherwise still start us. Writes are atomic.
//
// Thread: any; blocking file calls.

#include <string>
#include <string_view>
#include <vector>

namespace quillmoor::platform {

// On the Exec line only; not a command-line option users are meant to type.
inline constexpr std::string_view loginLaunchFlag = "--quillmoor-login-launch";

// True when the arguments (argv[0] left out) carry the login flag.
bool isLoginLaunch(int argc, const char* const* argv);

class LoginItem {
public:
    struct Places {
        std::string configHome;               // $XDG_CONFIG_HOME or ~/.config
        std::vector<std::string> configDirs;  // $XDG_CONFIG_DIRS or /etc/xdg, in order
        std::string executable;               // the absolute path the Exec line runs
    };
    // Named by the app's desktop id (desktop_id.h), as desktops expect.
    static constexpr const char* fileName = "org.quillmoor.Quillmoor.desktop";
    // The name earlier versions wrote the file under.
    static constexpr const char* formerFileName = "quillmoor.desktop";

    // This user's folders and the running program's resolved path.
    static Places live();
    explicit LoginItem(Places places);

    // <configHome>/autostart/org.quillmoor.Quillmoor.desktop
    std::string file() const;
    // Moves a file of ours under the former name to the current one, written afresh when it starts
    // the program (so its icon and path are current); drops it when one under the current name is
    // there already. Nothing when there is none; false (logged) when it could not be moved.
    bool adoptFormerFile() const;
    bool enabled() const;
    // False with one sentence in `error` when the file could not be written or removed; the
    // previous file is then untouched.
    bool setEnabled(bool on, std::string* error = nullptr) const;

    // The file we write for `executable`; empty when the path can't be written
    // on an Exec line (not absolute, not UTF-8, control characters).
    static std::string desktopEntry(std::string_view executable);
    // Whether a desktop entry's text starts the program: false with Hidden=true or
    // X-GNOME-Autostart-enabled=false in its [Desktop Entry] group.
    static bool entryEnabled(std::string_view text);

private:
    Places places_;
};

}  // namespace quillmoor::platform
