// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system_info.h"

#include <openssl/crypto.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QStorageInfo>
#include <cerrno>

#include "support/error_text.h"
#include "support/log.h"

namespace quillmoor::platform {

// Answers separate questions about the machine and sets two process-wide switches; the functions
// share no state and report failure by a fallback, nullopt or a log line. The core count prefers
// the affinity mask, so a process bound to 2 of 16 cores gets 2, then the cores online, then 1.
int activeProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

std::optional<VolumeCapacity> volumeCapacity(const std::string& path) {
    struct statvfs info;
    if (::statvfs(path.c_str(), &info) != 0) {
        const int error = errno;
        qCWarning(logPlatform) << "Volume capacity unknown:" << errorText(error).c_str();
        return std::nullopt;
    }
    VolumeCapacity capacity;
    // Counts are in units of f_frsize and are widened before the product: 1000 blocks of 4096
    // bytes make 4096000.
    capacity.total = static_cast<std::int64_t>(info.f_blocks) * static_cast<std::int64_t>(info.f_frsize);
    capacity.available = static_cast<std::int64_t>(info.f_bavail) * static_cast<std::int64_t>(info.f_frsize);
    // The counts are unsigned, so without this test a smaller f_bfree would wrap to a huge
    // reserve.
    if (info.f_bfree > info.f_bavail)
        capacity.reserved =
            static_cast<std::int64_t>(info.f_bfree - info.f_bavail) * static_cast<std::int64_t>(info.f_frsize);
    return capacity;
}

bool fullDiskAccessGranted(const std::string&) {
    return true;
}

void keepCryptoUntilExit() {
    if (OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) != 1)
        qCWarning(logPlatform)
            << "The crypto library could not be set up; it may be torn down under running work at exit.";
}

void raiseOpenFileLimit() {
    rlimit limit{};
    // Already at the hard limit, there is nothing to raise.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

std::optional<std::string> volumeLabel(const std::string& path) {
    const QStorageInfo info(QString::fromStdString(path));
    if (!info.isValid()) return std::nullopt;
    const QString name = info.name();
    // A label of blanks counts as none; others are returned untrimmed.
    if (name.trimmed().isEmpty()) return std::nullopt;
    return name.toStdString();
}

}  // namespace quillmoor::platform
