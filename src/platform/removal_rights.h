// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether this process may take an entry out of a folder, judged from status a walk has already
// read (no further disk access): the folder must be writable and searchable by the process's
// user, and, when it carries the sticky bit, the user must own the entry or the folder. Access
// lists, attributes and read-only mounts are not looked at; the cleaner still meets those.

#include <sys/types.h>

#include <vector>

namespace quillmoor::platform {

// What a folder allows for its entries, for one user.
struct FolderRights {
    bool mayChange = true;  // writable and searchable
    bool sticky = false;
    uid_t owner = 0;
    uid_t user = 0;           // whose rights these are
    bool privileged = false;  // the super-user: every entry may go

    // Whether an entry owned by `entryOwner` may be removed from the folder.
    bool mayRemove(uid_t entryOwner) const;
};

// The ids of the process as they were when made; one per walk.
class RemovalRights {
public:
    static RemovalRights current();
    FolderRights folder(mode_t mode, uid_t owner, gid_t group) const;

private:
    uid_t user_ = 0;
    gid_t group_ = 0;
    std::vector<gid_t> groups_;
};

}  // namespace quillmoor::platform
