// The measuring half of StorageModel: the pieces of System Data, the app data, the system's own
// folders and the external snapshot tool. Everything here may block on the file system.

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <set>
#include <utility>

#include "core/storage/storage_model.h"
#include "platform/file_traversal.h"
#include "platform/support_folder.h"
#include "platform/tool_runner.h"
#include "platform/trash.h"
#include "support/atomic_file.h"
#include "support/byte_math.h"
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

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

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
            if (startsWith(relative, prefix)) return exists(prefix);
        }
        for (const std::string_view parent : containerParents) {
            if (relative == parent) return holdsManagedContainer(parent);
            if (startsWith(relative, parent) && relative.size() > parent.size() && relative[parent.size()] == '/')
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

// Allocated bytes below `path` on its own device, each inode once.
Walked walkAllocated(const std::string& path, bool recursive, std::optional<Clock::time_point> deadline) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return {0};
        qCWarning(logStorage) << "Cannot look at" << displayText(path) << ":" << std::strerror(errno);
        return {};
    }
    platform::FileTraversal walk(path, /*followRoot=*/true);
    if (!walk.open()) {
        qCWarning(logStorage) << "Cannot open" << displayText(path) << ":" << std::strerror(walk.error());
        return {};
    }
    std::set<std::pair<std::uint64_t, std::uint64_t>> linked;  // files with more than one link, seen once
    std::uint64_t rootDev = 0;
    std::int64_t total = 0;
    std::size_t entries = 0;
    while (const auto* entry = walk.read()) {
        if (deadline && (++entries % 1024) == 0 && Clock::now() >= *deadline) return {total, true};
        using Info = platform::FileTraversal::Info;
        if (entry->level == 0) {
            if (entry->info == Info::directory) {
                rootDev = entry->dev;
                total = bytes::addCount(total, entry->allocated);
                continue;
            }
            if (entry->info == Info::directoryPost) continue;
            qCWarning(logStorage) << "Cannot read the folder" << displayText(path) << ":"
                                  << std::strerror(entry->error ? entry->error : ENOTDIR);
            return {};
        }
        switch (entry->info) {
            case Info::directory:
                if (entry->dev != rootDev) break;  // a mount point: another volume's root
                total = bytes::addCount(total, entry->allocated);
                if (!recursive) walk.skip();
                break;
            case Info::regular:
            case Info::symlink:
            case Info::other:
                if (entry->nlink > 1 && !linked.emplace(entry->dev, entry->ino).second) break;
                total = bytes::addCount(total, entry->allocated);
                break;
            case Info::directoryPost:
            case Info::directoryUnreadable:
            case Info::noStatus:
                break;
        }
    }
    return {total};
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

PieceMeasurements StorageModel::measurePieces(const std::string& home, const SizeNode& tree, bool fullDiskAccess,
                                              const SystemPlaces& places) {
    const Gate gate(home);
    // The bytes of the listed folders, or absent as soon as one is protected and access is missing.
    const auto measure = [&](const std::vector<std::string_view>& paths) -> std::optional<std::int64_t> {
        std::int64_t sum = 0;
        for (const std::string_view path : paths) {
            if (!fullDiskAccess && gate.gated(path)) return std::nullopt;
            sum = bytes::add(sum, nodeBytes(tree, path));
        }
        return sum;
    };

    PieceMeasurements out;
    for (const PieceID id : allPieceIDs) {
        if (id != PieceID::unexplained && id != PieceID::logsBackups) out.pieces[id] = measure(piecePaths(id));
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
        for (const std::string& path : outermost(plainInside)) rest = bytes::subtract(rest, nodeBytes(tree, path));
        out.appData = bytes::atLeastZero(rest);
    }
    return out;
}

std::int64_t StorageModel::macOSBytes(const std::string& home, const SystemPlaces& places) {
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
        total = stored ? stored->bytes : 0;
        qCWarning(logStorage) << "The system folders took longer than" << places.systemWalkSeconds
                              << "s to measure; keeping the previous figure.";
    }
    if (!boot.empty()) writeSystemBytes(file, {boot, total});
    return total;
}

std::int64_t StorageModel::macOSBytes() {
    return macOSBytes(platform::homeFolder());
}

std::int64_t StorageModel::systemVolumeUsed() {
    struct statvfs vfs {};
    if (::statvfs("/", &vfs) != 0 || vfs.f_blocks < vfs.f_bfree) return 0;
    const unsigned long long used = (static_cast<unsigned long long>(vfs.f_blocks) - vfs.f_bfree) * vfs.f_frsize;
    return used > static_cast<unsigned long long>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(used);
}

std::int64_t StorageModel::countSnapshotLines(std::string_view output) {
    std::int64_t count = 0;
    while (!output.empty()) {
        const auto end = output.find('\n');
        const std::string_view line = output.substr(0, end);
        if (startsWith(line, "com.apple.TimeMachine")) ++count;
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
