// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/removal_rights.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace quillmoor::platform {

// Judges from mode, owner and group alone whether a folder lets this process remove an entry.
// current() takes the effective ids once, folder() turns them and a folder's status into a
// FolderRights, and mayRemove() then answers per entry by comparing owners.
bool FolderRights::mayRemove(uid_t entryOwner) const {
    if (privileged) return true;
    if (!mayChange) return false;
    return !sticky || entryOwner == user || owner == user;
}

RemovalRights RemovalRights::current() {
    RemovalRights out;
    out.user_ = ::geteuid();
    out.group_ = ::getegid();
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        out.groups_.resize(static_cast<std::size_t>(count));
        const int got = ::getgroups(count, out.groups_.data());
        out.groups_.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    return out;
}

FolderRights RemovalRights::folder(mode_t mode, uid_t owner, gid_t group) const {
    FolderRights out;
    out.owner = owner;
    out.user = user_;
    out.sticky = (mode & S_ISVTX) != 0;
    if (user_ == 0) {
        out.privileged = true;
        return out;
    }
    mode_t needed = S_IWOTH | S_IXOTH;
    // Just one class of bits counts, as in the kernel: an owner facing mode 0577 is refused,
    // though others may write there.
    if (owner == user_) {
        needed = S_IWUSR | S_IXUSR;
    } else if (group == group_ || std::find(groups_.begin(), groups_.end(), group) != groups_.end()) {
        needed = S_IWGRP | S_IXGRP;
    }
    out.mayChange = (mode & needed) == needed;
    return out;
}

}  // namespace quillmoor::platform
