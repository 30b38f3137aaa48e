// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/support_folder.h"
#include "support/atomic_file.h"
#include "support/log.h"
#include "support/path_text.h"

namespace quillmoor::platform {

namespace {

// Moves entries into a Trash by rename, puts them back, deletes them for good and tells whether a
// path lies in a Trash. moveToTrash checks the entry, picks the home Trash or one on the item's
// own device, writes the info file that claims a name, lets the caller's hook object, and then
// renames. restore and deleteFromTrash drop the info file last, once the item has left. All three
// work through opened parent folders and compare the entry with `expected` before touching it. A
// Trash holds just the home Trash path and a user id, which its const methods share without
// changing them.
constexpr std::size_t nameMax = 255;
constexpr std::string_view infoSuffix = ".trashinfo";

// The n-th name tried for an item in "files": the name itself, then "stem.2.ext", "stem.3.ext", ...
// Kept short enough that "<name>.trashinfo" is still a valid file name.
std::string candidateName(const std::string& name, int n) {
    std::string stem = name;
    std::string ext;
    // The dot must not come first, so ".bashrc" counts as all stem and its second name is
    // ".bashrc.2". Only the last dot splits: "a.tar.gz" becomes "a.tar.2.gz".
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
        stem = name.substr(0, dot);
        ext = name.substr(dot);
    }
    std::string number;
    if (n != 1) number.append(".").append(std::to_string(n));
    // 255 less the 10 bytes of ".trashinfo" leaves 245 for the name in "files".
    const std::size_t room = nameMax - infoSuffix.size();
    if (stem.size() + number.size() + ext.size() > room) {
        // An extension of more than 122 bytes is dropped rather than kept at the cost of nearly
        // the whole stem.
        if (ext.size() > room / 2) ext.clear();
        // Only the stem is shortened, so the number that makes the name differ survives. A
        // 250-byte stem with ".jpg" and n = 2 is cut to 245 - 2 - 4 = 239 bytes, and the whole
        // name is 245 long.
        stem.resize(std::min(stem.size(), room - number.size() - ext.size()));
    }
    return stem + number + ext;
}

// Uses lstat, so a symbolic link to a folder is refused even when its target would pass.
bool isRealFolderOwnedBy(const std::string& path, std::uint32_t uid) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid;
}

// Makes "files" and "info" inside a Trash folder; true when both are real folders afterwards.
bool prepareTrashFolder(const std::string& trash, std::uint32_t uid) {
    for (const char* sub : {"/files", "/info"}) {
        const std::string path = trash + sub;
        // An existing entry is fine at this point; the check that follows decides whether it is a
        // real folder of this user.
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (!isRealFolderOwnedBy(path, uid)) return false;
    }
    return true;
}

// The highest folder above `folder` (itself included) that is still on `device`: the mount point.
// None when `folder` itself is on another device (the item is a mount point and cannot be moved).
std::optional<std::string> topFolder(std::string folder, std::uint64_t device) {
    struct stat own {};
    // stat follows links here, so `folder` is judged by the file system it leads to.
    if (::stat(folder.c_str(), &own) != 0 || static_cast<std::uint64_t>(own.st_dev) != device) return std::nullopt;
    while (folder != "/") {
        const std::string up(parentPath(folder));
        struct stat st {};
        // Stops at the first parent on another device. For an item in "/mnt/usb/a", with a file
        // system mounted at "/mnt/usb", the climb goes from "/mnt/usb/a" to "/mnt/usb" and ends
        // there because "/mnt" differs.
        if (::stat(up.c_str(), &st) != 0 || static_cast<std::uint64_t>(st.st_dev) != device) break;
        folder = up;
    }
    return folder;
}

