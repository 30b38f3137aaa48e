// SPDX-License-Identifier: GPL-3.0-or-later
// The measuring half of StorageModel: the pieces of System Data, the app data, the system's own
// folders and the external snapshot tool. Everything here may block on the file system.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "core/storage/storage_model.h"
#include "platform/file_traversal.h"
#include "platform/support_folder.h"
#include "platform/tool_runner.h"
#include "platform/trash.h"
#include "support/atomic_file.h"
#include "support/byte_math.h"
#include "support/error_text.h"
#include "support/json.h"
#include "support/log.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view containerMarker = ".com.apple.containermanagerd.metadata.plist";
constexpr std::string_view mobileSync = "Library/Application Support/MobileSync";
constexpr std::string_view aerials = "Library/Application Support/com.apple.wallpaper/aerials";
const std::vector<std::string_view> dockerParts{"Library/Group Containers/HUAQ24HBR6.dev.orbstack",
                                                "Library/Containers/com.docker.docker",
                                                "Library/Containers/com.utmapp.UTM"};
const std::vector<std::string_view> gatedPrefixes{"Library/Mail", "Library/Messages", mobileSync};
const std::vector<std::string_view> containerParents{"Library/Containers", "Library/Group Containers"};
constexpr const char* snapshotTool = "/usr/bin/tmutil";

bool lstatSucceeds(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Whether two paths lie on one device (links followed, as a mount point is often reached by one).
bool sameDevice(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

// The protection rules of the platform's privacy control, applied to home-relative paths.
class Gate {
public:
    explicit Gate(std::string home) : home_(std::move(home)) {}

    bool gated(std::string_view relative) const {
        for (const std::string_view prefix : gatedPrefixes) {
            if (relative.starts_with(prefix)) return exists(prefix);
        }
        for (const std::string_view parent : containerParents) {
            if (relative == parent) return holdsManagedContainer(parent);
            if (relative.starts_with(parent) && relative.size() > parent.size() && relative[parent.size()] == '/')
                return managed(relative);
        }
        return false;
    }

private:
    // Present unless lstat says there is nothing: a folder we may not even look at counts as present.
    bool exists(std::string_view relative) const {
        struct stat st {};
        return ::lstat(joinPath(home_, relative).c_str(), &st) == 0 || errno != ENOENT;
    }
    bool managed(std::string_view relative) const {
        return lstatSucceeds(joinPath(joinPath(home_, relative), containerMarker));
    }
    bool holdsManagedContainer(std::string_view parent) const {
        const std::string folder = joinPath(home_, parent);
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) return false;
        bool found = false;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            if (lstatSucceeds(joinPath(joinPath(folder, name), containerMarker))) {
                found = true;
                break;
            }
        }
        ::closedir(dir);
        return found;
    }

    std::string home_;
};

struct Walked {
    std::optional<std::int64_t> bytes;
    bool stopped = false;  // the deadline passed before the walk ended
};

using FileID = std::pair<std::uint64_t, std::uint64_t>;

// One share of a walk: bytes counted, and the files with several links (counted once at the end).
struct Share {
    std::int64_t bytes = 0;
    std::vector<std::pair<FileID, std::int64_t>> linked;
    bool stopped = false;
};

constexpr unsigned walkThreads = 4;

// A folder handed to another thread, with the folders it lies in (a bind mount of one of them
// below it is passed over).
struct Folder {
    std::string path;
    std::vector<platform::FileTraversal::FolderID> above;
};

// A recursive walk shared by a few threads. Each thread walks a subtree; while some thread waits
// for work, subfolders met directly below a subtree's root are handed to it instead, so one huge
// folder never leaves the others idle and small folders cost no extra traversal. The threads
// inherit the calling thread's CPU and I/O priority.
class AllocatedWalk {
public:
    AllocatedWalk(std::uint64_t rootDev, std::optional<Clock::time_point> deadline)
        : rootDev_(rootDev), deadline_(deadline) {}

