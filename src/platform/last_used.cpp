// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/last_used.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>

namespace quillmoor::platform {

namespace {

double seconds(const statx_timestamp& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1'000'000'000.0;
}

}  // namespace

std::optional<Date> lastAccess(const std::string& path) {
    struct statx st {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_TYPE | STATX_ATIME | STATX_MTIME | STATX_BTIME, &st) != 0)
        return std::nullopt;
    // stx_mask names the fields the file system really filled in, so a successful call can still
    // leave the access time unset.
    if (!(st.stx_mask & STATX_TYPE) || !S_ISREG(st.stx_mode) || !(st.stx_mask & STATX_ATIME)) return std::nullopt;
    struct statvfs volume {};
    if (::statvfs(path.c_str(), &volume) != 0 || (volume.f_flag & ST_NOATIME)) return std::nullopt;
    double written = seconds(st.stx_mtime);
    // A copy that keeps an old modification time is still new on this volume, so the later of the
    // two counts. Modified at 100, born at 500 and read at 500.4 gives 500.4 <= 501, hence no last
    // use.
    if (st.stx_mask & STATX_BTIME) written = std::max(written, seconds(st.stx_btime));
    const double accessed = seconds(st.stx_atime);
    if (accessed <= written + 1.0) return std::nullopt;
    // Reached only with a read more than one second after the last write or birth.
    return Date::fromUnix(accessed);
}

bool recordsAccessTimes(const std::string& path) {
    struct statvfs volume {};
    if (::statvfs(path.c_str(), &volume) != 0) return true;
    return !(volume.f_flag & ST_NOATIME);
}

}  // namespace quillmoor::platform
