// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A peer tool timed as a whole process, with its output thrown away so that only its work counts.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace quillmoor::bench {

// Runs `program` (an absolute path) with `args` and returns its wall time in seconds.
inline double peerSeconds(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    std::fflush(stdout);  // the child would otherwise print what is still buffered
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::freopen("/dev/null", "w", stdout) == nullptr || ::freopen("/dev/null", "w", stderr) == nullptr)
            ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace quillmoor::bench