    // Counts what `walk` reports (its root too when `countRoot`). Subfolders directly below the root
    // are offered to `handOff` with the walk, which returns true when it took one (it is then not
    // entered here). False when the root cannot be read.
    template <typename HandOff>
    bool count(platform::FileTraversal& walk, bool recursive, bool countRoot, Share& share, HandOff&& handOff) {
        using Info = platform::FileTraversal::Info;
        std::size_t seen = 0;
        while (const auto* entry = walk.read()) {
            if ((++seen % 1024) == 0 && timeIsUp()) {
                share.stopped = true;
                return true;
            }
            if (entry->level == 0) {
                if (entry->info == Info::directory) {
                    if (countRoot) share.bytes = bytes::addCount(share.bytes, entry->allocated);
                } else if (entry->info != Info::directoryPost) {
                    errno = entry->error ? entry->error : ENOTDIR;
                    return false;
                }
                continue;
            }
            switch (entry->info) {
                case Info::directory:
                    if (entry->dev != rootDev_) break;  // a mount point: another volume's root
                    share.bytes = bytes::addCount(share.bytes, entry->allocated);
                    if (!recursive || (entry->level == 1 && handOff(entry->path, walk))) walk.skip();
                    break;
                case Info::regular:
                case Info::symlink:
                case Info::other:
                    if (entry->nlink > 1)
                        share.linked.push_back({{entry->dev, entry->ino}, entry->allocated});
                    else
                        share.bytes = bytes::addCount(share.bytes, entry->allocated);
                    break;
                case Info::directoryPost:
                case Info::directoryUnreadable:
                case Info::directoryCycle:  // counted where the walk first entered it
                case Info::noStatus:
                    break;
            }
        }
        return true;
    }

    // Walks the given folders and everything below them; one share per thread.
    std::vector<Share> run(std::vector<Folder> folders) {
        pending_ = std::move(folders);
        queued_ = pending_.size();
        std::vector<Share> shares(walkThreads);
        std::vector<std::thread> threads;
        for (std::size_t i = 1; i < shares.size(); ++i)
            threads.emplace_back([this, mine = &shares[i]] { work(*mine); });
        work(shares.front());
        for (std::thread& thread : threads) thread.join();
        return shares;
    }

private:
    void work(Share& share) {
        const auto handOff = [this](std::string_view path, const platform::FileTraversal& walk) {
            if (queued_.load(std::memory_order_relaxed) >= walkThreads) return false;
            Folder folder{std::string(path), walk.openFolders()};
            std::lock_guard lock(mutex_);
            pending_.push_back(std::move(folder));
            ++queued_;
            wake_.notify_one();
            return true;
        };
        for (;;) {
            Folder folder;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stop_ || !pending_.empty() || active_ == 0; });
                if (stop_ || pending_.empty()) {
                    wake_.notify_all();
                    return;
                }
                folder = std::move(pending_.back());
                pending_.pop_back();
                --queued_;
                ++active_;
            }
            platform::FileTraversal walk(folder.path, /*followRoot=*/false, std::move(folder.above));
            // Its own entry was counted where it was found; an unreadable folder adds nothing more.
            if (walk.open()) count(walk, true, false, share, handOff);
            std::lock_guard lock(mutex_);
            --active_;
            if (share.stopped || timeIsUp()) {
                share.stopped = true;
                stop_ = true;
            }
            wake_.notify_all();
        }
    }

    bool timeIsUp() const { return deadline_ && Clock::now() >= *deadline_; }

    const std::uint64_t rootDev_;
    const std::optional<Clock::time_point> deadline_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Folder> pending_;
    std::atomic<std::size_t> queued_{0};
    int active_ = 0;
    bool stop_ = false;
};

