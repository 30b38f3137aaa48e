// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// When a file was last used, from its access time: the stand-in for the desktop search index's
// last-used date. Only files say anything: a folder's access time changes whenever anything lists
// it, our own scans included. Thread-safe.

#include <optional>
#include <string>

#include "support/date.h"

namespace quillmoor::platform {

// The access time of the file at `path` (a final symbolic link is followed; the target must be a
// regular file). nullopt when it cannot be read, is not a regular file, lies on a mount that
// records no access times (noatime), or was never read since it was written: an access time not
// later than max(modified, born) + 1 s.
std::optional<Date> lastAccess(const std::string& path);

// Whether the mount holding `path` records access times; false for a noatime mount, true when it
// cannot be told (statvfs fails), so that a file is never called unrecorded by mistake.
bool recordsAccessTimes(const std::string& path);

}  // namespace quillmoor::platform
