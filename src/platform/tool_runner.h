// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Running an external tool and taking its standard output, bounded in time and size.
//
// The tool is started directly (no shell, so no argument is ever interpreted), from an absolute
// path, with standard input and error on /dev/null, in a process group of its own. Its output is
// read with a deadline; at the deadline, or once the tool has exited and its output stays open
// for a short grace period (a grandchild holding the pipe), the whole group is killed. Blocks the
// calling thread for at most about `timeoutSeconds`: call it off the GUI thread.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quillmoor::platform {

struct ToolLimits {
    double timeoutSeconds = 10;
    std::size_t maxOutputBytes = 16 << 20;
    // How long the output may stay open after the tool itself has exited.
    double graceAfterExitSeconds = 0.5;
};

// The tool's standard output when it exited by itself with status 0; nullopt when `tool` is not an
// absolute path, cannot be started, exits otherwise, is killed by a signal, is still running at the
// deadline or writes more than the limit. Each failure is logged once with its reason.
std::optional<std::string> runTool(const std::string& tool, const std::vector<std::string>& arguments,
                                   const ToolLimits& limits = {});

}  // namespace quillmoor::platform
