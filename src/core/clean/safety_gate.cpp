// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/clean/safety_gate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/rules/path_pattern.h"
#include "platform/file_ops.h"
#include "platform/support_folder.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

std::string realpathOr(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

bool beginsWith(const std::vector<std::string>& list, const std::vector<std::string>& prefix) {
    return list.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), list.begin());
}

template <typename T>
bool contains(const std::vector<T>& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

std::string join(const std::vector<std::string>& pieces) {
    std::string out;
    for (const auto& piece : pieces) {
        if (!out.empty()) out += '/';
        out += piece;
    }
    return out;
}

// The lowercased components of `folder` below each of the bases (several forms of the home folder).
void addRelative(std::vector<std::vector<std::string>>& table, const std::string& folder,
                 const std::vector<std::string>& bases) {
    for (const auto& base : bases) {
        if (auto comps = SafetyGate::components(folder, base); comps && !contains(table, *comps)) {
            table.push_back(*comps);
        }
    }
}

}  // namespace

SafetyGate::SafetyGate(const std::string& home, const std::string& realHome, Environment environment)
    : home_(realpathOr(home)),
      realHome_(realpathOr(realHome)),
      isAppRunning_(std::move(environment.isAppRunning)),
      isReadOnly_(std::move(environment.isReadOnly)),
      trash_(std::move(environment.trash)) {
    if (!isAppRunning_) isAppRunning_ = [](const std::string&) { return false; };
    if (!isReadOnly_) isReadOnly_ = &SafetyGate::isOnReadOnlyVolume;

    const auto roots =
        environment.appRoots.value_or(std::vector<std::string>{"/Applications", joinPath(realHome, "Applications")});
    for (const auto& root : roots) {
        char buffer[PATH_MAX];
        if (::realpath(root.c_str(), buffer)) appRoots_.push_back(asciiLower(buffer));
    }
    for (const auto& [written, real] :
         {std::pair{standardizedPath(home), home_}, std::pair{standardizedPath(realHome), realHome_}}) {
        if (written != real) aliases_.emplace_back(written, real);
    }

    const std::vector<std::string> bases{home, home_, realHome, realHome_};
    ownData_ = {{"library", "application support", "quillmoor"}, {"library", "application support", "ossel"}};
    const auto own = environment.ownFolders.value_or(
        std::vector<std::string>{platform::supportFolder(), platform::legacySupportFolder(), platform::cacheFolder()});
    for (const auto& folder : own) addRelative(ownData_, folder, bases);
    addRelative(trashData_, trash_.homeFolder(), bases);

    for (const auto& name : protectedFolders()) protected_.push_back({name});
    for (const auto& name : userFolders()) userFolders_.push_back({name});
    // The desktop names its folders in the user's language ("Vidéos"), and Linux calls Movies
    // Videos: its own folders are protected as the names above are. Downloads stays open to rules.
    const auto desktop =
        environment.userFolders ? std::move(*environment.userFolders) : platform::userFolders(realHome);
    for (const auto& folder : desktop) {
        if (folder.key != "DOWNLOAD") addRelative(protected_, folder.path, bases);
        addRelative(userFolders_, folder.path, bases);
    }
}

std::string SafetyGate::userHome() {
    return platform::realHomeFolder();
}

bool SafetyGate::isOnReadOnlyVolume(const std::string& path) {
    struct statvfs st {};
    return ::statvfs(path.c_str(), &st) != 0 || (st.f_flag & ST_RDONLY) != 0;
}

const std::vector<std::string>& SafetyGate::systemPrefixes() {
    static const std::vector<std::string> table{"/system", "/library", "/usr", "/bin", "/sbin", "/private"};
    return table;
}

const std::vector<std::vector<std::string>>& SafetyGate::deniedPrefixes() {
    static const std::vector<std::vector<std::string>> table{
        {"library", "keychains"},        {"library", "mail"},
        {"library", "messages"},         {"library", "mobile documents"},
        {".local", "share", "keyrings"}, {".local", "share", "kwalletd"}};
    return table;
}

