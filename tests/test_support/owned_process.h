// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A server a test starts (a virtual screen, a bus, the app itself) goes with the test, also when
// the test is killed and its own clean-up never runs: the kernel ends the child when the test does.

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QProcess>

namespace quillmoor::test {

// In a child just forked from `parent`: SIGTERM once the parent's thread that forked it ends, and an
// end at once when the parent is already gone. Safe between fork and exec.
inline void endWithParent(pid_t parent) {
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent) ::_exit(127);
}

// `process`, started later from this thread, ends with this program.
inline void endWithThisProgram(QProcess& process) {
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] { endWithParent(parent); });
}

}  // namespace quillmoor::test
