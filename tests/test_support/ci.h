// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// In a CI run (CI=true) every test must run: a test that finds what it needs missing (a peer tool,
// a daemon, a file-system feature) fails there instead of skipping, so a build machine without
// them cannot pass by running less. Elsewhere such a test skips, saying what it missed.

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmoor::test {

inline bool inCI() {
    const char* ci = std::getenv("CI");
    return ci && std::string_view(ci) == "true";
}

// Runs the current GoogleTest case again, in a fresh copy of this program as the user "nobody"
// (supplementary groups dropped, then group and user id), and waits for it. For permission cases
// that root would pass by reading everything: the copy, not being root, runs the case's body.
// The copy's exit status, or nullopt when not root or there is no user "nobody".
std::optional<int> rerunAsNobody();
// The same for any test program: the copy is started with `arguments` (for a Qt Test program, the
// name of the test function, QTest::currentTestFunction()).
std::optional<int> rerunAsNobody(const std::vector<std::string>& arguments);

}  // namespace quillmoor::test

// GoogleTest: skip the test, or fail it in a CI run.
#define QUILLMOOR_SKIP_OUTSIDE_CI(reason)                \
    do {                                                 \
        if (::quillmoor::test::inCI()) FAIL() << reason; \
        GTEST_SKIP() << reason;                          \
    } while (false)

// Qt Test: the same; `reason` is a C string.
#define QUILLMOOR_QSKIP_OUTSIDE_CI(reason)            \
    do {                                              \
        if (::quillmoor::test::inCI()) QFAIL(reason); \
        QSKIP(reason);                                \
    } while (false)