// The Trash folder of the device whose top folder is `top`, created when needed.
std::optional<std::string> deviceTrash(const std::string& top, std::uint32_t uid) {
    const std::string shared = joinPath(top, ".Trash");
    struct stat st {};
    // The shared folder counts only as a real folder with the sticky bit, which keeps users from
    // renaming or removing each other's entries in it.
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const std::string own = shared + "/" + std::to_string(uid);
        if (::mkdir(own.c_str(), 0700) == 0 || errno == EEXIST) {
            // When this user's folder in the shared Trash can't be made or prepared, control falls
            // through to the ".Trash-<uid>" folder below instead of failing.
            if (isRealFolderOwnedBy(own, uid) && prepareTrashFolder(own, uid)) return own;
        }
    }
    const std::string own = joinPath(top, std::string(".Trash-").append(std::to_string(uid)));
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    if (!isRealFolderOwnedBy(own, uid) || !prepareTrashFolder(own, uid)) return std::nullopt;
    return own;
}

// The absolute path without links or "." and ".." parts. It needs the path to exist; on failure
// errno is left from realpath, and moveToTrash reports it.
std::optional<std::string> resolved(const std::string& path) {
    char buffer[PATH_MAX];
    if (!::realpath(path.c_str(), buffer)) return std::nullopt;
    return std::string(buffer);
}

// Unlinks an info file in the open "info" folder. The item is not (or no longer) beside it: a
// leftover info file only makes the file manager list a missing item, so a failure is logged.
void unlinkInfo(int infoFolder, const std::string& infoName, const std::string& itemPath) {
    // An info file that is already gone counts as removed.
    if (::unlinkat(infoFolder, infoName.c_str(), 0) != 0 && errno != ENOENT) {
        qCWarning(logPlatform) << FileError::posix(errno, "remove the Trash info of", itemPath).description.c_str();
    }
}

// Drops "<trash>/info/<name>.trashinfo" for an item at "<trash>/files/<name>".
void removeInfo(const std::string& trashed) {
    // For "/t/files/a.txt" this removes "/t/info/a.txt.trashinfo". An item whose parent isn't
    // called "files" has no info file of its own at such a place, for example one deeper inside a
    // trashed folder, so nothing is done.
    const std::string files(parentPath(trashed));
    if (lastComponent(files) != "files") return;
    FileError error;
    const Fd info = openResolvedFolder(std::string(parentPath(files)) + "/info", &error);
    if (!info.valid()) {
        qCWarning(logPlatform) << "Trash info folder not opened:" << error.description.c_str();
        return;
    }
    unlinkInfo(info.get(), std::string(lastComponent(trashed)) + std::string(infoSuffix), trashed);
}

