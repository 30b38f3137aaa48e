#include "core/findings/pick.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "support/path_text.h"
#include "platform/file_ops.h"

namespace quillmoor {

namespace {

constexpr std::int64_t maxPlistBytes = 1 << 20;

}  // namespace

std::optional<FindingItem> pickItem(const std::string& path, std::optional<std::int64_t> bytes) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    FindingItem item;
    item.path = path;
    item.isDirectory = S_ISDIR(st.st_mode);
    item.name = std::string(lastComponent(path));
    if (item.isDirectory && asciiLower(item.name).ends_with(".app")) item.name.resize(item.name.size() - 4);
    item.bytes = bytes.value_or(item.isDirectory ? 0 : static_cast<std::int64_t>(st.st_blocks) * 512);
    item.inode = static_cast<std::uint64_t>(st.st_ino);
    item.modified =
        Date::fromUnix(static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9);
    return item;
}

std::optional<std::string> bundleIdentifier(const std::string& appPath) {
    const platform::Fd app(::open(appPath.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!app.valid()) return std::nullopt;
    const platform::Fd contents(::openat(app.get(), "Contents", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!contents.valid()) return std::nullopt;
    const platform::Fd file(::openat(contents.get(), "Info.plist", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid()) return std::nullopt;
    struct stat st {};
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxPlistBytes) return std::nullopt;
    std::string data;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        data.append(buffer, static_cast<std::size_t>(n));
        if (static_cast<std::int64_t>(data.size()) > maxPlistBytes) return std::nullopt;
    }
    if (data.empty()) return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(data.data(), static_cast<std::uint32_t>(data.size()), &root);
    const std::unique_ptr<void, void (*)(plist_t)> owner(root, plist_free);
    if (!root || plist_get_node_type(root) != PLIST_DICT) return std::nullopt;
    plist_t value = plist_dict_get_item(root, "CFBundleIdentifier");
    if (!value || plist_get_node_type(value) != PLIST_STRING) return std::nullopt;
    std::uint64_t length = 0;
    const char* text = plist_get_string_ptr(value, &length);
    if (!text) return std::nullopt;
    return std::string(text, static_cast<std::size_t>(length));
}

}  // namespace quillmoor