// Allocated bytes below `path` on its own device, each inode once.
Walked walkAllocated(const std::string& path, bool recursive, std::optional<Clock::time_point> deadline) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        const int error = errno;
        if (error == ENOENT) return {0};
        qCWarning(logStorage) << "Cannot look at" << displayText(path) << ":" << errorText(error).c_str();
        return {};
    }
    platform::FileTraversal walk(path, /*followRoot=*/true);
    struct stat root {};
    if (!walk.open() || ::stat(path.c_str(), &root) != 0) {
        qCWarning(logStorage) << "Cannot open" << displayText(path) << ":" << errorText(walk.error()).c_str();
        return {};
    }
    AllocatedWalk counter(root.st_dev, deadline);
    std::vector<Share> shares(1);
    std::vector<Folder> subfolders;
    const auto collect = [&](std::string_view folder, const platform::FileTraversal& from) {
        if (!recursive) return false;
        subfolders.push_back({std::string(folder), from.openFolders()});
        return true;
    };
    if (!counter.count(walk, recursive, true, shares.front(), collect)) {
        const int error = errno;
        qCWarning(logStorage) << "Cannot read the folder" << displayText(path) << ":" << errorText(error).c_str();
        return {};
    }
    if (!shares.front().stopped && !subfolders.empty()) {
        auto more = counter.run(std::move(subfolders));
        shares.insert(shares.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    Walked out{0};
    std::set<FileID> linked;
    for (const Share& share : shares) {
        out.bytes = bytes::add(*out.bytes, share.bytes);
        out.stopped = out.stopped || share.stopped;
        for (const auto& [id, allocated] : share.linked) {
            if (linked.insert(id).second) out.bytes = bytes::addCount(*out.bytes, allocated);
        }
    }
    return out;
}

struct StoredSystemBytes {
    std::string bootID;
    std::int64_t bytes = 0;
};

std::optional<StoredSystemBytes> readSystemBytes(const std::string& file) {
    const auto text = readSmallFile(file, 4096);
    if (!text) return std::nullopt;
    try {
        const Json value = json::parse(*text);
        return StoredSystemBytes{json::stringAt(value, "bootID"), bytes::atLeastZero(json::int64At(value, "bytes"))};
    } catch (const DecodingError& error) {
        qCWarning(logStorage) << "Ignoring the stored system size:" << error.what();
        return std::nullopt;
    }
}

void writeSystemBytes(const std::string& file, const StoredSystemBytes& stored) {
    Json value = Json::object();
    value["bootID"] = stored.bootID;
    value["bytes"] = stored.bytes;
    std::string error;
    if (!ensureFolder(std::string(parentPath(file))) || !writeFileAtomically(file, json::dump(value), &error))
        qCWarning(logStorage) << "Cannot keep the system size:" << (error.empty() ? "no folder" : error.c_str());
}

std::string bootID(const std::string& file) {
    std::string id = readSmallFile(file, 256).value_or("");
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    return id;
}

}  // namespace

std::string StorageModel::homeTrash(const std::string& home) {
    return relativePath(platform::homeTrashFolder(), home).value_or("");
}

std::optional<std::int64_t> StorageModel::allocated(const std::string& path, bool recursive) {
    return walkAllocated(path, recursive, std::nullopt).bytes;
}

