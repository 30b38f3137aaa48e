// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/clean/move_lanes.h"

#include <gtest/gtest.h>

#include <map>

namespace quillmoor {
namespace {

// Checks how moveLanes gives each path a lane number, using a map in place of the file system to
// resolve folders. Paths whose folders resolve to the same place share a lane, numbered by first
// appearance, but one item lying inside another puts the whole list in lane 0.
TEST(MoveLanes, FoldersShareALaneAndNestedItemsMakeOneLane) {
    // "/h/link" is a link to "/h/dir"; "/h/gone" cannot be resolved.
    const std::map<std::string, std::string> real{
        {"/h", "/h"},         {"/h/a", "/h/a"},   {"/h/b", "/h/b"}, {"/h/link", "/h/dir"},
        {"/h/dir", "/h/dir"}, {"/h/ab", "/h/ab"}, {"/", "/"}};
    std::map<std::string, int> asked;
    const ResolveFolder resolve = [&](const std::string& folder) -> std::optional<std::string> {
        ++asked[folder];
        const auto it = real.find(folder);
        return it == real.end() ? std::nullopt : std::optional(it->second);
    };
    struct Case {
        const char* what;
        std::vector<std::string> paths;
        std::vector<std::size_t> lanes;
    };
    // With "/h/b/1", "/h/a" and "/h/a/2", the last lies inside the second, so even the unrelated
    // first path joins lane 0. A link counts as its target only as a folder on the way:
    // "/h/link/x" is inside "/h/dir", while "/h/link" itself belongs to "/h".
    const Case cases[] = {
        {"one folder", {"/h/a/1", "/h/a/2", "/h/a/3"}, {0, 0, 0}},
        {"folders interleaved", {"/h/a/1", "/h/b/1", "/h/a/2", "/h/b/2"}, {0, 1, 0, 1}},
        {"a name that only begins like an item", {"/h/a", "/h/ab/x"}, {0, 1}},
        {"the same item twice", {"/h/a/1", "/h/b/1", "/h/a/1"}, {0, 1, 0}},
        {"a folder and an item inside it", {"/h/b/1", "/h/a", "/h/a/2"}, {0, 0, 0}},
        {"inside it two levels down", {"/h/b", "/h/b/c/d/e"}, {0, 0}},
        {"inside it through a link", {"/h/dir", "/h/link/x", "/h/a/1"}, {0, 0, 0}},
        {"the link itself and its target's folder", {"/h/link", "/h/dir/x"}, {0, 1}},
        {"a folder that cannot be resolved", {"/h/gone/x", "/h/a/1", "/h/gone/y"}, {0, 1, 0}},
        {"top-level items", {"/x", "/y"}, {0, 0}},
    };
    for (const auto& c : cases) {
        asked.clear();
        EXPECT_EQ(moveLanes(c.paths, resolve), c.lanes) << c.what;
        // No folder may be resolved twice within a case, even one that fails to resolve.
        for (const auto& [folder, count] : asked) EXPECT_EQ(count, 1) << c.what << ": " << folder;
    }
}

}  // namespace
}  // namespace quillmoor
