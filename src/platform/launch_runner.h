// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether a desktop entry's command runs its program as the app itself, or hands the app to a
// program that runs many: a browser given a web app ("--app-id=", "--app=", a URL), a game
// launcher given a game ("steam steam://rungameid/..."), an interpreter or runtime given a script
// or package ("java -jar", "python3 x.py", "node", "electron", "mono", "wine"), a shell given a
// command ("sh -c"), a terminal, "sudo", "firejail" and the like given another program. Only the
// former lets the program's name stand for the app's data. Thread-safe: a plain function.

#include <string>
#include <vector>

namespace quillmoor::platform {

// `arguments` as execArguments() gives them. A runner with nothing to run but its own options
// (Steam's own entry "steam -silent") is its own app.
bool runsOwnProgram(const std::vector<std::string>& arguments);

}  // namespace quillmoor::platform
