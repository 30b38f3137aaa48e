// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/removal_rights.h"

#include <gtest/gtest.h>

namespace quillmoor::platform {
namespace {

// In a folder with the sticky bit (a shared "tmp") only the entry's owner or the folder's may take
// an entry out, however open the folder is; the super-user may take anything.
TEST(RemovalRights, AStickyFolderLetsOnlyTheOwnersRemove) {
    constexpr uid_t user = 1000, folderOwner = 0, other = 1001;
    const struct {
        const char* name;
        FolderRights folder;
        uid_t entryOwner;
        bool expected;
    } cases[] = {
        {"open folder, another's entry", {true, false, folderOwner, user, false}, other, true},
        {"folder that can't be changed", {false, false, user, user, false}, user, false},
        {"sticky, another's entry", {true, true, folderOwner, user, false}, other, false},
        {"sticky, the user's own entry", {true, true, folderOwner, user, false}, user, true},
        {"sticky, the user's own folder", {true, true, user, user, false}, other, true},
        {"the super-user", {false, true, folderOwner, 0, true}, other, true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.folder.mayRemove(c.entryOwner), c.expected) << c.name;
}

}  // namespace
}  // namespace quillmoor::platform
