// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/findings/pick.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_ops.h"
#include "platform/property_list.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

constexpr std::size_t maxPlistBytes = 1 << 20;

}  // namespace

// lstat describes a link itself, not its target, so a picked link to a folder has isDirectory
// false and its own size.
std::optional<FindingItem> pickItem(const std::string& path, std::optional<std::int64_t> bytes) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    FindingItem item;
    item.path = path;
    item.isDirectory = S_ISDIR(st.st_mode);
    item.name = std::string(lastComponent(path));
    // Lower case serves the test only: "Foo.APP" becomes "Foo", with its own case kept.
    if (item.isDirectory && asciiLower(item.name).ends_with(".app")) item.name.resize(item.name.size() - 4);
    // st_blocks counts units of 512 bytes whatever the file system's block size, so 8 blocks give
    // 4096.
    item.bytes = bytes.value_or(item.isDirectory ? 0 : static_cast<std::int64_t>(st.st_blocks) * 512);
    item.inode = static_cast<std::uint64_t>(st.st_ino);
    item.modified =
        Date::fromUnix(static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9);
    return item;
}

bool pickGone(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) return false;
    // Read errno before any other call can overwrite it. ELOOP comes from links on the way, as
    // lstat does not follow the last name. Other errors, such as EACCES, do not show that the
    // entry is gone.
    return errno == ENOENT || errno == ENOTDIR || errno == ELOOP;
}

std::optional<FindingItem> pickTicked(const std::string& path, std::int64_t bytes) {
    if (auto item = pickItem(path, bytes)) return item;
    if (pickGone(path)) return std::nullopt;
    FindingItem unreached;
    unreached.path = path;
    unreached.name = std::string(lastComponent(path));
    unreached.bytes = bytes;
    return unreached;
}

std::optional<std::string> bundleIdentifier(const std::string& appPath) {
    // Each folder is held open and the next name is looked up inside it, so renaming the bundle
    // between the steps does not mix two bundles.
    const platform::Fd app(::open(appPath.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!app.valid()) return std::nullopt;
    const platform::Fd contents(::openat(app.get(), "Contents", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!contents.valid()) return std::nullopt;
    // A user's bundle is untrusted input: the bounded reader refuses deep, huge or self-expanding lists.
    const auto info = platform::readPropertyListAt(contents.get(), "Info.plist", maxPlistBytes);
    if (!info) return std::nullopt;
    return info->string("CFBundleIdentifier");
}

}  // namespace quillmoor
