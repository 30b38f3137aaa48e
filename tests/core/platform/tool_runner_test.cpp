// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/tool_runner.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>

#include "test_support/temp_dir.h"

namespace quillmoor::platform {
namespace {

std::string script(const test::TempDir& dir, const std::string& name, const std::string& body) {
    const std::string path = dir.write(name, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0700);
    return path;
}

double secondsOf(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Longer than any stall of a busy machine: a run that takes this long waited for what it must not.
constexpr double patientSeconds = test::patientWaitMs / 1000.0;

// Alive and not a zombie waiting to be reaped by whoever adopted it.
bool isRunning(pid_t pid) {
    const std::string stat = test::slurp("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

TEST(ToolRunner, GivesOutputOnlyForAToolThatExitsZero) {
    test::TempDir dir;
    // A limit no busy machine reaches, where the output is expected.
    EXPECT_EQ(
        runTool(script(dir, "ok", "printf 'a b\\n'; printf '%s|' \"$@\"\n"), {"$HOME", "x;y"}, {.timeoutSeconds = 120}),
        "a b\n$HOME|x;y|");
    EXPECT_EQ(runTool(script(dir, "fails", "echo partial\nexit 1\n"), {}), std::nullopt);
    EXPECT_EQ(runTool(script(dir, "killed", "echo partial\nkill -9 $$\n"), {}), std::nullopt);
    EXPECT_EQ(runTool(dir / "missing", {}), std::nullopt);
    EXPECT_EQ(runTool("ok", {}), std::nullopt);  // not an absolute path
}

TEST(ToolRunner, StopsAToolThatOutlivesItsLimit) {
    test::TempDir dir;
    const std::string slow = script(dir, "slow", "echo started\nsleep 120\necho never\n");
    std::optional<std::string> out{"unset"};
    const double took = secondsOf([&] { out = runTool(slow, {}, {.timeoutSeconds = 0.3}); });
    EXPECT_EQ(out, std::nullopt);
    EXPECT_LT(took, patientSeconds);  // a hang would take the full 120 s
}

TEST(ToolRunner, DoesNotWaitForAGrandchildHoldingTheOutput) {
    test::TempDir dir;
    const std::string pidFile = dir / "grandchild.pid";
    const std::string tool = script(dir, "spawner", "sleep 300 &\necho $! > '" + pidFile + "'\necho done\n");
    std::optional<std::string> out;
    // A limit no busy machine reaches: waiting for the grandchild would run into it.
    const double took = secondsOf([&] { out = runTool(tool, {}, {.timeoutSeconds = 120}); });
    EXPECT_EQ(out, "done\n");
    EXPECT_LT(took, patientSeconds);
    // The grandchild went with its group.
    const pid_t grandchild = std::stoi(test::slurp(pidFile));
    EXPECT_TRUE(test::waitUntil([&] { return !isRunning(grandchild); }));
}

TEST(ToolRunner, DropsOutputOverItsCap) {
    test::TempDir dir;
    const std::string chatty = script(dir, "chatty", "while :; do echo aaaaaaaaaaaaaaaa; done\n");
    EXPECT_EQ(runTool(chatty, {}, {.timeoutSeconds = 120, .maxOutputBytes = 4096}), std::nullopt);
    const std::string quiet = script(dir, "quiet", "head -c 4096 /dev/zero\n");
    EXPECT_EQ(runTool(quiet, {}, {.timeoutSeconds = 120, .maxOutputBytes = 4096}), std::string(4096, '\0'));
}

}  // namespace
}  // namespace quillmoor::platform
