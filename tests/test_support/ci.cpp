// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_support/ci.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace quillmoor::test {

// Repeats a test case in a forked child that gives up root, then returns how the child ended. The
// overload without arguments builds a filter naming the running GoogleTest case and hands it to
// the other, which forks, drops rights, executes this same binary and waits. Outside a running
// test there is no case to name, so the result is nullopt.
std::optional<int> rerunAsNobody() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!test) return std::nullopt;
    return rerunAsNobody({std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()});
}

std::optional<int> rerunAsNobody(const std::vector<std::string>& arguments) {
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody) return std::nullopt;
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    std::vector<const char*> argv{"/proc/self/exe"};
    for (const auto& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        // Groups go before the user id: once setuid has given up root, the other two calls would
        // be refused.
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(125);
        ::execv(argv[0], const_cast<char* const*>(argv.data()));
        ::_exit(126);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return std::nullopt;
    }
    // A child killed by a signal reports 128 plus its number, as shells do: signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace quillmoor::test
