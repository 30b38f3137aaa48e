// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/tool_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "support/error_text.h"
#include "support/log.h"

// Starts an external program with posix_spawn, collects what it prints through a pipe and returns
// the text only after an exit with status 0. runTool hands the write end to spawn, closes its own
// copy, then alternates between polling the pipe and asking hasEnded about the child, all under
// one steady-clock deadline. The child is reaped last, because the kill of its process group
// relies on the pid still being taken. Only then is the outcome judged: timeout first, then too
// much output, then the exit status.
extern char** environ;

namespace quillmoor::platform {

namespace {

using Clock = std::chrono::steady_clock;

// Owns one descriptor and closes it at the end of its scope, so an early return of runTool leaves
// no pipe end open; -1 means nothing is held. It can't be copied, since two owners would close the
// same number twice.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        // With -1 stored, a second reset does nothing: runTool closes the write end early and the
        // destructor still runs.
        fd_ = -1;
    }

private:
    int fd_;
};

// A negative limit counts as zero.
Clock::duration seconds(double value) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(0.0, value)));
}

// Cut to 0..50 ms, so the poll wakes regularly to notice a tool that has exited while a grandchild
// holds the pipe open, which no pipe event would tell. With 3 s left this gives 50, past the
// moment it gives 0.
int millisecondsUntil(Clock::time_point when) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 50));
}

// Starts the tool in its own process group with stdout on `writeEnd`; the pid, or -1 (errno set).
pid_t spawn(const std::string& tool, const std::vector<std::string>& arguments, int writeEnd) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writeEnd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // File actions run in the child in the order added: the pipe has to be on stdout before
    // everything from descriptor 3 up is closed.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // Group 0 asks for a new group whose id is the child's own pid; the kill of -pid in runTool
    // depends on it.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so the tool gets the default action back even
    // when this process ignores SIGPIPE.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(tool.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int result = posix_spawn(&pid, tool.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        // posix_spawn returns its error code; it is put into errno, where the caller reads it.
        errno = result;
        return -1;
    }
    return pid;
}

// Whether the child has ended, without reaping it: the zombie keeps its process group id taken,
// so the group can still be killed safely afterwards.
bool hasEnded(pid_t pid) {
    // Zeroed because waitid with WNOHANG also returns 0 when nothing has ended; only si_pid tells
    // the two apart.
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

}  // namespace

std::optional<std::string> runTool(const std::string& tool, const std::vector<std::string>& arguments,
                                   const ToolLimits& limits) {
    if (tool.empty() || tool.front() != '/') {
        qCWarning(logPlatform) << "Not running a tool given without an absolute path.";
        return std::nullopt;
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        qCWarning(logPlatform) << "Cannot run" << tool.c_str() << ":" << errorText(errno).c_str();
        return std::nullopt;
    }
    Fd readEnd(ends[0]);
    Fd writeEnd(ends[1]);
    const pid_t pid = spawn(tool, arguments, writeEnd.get());
    // While this process held a write end, the read below would never see the end of the output.
    writeEnd.reset();
    if (pid < 0) {
        qCWarning(logPlatform) << "Cannot start" << tool.c_str() << ":" << errorText(errno).c_str();
        return std::nullopt;
    }

    const auto deadline = Clock::now() + seconds(limits.timeoutSeconds);
    std::optional<Clock::time_point> endedAt;
    std::string output;
    bool overflow = false;
    bool timedOut = false;
    char buffer[65536];
    for (;;) {
        pollfd watched{readEnd.get(), POLLIN, 0};
        // Once the tool has exited the wait shrinks to the grace period, but never past the
        // deadline: with limits of 10 s and 0.5 s, an exit at 9.8 s is waited on until 10 s, not
        // 10.3 s.
        const auto waitUntil =
            endedAt ? std::min(deadline, *endedAt + seconds(limits.graceAfterExitSeconds)) : deadline;
        const int ready = ::poll(&watched, 1, millisecondsUntil(waitUntil));
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0) {
            const ssize_t got = ::read(readEnd.get(), buffer, sizeof buffer);
            if (got == 0) break;  // every writer closed the pipe
            if (got < 0 && errno != EINTR && errno != EAGAIN) break;
            if (got > 0) {
                // Checked before appending, so output of exactly the limit is kept: with a limit
                // of 100 and 90 bytes held, 10 more pass and 11 end the run.
                if (output.size() + static_cast<std::size_t>(got) > limits.maxOutputBytes) {
                    overflow = true;
                    break;
                }
                output.append(buffer, static_cast<std::size_t>(got));
            }
        }
        if (!endedAt && hasEnded(pid)) endedAt = Clock::now();
        const auto now = Clock::now();
        if (!endedAt && now >= deadline) {
            timedOut = true;
            break;
        }
        if (endedAt && now >= waitUntil) break;  // a grandchild keeps the pipe open
    }

    // The output ended before the tool did: give it until the deadline to exit by itself.
    while (!timedOut && !overflow && !endedAt && !hasEnded(pid)) {
        if (Clock::now() >= deadline) {
            timedOut = true;
            break;
        }
        ::usleep(5000);
    }

    // Whatever is left of the group (the tool past its deadline, a grandchild holding the pipe) goes.
    ::kill(-pid, SIGKILL);
    // Reaps the child after the kill. A tool that had already exited keeps its own exit status, as
    // a signal doesn't change a zombie.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }

    if (timedOut) {
        qCWarning(logPlatform) << tool.c_str() << "was stopped after" << limits.timeoutSeconds << "s.";
        return std::nullopt;
    }
    if (overflow) {
        qCWarning(logPlatform) << tool.c_str() << "wrote more than" << limits.maxOutputBytes
                               << "bytes; output dropped.";
        return std::nullopt;
    }
    if (!WIFEXITED(status)) {
        qCWarning(logPlatform) << tool.c_str() << "ended by signal" << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        return std::nullopt;
    }
    if (WEXITSTATUS(status) != 0) {
        qCWarning(logPlatform) << tool.c_str() << "exited with status" << WEXITSTATUS(status);
        return std::nullopt;
    }
    return output;
}

}  // namespace quillmoor::platform