// Undoes the octal escapes (\040 for a space) of a path in the mount table.
std::string unescapeMountPath(std::string_view text) {
    std::string out;
    const auto octal = [&](std::size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '7'; };
    for (std::size_t i = 0; i < text.size(); ++i) {
        // All three digits must be there, else the backslash is copied as it stands.
        if (text[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            // Three bits per digit: \040 gives 0, 4 << 3 and 0, which is 32, a space. The loop
            // then skips the digits, so a backslash that was itself escaped (\134) isn't read as
            // the start of another escape.
            out += static_cast<char>(((text[i + 1] - '0') << 6) | ((text[i + 2] - '0') << 3) | (text[i + 3] - '0'));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> trashInfoDeletionDate(const std::string& trashed) {
    const std::string files(parentPath(trashed));
    if (lastComponent(files) != "files") return std::nullopt;
    const std::string info =
        std::string(parentPath(files)) + "/info/" + std::string(lastComponent(trashed)) + std::string(infoSuffix);
    const auto text = readSmallFile(info, 64 << 10);
    if (!text) return std::nullopt;
    constexpr std::string_view key = "\nDeletionDate=";
    // The newline put in front lets the key match on the very first line too, while still matching
    // only at the start of a line.
    const std::size_t at = ("\n" + *text).find(key);
    if (at == std::string::npos) return std::nullopt;
    // `at` counts in the text with the extra newline, hence the 1 taken off. If the key opens the
    // file, `at` is 0 and the key 14 long, so the value starts at 13, right after "DeletionDate=".
    const std::size_t start = at + key.size() - 1;
    const std::size_t end = text->find('\n', start);
    return text->substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::optional<std::string> mountPointBelow(const std::string& folder, std::string_view mountInfo) {
    // Each line: id, parent id, major:minor, root, mount point, ...
    for (std::size_t start = 0; start < mountInfo.size();) {
        std::size_t end = mountInfo.find('\n', start);
        // A last line without a newline is read as well; `start` then lands past the end and
        // finishes the loop.
        if (end == std::string_view::npos) end = mountInfo.size();
        const std::string_view line = mountInfo.substr(start, end - start);
        start = end + 1;
        std::size_t field = 0;
        std::size_t at = 0;
        // Steps over four spaces to reach the fifth field. In "36 35 98:0 / /mnt/usb rw" that
        // leaves `at` on "/mnt/usb"; a line with fewer fields sets it to npos and is skipped.
        for (; field < 4 && at != std::string_view::npos; ++field) {
            at = line.find(' ', at);
            if (at != std::string_view::npos) ++at;
        }
        if (at == std::string_view::npos) continue;
        const std::size_t stop = line.find(' ', at);
        // Unescaped before comparing, since `folder` holds plain bytes: a mount at "/mnt/my disk"
        // is listed as "/mnt/my\040disk" and would otherwise be missed.
        const std::string point =
            unescapeMountPath(line.substr(at, stop == std::string_view::npos ? line.size() - at : stop - at));
        // An empty relative path is the folder itself; only mounts below it count.
        if (const auto below = relativePath(point, folder); below && !below->empty()) return point;
    }
    return std::nullopt;
}

std::string homeTrashFolder() {
    return dataHome() + "/Trash";
}

std::uint32_t Trash::currentUid() {
    return static_cast<std::uint32_t>(::getuid());
}

// Trailing slashes are dropped because the other methods append "/files" and "/info" to this path;
// a lone "/" stays.
Trash::Trash(std::string homeTrash, std::uint32_t uid) : homeTrash_(std::move(homeTrash)), uid_(uid) {
    while (homeTrash_.size() > 1 && homeTrash_.back() == '/') homeTrash_.pop_back();
}

std::string trashInfoText(const std::string& originalPath, std::int64_t unixSeconds) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    // Read as unsigned char, because a negative value would index outside `hex` for bytes from
    // 0x80 up.
    for (const unsigned char c : originalPath) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            encoded += static_cast<char>(c);
        } else {
            // One byte becomes three characters: "é" in UTF-8 is C3 A9 and gives "%C3%A9". A
            // newline in a name becomes "%0A", so the path can't break the line structure of the
            // info file.
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    return "[Trash Info]\nPath=" + encoded + "\nDeletionDate=" + deletionDateText(unixSeconds) + "\n";
}

std::string deletionDateText(std::int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    ::localtime_r(&t, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    return date;
}

// Up to the choice of the Trash these steps only look and refuse. After it, each failing path has
// to take back the info file it wrote, so that no info file is left naming an item that never
// arrived.
Trash::Moved Trash::moveToTrash(const std::string& path, const EntryIdentity& expected,
                                const BeforeMove& beforeMove) const {
    const std::string name(lastComponent(path));
    // The last component is used as a name inside the opened parent, so it must be a real entry
    // name, not the folder itself or its parent.
    if (!path.starts_with('/') || name.empty() || name == "." || name == "..") {
        return {{}, FileError::posix(EINVAL, "move to the Trash", path)};
    }
    FileError error;
    const Fd parent = openFolderNoFollow(std::string(parentPath(path)), &error);
    if (!parent.valid()) return {{}, error};
    EntryStat st;
    // Also fills `st`, whose device and inode drive the checks and the choice of Trash below.
    if (auto mismatch = statEntryAt(parent.get(), name, expected, &st, path)) return {{}, *mismatch};
    if (S_ISDIR(st.mode)) {
        // A mount inside would move with the folder; the mount table is the only place that tells.
        const auto folder = resolved(path);
        // The mount table lists paths without links, so the folder has to be compared in that
        // form.
        if (!folder) return {{}, FileError::posix(errno, "move to the Trash", path)};
        const auto table = readSmallFile("/proc/self/mountinfo", 16 << 20);
        // Without the table a mount inside can't be ruled out, so the move is refused.
        if (!table) return {{}, FileError::posix(EIO, "move to the Trash", path)};
        if (const auto mount = mountPointBelow(*folder, *table)) {
            FileError busy = FileError::posix(EBUSY, "move to the Trash", path);
            busy.description = "Couldn't move \u201c" + displayText(name).toStdString() +
                               "\u201d to the Trash: another file system is mounted inside it, at \u201c" +
                               displayText(*mount).toStdString() + "\u201d.";
            return {{}, busy};
        }
        // A socket, pipe or device node inside would go with the folder, away from whatever uses it.
        if (auto special = findSpecialEntry(parent.get(), name, st.device, st.inode, path)) return {{}, *special};
    } else if (isSpecialEntry(st.mode)) {
        FileError busy = FileError::posix(EBUSY, "move to the Trash", path);
        busy.description = "Couldn't move \u201c" + displayText(name).toStdString() +
                           "\u201d to the Trash: " + specialEntryReason(st.mode, name, false, true) + ".";
        return {{}, busy};
    }

    // The home Trash when it is on the item's device, else the Trash of the item's own device.
    std::string trash;
    std::string recordedPath = path;
    struct stat homeStat {};
    // The device is taken from "files", where the item would land, as a rename works only within
    // one file system. The home Trash is created here even if the item then turns out to be on
    // another device.
    if (ensureFolder(homeTrash_) && prepareTrashFolder(homeTrash_, uid_) &&
        ::stat((homeTrash_ + "/files").c_str(), &homeStat) == 0 &&
        static_cast<std::uint64_t>(homeStat.st_dev) == st.device) {
        trash = homeTrash_;
    } else {
        // The search starts at the parent. If that is on another device than the item, the item is
        // itself a mount point and the answer is EXDEV.
        const auto topFound = topFolder(std::string(parentPath(path)), st.device);
        if (!topFound) return {{}, FileError::posix(EXDEV, "move to the Trash", path)};
        const std::string& top = *topFound;
        const auto own = deviceTrash(top, uid_);
        if (!own) return {{}, FileError::posix(EXDEV, "move to the Trash", path)};
        trash = *own;
        // A Trash on the item's device records the path relative to the top folder, so it stays
        // right when the device is mounted elsewhere: "/mnt/usb/a/b" is written as "a/b". The home
        // Trash keeps the absolute path.
        recordedPath = top == "/" ? path.substr(1) : *relativePath(path, top);
    }

    // Held open for the whole loop, so the info file and the item go into these same folders even
    // if a path is renamed meanwhile.
    const Fd files(::open((trash + "/files").c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const Fd info(::open((trash + "/info").c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!files.valid() || !info.valid()) return {{}, FileError::posix(errno, "move to the Trash", path)};

    // Taken once, so the info file, the hook and the result are all given the same deletion time.
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    const std::string text = trashInfoText(recordedPath, now);
    for (int n = 1; n < 10000; ++n) {
        const std::string candidate = candidateName(name, n);
        const std::string infoName = candidate + std::string(infoSuffix);
        // O_EXCL makes creating the info file the claim on the name: of two moves running at once,
        // one gets it and the other meets EEXIST and tries the next number.
        const int fd =
            ::openat(info.get(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return {{}, FileError::posix(errno, "move to the Trash", path)};
        }
        const bool written = writeAll(fd, text);
        // Saved before close and unlinkInfo, which may change errno.
        const int writeError = errno;
        ::close(fd);
        if (!written) {
            unlinkInfo(info.get(), infoName, path);
            return {{}, FileError::posix(writeError, "move to the Trash", path)};
        }
        const std::string trashed = trash + "/files/" + candidate;
        if (beforeMove) {
            // A returned sentence refuses the move. The hook runs while the item is still in its
            // old place, so a caller can record the move before it happens.
            if (auto refused = beforeMove(trashed, deletionDateText(now))) {
                unlinkInfo(info.get(), infoName, path);
                FileError unrecorded = FileError::posix(EIO, "move to the Trash", path);
                unrecorded.description = std::move(*refused);
                return {{}, unrecorded};
            }
        }
        // Renames between the opened folders without replacing anything. If the name is taken in
        // "files", the info file just written is removed and the next number is tried, so the hook
        // can be called again with another path.
        if (::renameat2(parent.get(), name.c_str(), files.get(), candidate.c_str(), RENAME_NOREPLACE) != 0) {
            const int err = errno;
            unlinkInfo(info.get(), infoName, path);
            if (err == EEXIST) continue;  // a stray entry in "files" without its info file
            return {{}, FileError::posix(err, "move to the Trash", path)};
        }
        return {trashed, std::nullopt, deletionDateText(now)};
    }
    // Reached when all 9999 names were taken.
    return {{}, FileError::posix(EEXIST, "move to the Trash", path)};
}

std::optional<FileError> Trash::restore(const std::string& trashed, const std::string& original,
                                        const std::string& home, const EntryIdentity& expected) const {
    const std::string name(lastComponent(trashed));
    const std::string originalName(lastComponent(original));
    if (!original.starts_with('/') || originalName.empty() || originalName == "." || originalName == ".." ||
        name.empty() || name == "." || name == "..") {
        return FileError::posix(EINVAL, "put back", original);
    }
    FileError error;
    const Fd from = openResolvedFolder(std::string(parentPath(trashed)), &error);
    if (!from.valid()) return error;
    if (auto mismatch = statEntryAt(from.get(), name, expected, nullptr, trashed)) return mismatch;
    const std::string folder(parentPath(original));
    // Below `home` missing folders are created; elsewhere the folder must already be there.
    const Fd to =
        relativePath(folder, home) ? openOrCreateFolderBelow(home, folder, &error) : openResolvedFolder(folder, &error);
    if (!to.valid()) return error;
    // The check for an existing entry and the move are one step in the kernel, so nothing created
    // at `original` in between is overwritten.
    if (::renameat2(from.get(), name.c_str(), to.get(), originalName.c_str(), RENAME_NOREPLACE) != 0) {
        return FileError::posix(errno, "put back", original);
    }
    // Only after the rename: had the info file gone first and the rename failed, the item would be
    // left in the Trash without its original path. A failure here is logged and the restore still
    // counts as done.
    removeInfo(trashed);
    return std::nullopt;
}

std::optional<FileError> Trash::deleteFromTrash(const std::string& trashed, const EntryIdentity& expected,
                                                const RemovedBytes& removed) const {
    const std::string name(lastComponent(trashed));
    if (name.empty() || name == "." || name == "..") return FileError::posix(EINVAL, "delete", trashed);
    FileError error;
    const Fd folder = openResolvedFolder(std::string(parentPath(trashed)), &error);
    if (!folder.valid()) return error;
    EntryStat st;
    if (auto mismatch = statEntryAt(folder.get(), name, expected, &st, trashed)) return mismatch;
    // When something stays, this returns before the info file is dropped, so what is left in the
    // Trash keeps its original path and date.
    if (auto failed = removeTreeAt(folder.get(), name, st.device, trashed, removed)) return failed;
    removeInfo(trashed);
    return std::nullopt;
}

bool Trash::isInTrash(const std::string& path) const {
    if (!path.starts_with('/')) return false;
    for (const auto piece : pathComponents(path)) {
        if (piece == "." || piece == "..") return false;
    }
    // Only the parent is resolved. A trashed symbolic link is therefore judged by where the link
    // lies, not by its target.
    const auto folder = resolved(std::string(parentPath(path)));
    if (!folder) return false;
    if (const auto homeFiles = resolved(homeTrash_ + "/files")) {
        // Equal means a direct child of "files"; a relative path means something deeper inside a
        // trashed folder.
        if (*folder == *homeFiles || relativePath(*folder, *homeFiles)) return true;
    }
    const auto pieces = pathComponents(*folder);
    const std::string uid = std::to_string(uid_);
    // Looks for "files" right after a device Trash folder. For uid 1000,
    // "/mnt/usb/.Trash-1000/files/a" has the folder pieces mnt, usb, .Trash-1000, files and
    // matches at i = 3. It starts at 1 because a piece before "files" is needed, and a "files"
    // folder elsewhere in the path is passed by.
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        if (pieces[i] != "files") continue;
        if (pieces[i - 1] == std::string(".Trash-").append(uid)) return true;
        // The shared form needs two pieces in front, ".Trash" and the uid, hence i >= 2.
        if (i >= 2 && pieces[i - 1] == uid && pieces[i - 2] == ".Trash") return true;
    }
    return false;
}

}  // namespace quillmoor::platform
