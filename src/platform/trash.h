// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The desktop's Trash, as the freedesktop.org Trash specification lays it out, so that the file
// manager shows what we trash with its original path and date and can put it back, and we can put
// back what we trashed.
//
//  - Home Trash: $XDG_DATA_HOME/Trash (default ~/.local/share/Trash), with "files" and "info".
//  - An item on another device goes to the Trash of that device's top folder: "$top/.Trash/$uid"
//    when "$top/.Trash" is a real sticky folder, else "$top/.Trash-$uid". Nothing is ever copied
//    across devices.
//  - A move writes "info/<name>.trashinfo" first (created exclusively, so a name is never taken
//    twice), then renames the item into "files/<name>" without replacing anything.
//
// Every operation acts through opened parent folders (see file_ops.h). A Trash is a small value,
// safe to use from any thread; tests give it a Trash folder of their own.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_ops.h"

namespace quillmoor::platform {

// $XDG_DATA_HOME/Trash, without creating it.
std::string homeTrashFolder();

class Trash {
public:
    // `homeTrash` is the home Trash folder (created on first use); `uid` names other devices' Trash folders.
    explicit Trash(std::string homeTrash = homeTrashFolder(), std::uint32_t uid = currentUid());

    const std::string& homeFolder() const { return homeTrash_; }

    struct Moved {
        Moved() = default;
        Moved(std::string trashedPath, std::optional<FileError> failure, std::string date = {})
            : trashed(std::move(trashedPath)), error(std::move(failure)), deletionDate(std::move(date)) {}

        std::string trashed;             // the item's path inside the Trash ("…/files/<name>")
        std::optional<FileError> error;  // set when nothing was moved
        std::string deletionDate;        // as written in its ".trashinfo" (empty when not known)
    };
    // Moves the entry at the absolute `path` (a link as the link itself) to the Trash of its device,
    // after checking it is still `expected`. The parent folder must be written without symbolic links.
    // A folder that holds a mounted file system anywhere below it is refused (EBUSY, a sentence that
    // says so): the mount would end up inside the Trash, where emptying cannot delete it. So is a
    // socket, named pipe or device node, and a folder that holds one (EBUSY, naming it): a program
    // using it would lose it. The folder is looked through right before the move, through the same
    // opened parent and checked identity.
    //
    // `beforeMove`, when given, is called once the item's name in the Trash is taken (its
    // ".trashinfo" written), right before the item goes there, with the path it will have and the
    // deletion date written. An error sentence from it stops the move: nothing is moved, the info
    // file is removed, and the sentence is the error's.
    using BeforeMove =
        std::function<std::optional<std::string>(const std::string& trashed, const std::string& deletionDate)>;
    Moved moveToTrash(const std::string& path, const EntryIdentity& expected = {},
                      const BeforeMove& beforeMove = {}) const;

    // Moves `trashed` back to `original` without ever replacing an entry there (EEXIST), creating
    // missing folders of `original` below `home` without following links, then drops the
    // ".trashinfo". `original` outside `home` needs its folder to exist.
    std::optional<FileError> restore(const std::string& trashed, const std::string& original, const std::string& home,
                                     const EntryIdentity& expected = {}) const;

    // Deletes `trashed` (a folder with its contents, on its own device only) and its ".trashinfo".
    // What may not go stays as removeTreeAt leaves it; `removed`, when set, is told the bytes of
    // each entry deleted, also when the delete fails part way.
    std::optional<FileError> deleteFromTrash(const std::string& trashed, const EntryIdentity& expected = {},
                                             const RemovedBytes& removed = {}) const;

    // True when the entry lies inside the "files" folder of a Trash (the home Trash, "$top/.Trash/$uid"
    // or "$top/.Trash-$uid"). False for the Trash folders themselves, for a path with "." or ".."
    // components, and when the folder holding the path does not resolve.
    bool isInTrash(const std::string& path) const;

    static std::uint32_t currentUid();

private:
    std::string homeTrash_;
    std::uint32_t uid_;
};

// The "DeletionDate" value of the ".trashinfo" of the item at "<trash>/files/<name>", exactly as
// written; nullopt when the info file cannot be read or has none.
std::optional<std::string> trashInfoDeletionDate(const std::string& trashed);

// The first mount point strictly inside `folder` (an absolute path without links), from the mount
// table `mountInfo` in the form of /proc/self/mountinfo; nullopt when there is none.
std::optional<std::string> mountPointBelow(const std::string& folder, std::string_view mountInfo);

// The ".trashinfo" text for an item: its path percent-encoded (bytes other than unreserved ones and
// "/"), and the deletion date in local time as YYYY-MM-DDThh:mm:ss.
std::string trashInfoText(const std::string& originalPath, std::int64_t unixSeconds);
// Its "DeletionDate" value alone.
std::string deletionDateText(std::int64_t unixSeconds);

}  // namespace quillmoor::platform
