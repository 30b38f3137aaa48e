// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/launch_runner.h"

#include <algorithm>
#include <array>

#include "platform/desktop_entry.h"
#include "support/path_text.h"

namespace quillmoor::platform {

namespace {

// Programs that run something else named on their command line; a version after the name
// ("python3.11", "wine64", "electron25") counts as the same program.
constexpr std::array<std::string_view, 66> runners{"sh",
                                                   "bash",
                                                   "dash",
                                                   "zsh",
                                                   "fish",
                                                   "ksh",
                                                   "csh",
                                                   "tcsh",
                                                   "busybox",
                                                   "python",
                                                   "pythonw",
                                                   "pypy",
                                                   "java",
                                                   "javaw",
                                                   "electron",
                                                   "node",
                                                   "nodejs",
                                                   "deno",
                                                   "bun",
                                                   "mono",
                                                   "dotnet",
                                                   "wine",
                                                   "wine-stable",
                                                   "proton",
                                                   "umu-run",
                                                   "perl",
                                                   "ruby",
                                                   "php",
                                                   "lua",
                                                   "luajit",
                                                   "tclsh",
                                                   "wish",
                                                   "rscript",
                                                   "love",
                                                   "xdg-open",
                                                   "gio",
                                                   "exo-open",
                                                   "kde-open",
                                                   "gtk-launch",
                                                   "steam",
                                                   "lutris",
                                                   "heroic",
                                                   "gamemoderun",
                                                   "prime-run",
                                                   "mangohud",
                                                   "firejail",
                                                   "bwrap",
                                                   "torsocks",
                                                   "proxychains",
                                                   "nice",
                                                   "ionice",
                                                   "taskset",
                                                   "sudo",
                                                   "pkexec",
                                                   "gksudo",
                                                   "kdesu",
                                                   "systemd-run",
                                                   "flatpak-spawn",
                                                   "distrobox",
                                                   "distrobox-enter",
                                                   "toolbox",
                                                   "appimage-run",
                                                   "firefoxpwa",
                                                   "x-terminal-emulator",
                                                   "gnome-terminal",
                                                   "konsole"};

// Options that make any program, a browser above all, run a web app or page instead of itself.
constexpr std::array<std::string_view, 4> appOptions{"--app-id", "--app=", "--application-mode", "--kiosk"};

// Drops digits and dots from the end, one at a time, stopping at the first other character:
// "python3.11" loses "11", ".", then "3". A name made only of digits and dots ends up empty, which
// matches no runner.
std::string withoutVersion(std::string name) {
    while (!name.empty() && ((name.back() >= '0' && name.back() <= '9') || name.back() == '.')) name.pop_back();
    return name;
}

bool handsOverSomething(const std::string& argument) {
    if (argument.find("://") != std::string::npos) return true;
    // Prefix matching covers both ways of giving a value: "--app-id=abc", and "--app-id" with the
    // value in the next argument. "--app=" keeps its equals sign, so an option that merely begins
    // with "--app" doesn't match it.
    return std::any_of(appOptions.begin(), appOptions.end(),
                       [&](std::string_view option) { return argument.starts_with(option); });
}

}  // namespace

// Decides in three steps: find the program, reject a command that hands over a URL or web app
// whatever the program is, then hold the known runners to a stricter rule than other programs. A
// command without a recognizable program gives false, so its name is not taken to stand for the
// app's data.
bool runsOwnProgram(const std::vector<std::string>& arguments) {
    const LaunchTarget target = launchTarget(arguments);
    if (target.program.empty()) return false;
    // launchTarget() took the first argument past the "env" prefix; its options never equal it.
    auto at = std::find(arguments.begin(), arguments.end(), target.program);
    // Taking at + 1 below needs a real element; from end() it would be undefined.
    if (at == arguments.end()) return false;
    const std::vector<std::string> rest(at + 1, arguments.end());
    if (std::any_of(rest.begin(), rest.end(), handsOverSomething)) return false;
    // The table is all lower case, so the name is folded first: "/usr/bin/Rscript" is looked up as
    // "rscript".
    const std::string name = asciiLower(lastComponent(target.program));
    const bool runner = std::find(runners.begin(), runners.end(), name) != runners.end() ||
                        std::find(runners.begin(), runners.end(), withoutVersion(name)) != runners.end();
    // An ordinary program may take plain arguments and still be the app: "foo notes.txt" gives
    // true.
    if (!runner) return true;
    // A runner passes only if each remaining argument looks like an option. "steam -silent"
    // passes, and so does "steam" alone, since all_of is true for an empty list. "java -jar
    // app.jar" fails at "app.jar", and "sh -c cmd" at "cmd". An empty argument fails too, as it
    // has no leading dash.
    return std::all_of(rest.begin(), rest.end(), [](const std::string& a) { return a.starts_with("-"); });
}

}  // namespace quillmoor::platform