PieceMeasurements StorageModel::measurePieces(const std::string& home, const FolderSizes& folders, bool fullDiskAccess,
                                              const SystemPlaces& places) {
    const Gate gate(home);
    // The bytes of the listed folders, or absent as soon as one is protected and access is missing.
    const auto measure = [&](const std::vector<std::string_view>& paths) -> std::optional<std::int64_t> {
        std::int64_t sum = 0;
        for (const std::string_view path : paths) {
            if (!fullDiskAccess && gate.gated(path)) return std::nullopt;
            sum = bytes::add(sum, folders(path));
        }
        return sum;
    };

    PieceMeasurements out;
    for (const PieceID id : allPieceIDs) {
        // The reserve is no folder: the volume's totals give it (StorageMeasuring).
        if (id != PieceID::unexplained && id != PieceID::logsBackups && id != PieceID::reserved)
            out.pieces[id] = measure(piecePaths(id));
    }

    // Logs: the home's, the strict system folders (unreadable: not measured), and the system log
    // folders on the home's volume (unreadable parts stay unexplained).
    std::optional<std::int64_t> logs = measure(piecePaths(PieceID::logsBackups));
    for (const std::string& folder : places.strictLogs) {
        const auto folderBytes = allocated(folder, true);
        logs = logs && folderBytes ? std::optional(bytes::add(*logs, *folderBytes)) : std::nullopt;
    }
    for (const std::string& folder : places.volumeLogs) {
        if (!logs || !sameDevice(folder, home)) continue;
        logs = bytes::add(*logs, allocated(folder, true).value_or(0));
    }
    out.pieces[PieceID::logsBackups] = logs;

    // App data, less what the pieces and the Trash claim inside it. The protected containers and the
    // wallpaper videos decide whether it can be measured at all.
    std::optional<std::int64_t> appData = measure(appDataPaths());
    std::vector<std::string_view> gatedInside(dockerParts);
    gatedInside.push_back(aerials);
    const auto claimedGated = measure(gatedInside);
    if (appData && claimedGated) {
        std::int64_t rest = bytes::subtract(*appData, *claimedGated);
        std::vector<std::string> plainInside;
        for (const PieceID id : allPieceIDs) {
            for (const std::string_view path : piecePaths(id)) {
                if (std::find(gatedInside.begin(), gatedInside.end(), path) != gatedInside.end()) continue;
                for (const std::string_view folder : appDataPaths()) {
                    if (isWithin(path, folder) && path != folder) plainInside.emplace_back(path);
                }
            }
        }
        const std::string trash = places.homeTrash ? *places.homeTrash : homeTrash(home);
        for (const std::string_view folder : appDataPaths()) {
            if (!trash.empty() && isWithin(trash, folder) && trash != folder) plainInside.push_back(trash);
        }
        for (const std::string& path : outermost(plainInside)) rest = bytes::subtract(rest, folders(path));
        out.appData = bytes::atLeastZero(rest);
    }
    return out;
}

std::int64_t StorageModel::systemBytes(const std::string& home, const SystemPlaces& places) {
    const std::string file = places.systemBytesFile.empty() ? joinPath(platform::supportFolder(), "system-bytes.json")
                                                            : places.systemBytesFile;
    const std::string boot = bootID(places.bootIDFile);
    const auto stored = readSystemBytes(file);
    if (stored && !boot.empty() && stored->bootID == boot) return stored->bytes;

    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(std::max(0.0, places.systemWalkSeconds)));
    std::int64_t total = 0;
    bool stopped = false;
    for (const std::string& folder : places.systemFolders) {
        if (!sameDevice(folder, home)) continue;  // not on the disk being explained
        const Walked walked = walkAllocated(folder, true, deadline);
        stopped = stopped || walked.stopped;
        total = bytes::addCount(total, walked.bytes.value_or(0));
    }
    if (stopped) {
        // An unfinished walk is never kept: the next measurement walks again. Until then the
        // previous boot's figure, or what this walk reached, stands in (never a bare 0).
        qCWarning(logStorage) << "The system folders took longer than" << places.systemWalkSeconds
                              << "s to measure; showing" << (stored ? "the previous figure." : "what was reached.");
        return stored ? stored->bytes : total;
    }
    if (!boot.empty()) writeSystemBytes(file, {boot, total});
    return total;
}

std::int64_t StorageModel::countSnapshotLines(std::string_view output) {
    std::int64_t count = 0;
    while (!output.empty()) {
        const auto end = output.find('\n');
        const std::string_view line = output.substr(0, end);
        if (line.starts_with("com.apple.TimeMachine")) ++count;
        output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
    }
    return count;
}

std::int64_t StorageModel::localSnapshotCount() {
    // The tool exists only where the platform has local snapshots; its absence is the normal case.
    if (::access(snapshotTool, X_OK) != 0) return 0;
    const auto output = platform::runTool(snapshotTool, {"listlocalsnapshots", "/"}, {.timeoutSeconds = 10});
    return output ? countSnapshotLines(*output) : 0;
}

}  // namespace quillmoor
