// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs a helper program from a test and waits for it.
//
// The child is started with fork() and exec, not QProcess: QProcess starts it with a raw clone
// that ThreadSanitizer does not intercept, after which ThreadSanitizer no longer sees the parent's
// own locks and reports races on data that is correctly locked.

#include <string>
#include <vector>

namespace quillmoor::test {

struct ProgramRun {
    int exitCode = -1;  // -1: not started, or ended by a signal
    std::string out;
    std::string err;
};

// `program` is looked up on PATH unless it holds a slash; `workDir` empty: the current folder.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& workDir = {});

}  // namespace quillmoor::test