const std::vector<std::string>& SafetyGate::protectedFolders() {
    static const std::vector<std::string> table{"documents", "desktop", "pictures", "movies", "music"};
    return table;
}

const std::vector<std::string>& SafetyGate::userFolders() {
    static const std::vector<std::string> table{"documents", "desktop", "downloads", "pictures", "movies", "music"};
    return table;
}

const std::vector<std::string>& SafetyGate::pickDeniedTopLevel() {
    static const std::vector<std::string> table{".ssh", ".gnupg", ".aws", ".kube", ".docker", ".trash"};
    return table;
}

const std::string& SafetyGate::tmp() {
    static const std::string value = [] {
        const char* env = std::getenv("TMPDIR");
        const std::string folder = env && env[0] == '/' ? std::string(env) : std::string("/tmp");
        std::string resolved = realpathOr(folder);
        while (resolved.size() > 1 && resolved.back() == '/') resolved.pop_back();
        return asciiLower(resolved);
    }();
    return value;
}

GateResult<std::string> SafetyGate::resolve(const FindingItem& item) const {
    const std::string name(lastComponent(item.path));
    if (!item.path.starts_with('/') || name.empty() || name == "." || name == "..") return GateError::outsideHome();
    char buffer[PATH_MAX];
    if (!::realpath(std::string(parentPath(item.path)).c_str(), buffer)) return notReached(item.path, errno);
    const std::string parent(buffer);
    const std::string candidate = parent == "/" ? "/" + name : parent + "/" + name;
    struct stat st {};
    if (::lstat(candidate.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        if (!::realpath(candidate.c_str(), buffer)) return notReached(candidate, errno);
        return std::string(buffer);
    }
    return candidate;
}

GateError SafetyGate::notReached(const std::string& path, int error) {
    if (error == ENOENT || error == ENOTDIR || error == ELOOP) return GateError::changedSinceScan();
    char buffer[PATH_MAX];
    if (!::realpath(std::string(parentPath(path)).c_str(), buffer)) {
        if (errno == ENOENT || errno == ENOTDIR) return GateError::changedSinceScan();
        return GateError::denied(GateError::parentUnreadable);
    }
    // Only to say which: a folder that lists but can't be gone through keeps the item out of
    // reach; one that doesn't even list can't be opened.
    const platform::Fd listed(::open(buffer, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listed.valid()) return GateError::denied(GateError::parentUnreadable);
    return GateError::denied(GateError::unreachable);
}

std::optional<std::vector<std::string>> SafetyGate::components(const std::string& path, const std::string& base) {
    const std::string prefix = base == "/" ? "/" : base + "/";
    if (!path.starts_with(prefix) || path.size() <= prefix.size()) return std::nullopt;
    std::vector<std::string> out;
    for (const auto piece : pathComponents(std::string_view(path).substr(prefix.size())))
        out.push_back(asciiLower(piece));
    // A path with nothing but separators below the base names the base itself.
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<GateError> SafetyGate::denySystemAndRealHome(const std::string& path) const {
    const std::string lower = asciiLower(path);
    for (const auto& p : systemPrefixes()) {
        if (lower == p || lower.starts_with(p + "/")) {
            if (p == "/private" && lower.starts_with(tmp() + "/")) continue;
            return GateError::denied(p);
        }
    }
    const std::string rh = asciiLower(realHome_);
    if (lower == rh || rh.starts_with(lower + "/")) return GateError::denied("realHome");
    for (const auto piece : pathComponents(lower)) {
        if (piece.ends_with(".photoslibrary")) return GateError::denied(".photoslibrary");
    }
    return std::nullopt;
}

std::optional<GateError> SafetyGate::denyProtected(const std::vector<std::string>& comps, const Rule* rule) const {
    for (const auto& d : deniedPrefixes()) {
        if (beginsWith(comps, d) || beginsWith(d, comps)) return GateError::denied(join(d));
    }
    if (rule && !rule->allowInProtectedFolders) {
        // A folder that holds a protected one is refused as well: acting on it acts on that folder.
        for (const auto& d : protected_) {
            if (beginsWith(comps, d) || beginsWith(d, comps)) return GateError::denied(join(d));
        }
    }
    return std::nullopt;
}

std::optional<GateError> SafetyGate::denyUserFolder(const std::vector<std::string>& comps) const {
    for (const auto& d : userFolders_) {
        if (beginsWith(d, comps)) return GateError::denied(join(d));
    }
    return std::nullopt;
}

std::optional<GateError> SafetyGate::denyOwnData(const std::vector<std::string>& comps) const {
    for (const auto& d : ownData_) {
        if (beginsWith(comps, d) || beginsWith(d, comps)) return GateError::denied("quillmoor");
    }
    return std::nullopt;
}

std::optional<GateError> SafetyGate::requireUnchanged(const struct stat& st, const FindingItem& item) {
    const double modified = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
    const bool sameInode = static_cast<std::uint64_t>(st.st_ino) == item.inode;
    const bool notNewer = modified - item.modified.unix() <= 1.0;
    const bool sameType = S_ISDIR(st.st_mode) == item.isDirectory;
    if (!sameInode || !notNewer || !sameType) return GateError::changedSinceScan();
    return std::nullopt;
}

GateResult<GateTarget> SafetyGate::resolvedTarget(const FindingItem& item, const Rule& rule) const {
    if (rule.action == CleanAction::none) return GateError::notActionable();
    if (item.locked) return GateError::notActionable();
    auto resolved = resolve(item);
    if (!resolved) return resolved.error();
    const std::string path = resolved.value();
    const auto comps = components(path, home_);
    if (!comps) return GateError::outsideHome();
    if (auto e = denySystemAndRealHome(path)) return *e;
    if (auto e = denyProtected(*comps, &rule)) return *e;
    if (auto e = denyOwnData(*comps)) return *e;
    if (const auto realComps = components(path, realHome_)) {
        if (auto e = denyProtected(*realComps, &rule)) return *e;
        if (auto e = denyOwnData(*realComps)) return *e;
    }
    if (rule.action == CleanAction::emptyTrash) {
        // Only entries inside a Trash's "files" folder, never the Trash itself.
        if (!trash_.isInTrash(path)) return GateError::denied("notInTrash");
    } else if (rule.action == CleanAction::deleteRegenerable && rule.safety == Safety::keep) {
        return GateError::denied("keep");
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return notReached(path, errno);
    if (S_ISDIR(st.st_mode)) {
        struct stat git {};
        if (::lstat((path + "/.git").c_str(), &git) == 0) return GateError::denied(".git");
    }
    if (auto e = requireUnchanged(st, item)) return *e;

    const std::size_t n = home_ == "/" ? 1 : home_.size() + 1;
    const std::string rel = path.substr(std::min(n, path.size()));
    const auto segments = pathComponents(rel);
    bool matched = false;
    for (const auto& text : rule.patterns) {
        try {
            if (PathPattern(text).matches(segments)) {
                matched = true;
                break;
            }
        } catch (const PathPattern::InvalidPattern&) {
        }
    }
    for (const auto& text : rule.excludes) {
        try {
            if (PathPattern(text).matches(segments)) return GateError::notActionable();
        } catch (const PathPattern::InvalidPattern&) {
            return GateError::notActionable();
        }
    }
    if (!matched) return GateError::notActionable();
    if (rule.filesOnly && S_ISDIR(st.st_mode)) return GateError::notActionable();
    if (rule.tagger == Tagger::ownerRunning) {
        const std::string last(lastComponent(path));
        if (isAppRunning_(last)) return GateError::ownerRunning(last);
    }
    return GateTarget{path, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

GateResult<std::string> SafetyGate::resolvedPath(const FindingItem& item, const Rule& rule) const {
    auto target = resolvedTarget(item, rule);
    if (!target) return target.error();
    return target.value().path;
}

std::optional<GateError> SafetyGate::check(const FindingItem& item, const Rule& rule) const {
    const auto target = resolvedTarget(item, rule);
    return target ? std::nullopt : std::optional(target.error());
}

}  // namespace quillmoor
