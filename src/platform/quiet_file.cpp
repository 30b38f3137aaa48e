// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/quiet_file.h"

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <vector>

namespace quillmoor::platform {

namespace {

// Opens regular files for reading and asks the kernel about them: which data is cached, when a
// file was born, how much of it is unshared. Both public openers go through openRegular and differ
// only in whether a refused O_NOATIME may be dropped; privateSize opens its file by the first of
// them. The remaining functions work on a descriptor the caller holds, and the two advice calls
// ignore failure, being mere hints.
Fd openRegular(const std::string& path, struct stat* status, bool withoutNoAtime) {
    constexpr int flags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    Fd fd(::open(path.c_str(), flags | O_NOATIME));
    if (!fd.valid() && errno == EPERM && withoutNoAtime) fd = Fd(::open(path.c_str(), flags));
    if (!fd.valid()) return {};
    struct stat st {};
    // Checked on the descriptor, not the path, so the answer is about the very file opened.
    // `status` is written only on success.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    if (status) *status = st;
    return fd;
}

}  // namespace

Fd openQuiet(const std::string& path, struct stat* status) {
    return openRegular(path, status, true);
}

Fd openUntouched(const std::string& path, struct stat* status) {
    return openRegular(path, status, false);
}

void adviseSequential(int fd) {
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

void adviseDone(int fd) {
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
}

long readIfCached(int fd, void* buffer, std::size_t length, std::int64_t offset) {
    iovec part{buffer, length};
    // The count may be less than `length` when only the front of the range is cached, and is 0 at
    // the end of the file.
    const ssize_t n = ::preadv2(fd, &part, 1, static_cast<off_t>(offset), RWF_NOWAIT);
    return n < 0 ? -1 : static_cast<long>(n);
}

timespec birthTime(int fd, const struct stat& status) {
    struct statx stx {};
    // statx can succeed without a birth time, so the returned mask decides too.
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_BTIME, &stx) == 0 && (stx.stx_mask & STATX_BTIME)) {
        return timespec{static_cast<time_t>(stx.stx_btime.tv_sec), static_cast<long>(stx.stx_btime.tv_nsec)};
    }
    return status.st_mtim;
}

std::optional<std::int64_t> privateSize(const std::string& path) {
    struct stat st {};
    const Fd file = openQuiet(path, &st);
    if (!file.valid()) return std::nullopt;

    constexpr std::size_t batch = 256;
    // One block holds the header and, right behind it, the extent array the kernel fills.
    std::vector<unsigned char> buffer(sizeof(fiemap) + batch * sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    std::uint64_t start = 0;
    std::int64_t total = 0;
    for (;;) {
        // The kernel writes its results into the same header, so each round starts from zeros.
        std::fill(buffer.begin(), buffer.end(), 0);
        map->fm_start = start;
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        map->fm_extent_count = batch;
        if (::ioctl(file.get(), FS_IOC_FIEMAP, map) != 0) return std::nullopt;
        if (map->fm_mapped_extents == 0) break;
        bool last = false;
        for (std::uint32_t i = 0; i < map->fm_mapped_extents; ++i) {
            const fiemap_extent& extent = map->fm_extents[i];
            if (!(extent.fe_flags & FIEMAP_EXTENT_SHARED)) {
                const auto length = static_cast<std::int64_t>(
                    std::min<std::uint64_t>(extent.fe_length, std::numeric_limits<std::int64_t>::max()));
                // Compared before adding, so the sum stops at the maximum instead of overflowing.
                total = length > std::numeric_limits<std::int64_t>::max() - total
                            ? std::numeric_limits<std::int64_t>::max()
                            : total + length;
            }
            if (extent.fe_flags & FIEMAP_EXTENT_LAST) last = true;
            // Shared extents advance `start` too; the next batch begins where the last extent seen
            // ends.
            start = extent.fe_logical + extent.fe_length;
        }
        // A batch that is not full is the final one: 300 extents come as 256, then 44.
        if (last || map->fm_mapped_extents < batch) break;
    }
    return total;
}

}  // namespace quillmoor::platform
