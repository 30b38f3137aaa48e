// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Mounts made by a test, kept off the machine's own mount table: the case runs again in a copy of
// the test program inside a mount namespace of its own, whose mounts propagate nowhere, so even a
// copy that dies with a mount in place leaves the machine as it was.
//
//     TEST(Area, Case) {
//         QUILLMOOR_WITH_PRIVATE_MOUNTS();  // the rest runs in the copy
//         BindMount bound(from, at);
//         ASSERT_TRUE(bound.mounted());
//         ...
//     }

#include <optional>
#include <string>

#include "test_support/ci.h"

namespace quillmoor::test {

// Whether this process is the copy that rerunWithPrivateMounts() started.
bool inPrivateMounts();

// Runs the current GoogleTest case again in a fresh copy of this program inside a new mount
// namespace with private mounts, and waits for it. The copy's exit status, or nullopt when no such
// namespace can be made here (not root, or not allowed).
std::optional<int> rerunWithPrivateMounts();

// A bind mount of `from` at `at` (made with its parents), undone when it goes. A bind mount keeps
// its file system's device number: only the mount itself tells it apart.
class BindMount {
public:
    BindMount(const std::string& from, const std::string& at);
    ~BindMount();
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;
    bool mounted() const { return mounted_; }

private:
    std::string at_;
    bool mounted_ = false;
};

}  // namespace quillmoor::test

// GoogleTest: the rest of the test body runs in a copy with private mounts; here the test passes
// or fails with the copy. Skips (fails in CI) where no mount namespace can be made.
#define QUILLMOOR_WITH_PRIVATE_MOUNTS()                                                       \
    do {                                                                                      \
        if (!::quillmoor::test::inPrivateMounts()) {                                          \
            const auto privateRun = ::quillmoor::test::rerunWithPrivateMounts();              \
            if (!privateRun) QUILLMOOR_SKIP_OUTSIDE_CI("cannot make a mount namespace here"); \
            EXPECT_EQ(*privateRun, 0) << "the run in a mount namespace of its own failed";    \
            return;                                                                           \
        }                                                                                     \
    } while (false)
