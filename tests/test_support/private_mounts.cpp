// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_support/private_mounts.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

namespace quillmoor::test {

namespace {

constexpr const char* marker = "QUILLMOOR_PRIVATE_MOUNTS";
// The copy's answer when it could not make its namespace.
constexpr int noNamespace = 125;

}  // namespace

bool inPrivateMounts() {
    const char* value = std::getenv(marker);
    return value && std::string_view(value) == "1";
}

std::optional<int> rerunWithPrivateMounts() {
    if (::geteuid() != 0) return std::nullopt;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    // Made before the fork: the child of a threaded program only makes system calls.
    const std::string flag = std::string(marker) + "=1";
    std::vector<const char*> environment;
    for (char** entry = environ; *entry; ++entry) environment.push_back(*entry);
    environment.push_back(flag.c_str());
    environment.push_back(nullptr);
    const char* argv[] = {"/proc/self/exe", filter.c_str(), nullptr};
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        // The forked child has one thread, so the whole copy lives in the new namespace.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(noNamespace);
        ::execve(argv[0], const_cast<char* const*>(argv), const_cast<char* const*>(environment.data()));
        ::_exit(noNamespace);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return std::nullopt;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == noNamespace) return std::nullopt;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

BindMount::BindMount(const std::string& from, const std::string& at) : at_(at) {
    std::error_code error;
    std::filesystem::create_directories(at, error);
    mounted_ = ::mount(from.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

BindMount::~BindMount() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
}

}  // namespace quillmoor::test
