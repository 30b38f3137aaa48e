// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The safety gate: the last check before anything is deleted or moved to the Trash.
//
// For a finding item it resolves the real path to act on and refuses whatever lies outside the
// home folder, inside the system, in a protected place, is not what the scan saw or no longer
// matches its rule. User picks (files, folders, applications) are checked by their own rules
// (pickPath, pickRefusal; implemented in core/findings/pick.cpp).
//
// A SafetyGate is an immutable value, built once and copied freely; every check may run on any
// thread. resolvedTarget/pickTarget make blocking file-system calls; pickRefusal makes none.
// All table comparisons are on ASCII-lowercased text (names are bytes; the tables are ASCII).

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/clean/gate_error.h"
#include "core/findings/finding.h"
#include "core/findings/pick.h"
#include "core/rules/rule.h"
#include "platform/trash.h"
#include "platform/user_dirs.h"

namespace quillmoor {

// What the gate checked and the cleaner must still find when it acts.
struct GateTarget {
    std::string path;  // resolved path; a symbolic link is the link itself
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// What the gate asks of the running system. Empty functions take the production defaults.
struct GateEnvironment {
    // Folders that hold applications; absent: "/Applications" and "<realHome>/Applications".
    std::optional<std::vector<std::string>> appRoots;
    // Whether a path lies on a read-only volume; default isOnReadOnlyVolume.
    std::function<bool(const std::string&)> isReadOnly;
    // Whether the app named by a bundle id (or a folder named after one) is running. Until the
    // app registry answers, the default counts nothing as running.
    std::function<bool(const std::string&)> isAppRunning;
    // The Trash whose "files" folders count as "in the Trash".
    platform::Trash trash = platform::Trash();
    // The program's own data folders; absent: the support folder, the legacy one and our cache folder.
    std::optional<std::vector<std::string>> ownFolders;
    // The desktop's user folders, whatever their names; absent: those of the real home
    // (platform::userFolders). Each is protected as the tables' names are, the downloads folder
    // only as a pick.
    std::optional<std::vector<platform::UserFolder>> userFolders;
};

class SafetyGate {
public:
    using Environment = GateEnvironment;

    SafetyGate(const std::string& home, const std::string& realHome, Environment environment = Environment());

    // The current user's home folder from the password database.
    static std::string userHome();
    // statvfs on the path; true when that fails or the volume is mounted read-only.
    static bool isOnReadOnlyVolume(const std::string& path);

    // All checks for a finding item about to be cleaned; the resolved path to act on.
    GateResult<std::string> resolvedPath(const FindingItem& item, const Rule& rule) const;
    // The same, with the device and inode the entry had when checked.
    GateResult<GateTarget> resolvedTarget(const FindingItem& item, const Rule& rule) const;
    std::optional<GateError> check(const FindingItem& item, const Rule& rule) const;

    // All checks for a pick about to be moved to the Trash (may walk a picked folder).
    GateResult<std::string> pickPath(const FindingItem& item, PickKind kind) const;
    GateResult<GateTarget> pickTarget(const FindingItem& item, PickKind kind) const;
    std::optional<GateError> checkPick(const FindingItem& item, PickKind kind) const;
    // For quitting: the walk of a picked folder still running stops at its next folder and refuses
    // the pick, and no other starts; for this gate and its copies only.
    void stopWalks() const { walksStopped_->store(true); }
    // The text-only checks for a path offered as a pick; reads no file.
    std::optional<GateError> pickRefusal(const std::string& path) const;
    // The checks of pickTarget that go by where a pick lies, its path resolved as the move resolves
    // it (the links among its folders followed: a linked "~/Applications" leads where it points):
    // what a move of it would be refused for before the entry itself is looked at. Reads the
    // folders of the path only, so a screen can ask it of the few rows it offers.
    std::optional<GateError> pickPlaceRefusal(const FindingItem& item, PickKind kind) const;

    const std::string& home() const { return home_; }
    const std::string& realHome() const { return realHome_; }
    const std::vector<std::string>& appRoots() const { return appRoots_; }
    const std::vector<std::pair<std::string, std::string>>& aliases() const { return aliases_; }
    bool isInTrash(const std::string& path) const { return trash_.isInTrash(path); }

    // Tables (lowercased). The protected and user folders also hold the desktop's own user folders
    // (`protectedPrefixes`, `userPrefixes`).
    static const std::vector<std::string>& systemPrefixes();
    static const std::vector<std::vector<std::string>>& deniedPrefixes();
    static const std::vector<std::string>& protectedFolders();
    static const std::vector<std::string>& userFolders();
    static const std::vector<std::string>& pickDeniedTopLevel();
    // The process's temporary folder, resolved and lowercased.
    static const std::string& tmp();

    // Shared helpers of the finding and pick checks.
    GateResult<std::string> resolve(const FindingItem& item) const;
    // The lowercased components of `path` below `base`; none when path is not strictly inside base
    // or has no component below it.
    static std::optional<std::vector<std::string>> components(const std::string& path, const std::string& base);
    std::optional<GateError> denySystemAndRealHome(const std::string& path) const;
    std::optional<GateError> denyProtected(const std::vector<std::string>& components, const Rule* rule) const;
    // Below the home folder, lowercased: folders a rule acts in only when it allows protected
    // folders, and folders never picked themselves (nor a folder that holds one).
    const std::vector<std::vector<std::string>>& protectedPrefixes() const { return protected_; }
    const std::vector<std::vector<std::string>>& userPrefixes() const { return userFolders_; }
    // denied("quillmoor") for our own data, a folder inside it, or a folder that holds it.
    std::optional<GateError> denyOwnData(const std::vector<std::string>& components) const;

private:
    // Where a pick lies, resolved, once its place passed the checks; `isApp` for an app bundle
    // directly in an app folder.
    struct Placed {
        std::string path;
        bool isApp = false;
    };
    GateResult<Placed> pickPlace(const FindingItem& item, PickKind kind) const;
    // A user folder itself, or a folder that holds one (never what lies inside it).
    std::optional<GateError> denyUserFolder(const std::vector<std::string>& components) const;
    std::optional<GateError> userPickRefusal(const std::string& path) const;
    static std::optional<GateError> requireUnchanged(const struct stat& st, const FindingItem& item);
    // Why `path` could not be looked at (`error`, an errno): gone or replaced since the scan; else
    // the folder holding it can't be opened, or it can't be reached itself. Nothing changed about
    // an item whose folder was locked after the scan, and the refusal must not say so.
    static GateError notReached(const std::string& path, int error);
    static bool isPartOfMacOS(const std::string& bundleID, const std::string& bundlePath);
    std::optional<GateError> denyNestedPhotoLibraries(const std::string& path) const;

    std::string home_;
    std::string realHome_;
    std::function<bool(const std::string&)> isAppRunning_;
    std::vector<std::string> appRoots_;
    std::function<bool(const std::string&)> isReadOnly_;
    std::vector<std::pair<std::string, std::string>> aliases_;
    platform::Trash trash_;
    std::vector<std::vector<std::string>> ownData_;    // code "quillmoor"
    std::vector<std::vector<std::string>> trashData_;  // code ".trash": the home Trash folder
    std::vector<std::vector<std::string>> protected_;
    std::vector<std::vector<std::string>> userFolders_;
    // Set at quit: walks of picked folders stop at their next folder. Shared by the gate's copies
    // (the cleaner's and its session's).
    std::shared_ptr<std::atomic<bool>> walksStopped_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace quillmoor
