// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/visible_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>

#include "platform/file_ops.h"
#include "platform/volume_kind.h"
#include "support/path_text.h"

namespace quillmoor::platform {

namespace {

constexpr int maxDepth = 256;

class Walk {
public:
    Walk(std::string path, dev_t device, const std::function<VisitStep(const VisibleItem&)>& visit)
        : path_(std::move(path)), device_(device), visit_(visit) {}

    // Lists the open folder `fd` (taken over) whose path is path_; false when the visitor stopped.
    bool list(int fd, int depth) {
        DIR* stream = ::fdopendir(fd);
        if (!stream) {
            ::close(fd);
            return true;
        }
        bool keepGoing = true;
        while (keepGoing) {
            const dirent* entry = ::readdir(stream);
            if (!entry) break;
            const std::string_view name = entry->d_name;
            if (name.empty() || name.front() == '.') continue;
            const unsigned char type = entry->d_type;
            if (type != DT_UNKNOWN && type != DT_REG && type != DT_DIR) continue;

            struct stat st {};
            if (::fstatat(::dirfd(stream), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            const std::size_t length = path_.size();
            path_.push_back('/');
            path_.append(name);
            const VisitStep step = visit_(VisibleItem{path_, std::string_view(path_).substr(length + 1), st});
            if (step == VisitStep::stop) {
                keepGoing = false;
            } else if (step == VisitStep::next && S_ISDIR(st.st_mode) && st.st_dev == device_ && depth < maxDepth &&
                       !isPackageName(name)) {
                const int child = ::openat(::dirfd(stream), entry->d_name,
                                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
                if (child >= 0) keepGoing = list(child, depth + 1);
            }
            path_.resize(length);
        }
        ::closedir(stream);
        return keepGoing;
    }

private:
    std::string path_;
    dev_t device_;
    const std::function<VisitStep(const VisibleItem&)>& visit_;
};

}  // namespace

bool isPackageName(std::string_view name) {
    static constexpr std::array<std::string_view, 7> extensions{".app",  ".bundle",        ".framework", ".plugin",
                                                                ".kext", ".photoslibrary", ".rtfd"};
    const std::string lower = asciiLower(name);
    for (const auto extension : extensions) {
        if (lower.size() > extension.size() && lower.ends_with(extension)) return true;
    }
    return false;
}

VisibleTreeResult walkVisibleTree(const std::string& root, const std::function<VisitStep(const VisibleItem&)>& visit) {
    std::string path = root;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    Fd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0) return VisibleTreeResult::unreadable;
    if (isRemoteOrFuse(fd.get())) return VisibleTreeResult::remote;
    if (path == "/") path.clear();  // children of "/" are "/x", not "//x"
    Walk walk(std::move(path), st.st_dev, visit);
    return walk.list(fd.release(), 0) ? VisibleTreeResult::listed : VisibleTreeResult::stopped;
}

}  // namespace quillmoor::platform
