// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/session/data_folder_failure.h"

#include <cerrno>
#include <filesystem>
#include <stdexcept>

#include "support/log.h"
#include "support/path_text.h"

namespace quillmoor {

// Compares the error with portable conditions, so a system code that maps to one of them matches
// too; the first match decides the advice, and an error that fits none gets the general sentence
// at the end.
std::string dataFolderFailure(std::string_view folder, std::string_view home, std::error_code error) {
    const std::string shown = tildePath(folder, home);
    const std::string parent = tildePath(parentPath(folder), home);
    const std::string start = "Quillmoor can't create its data folder " + shown;
    const std::string again = ", then open Quillmoor again.";
    // EACCES and EPERM share one answer, which names the parent because that is where the new
    // folder would be written.
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
        return start + " because you aren't allowed to write in " + parent + "; give your account write access to it" +
               again;
    if (error == std::errc::read_only_file_system)
        return start + " because its disk is read-only; make the disk writable" + again;
    // `std::errc` has no name for EDQUOT, a used-up quota, so it is compared as a generic
    // condition built from the number.
    if (error == std::errc::no_space_on_device ||
        error.default_error_condition() == std::error_condition(EDQUOT, std::generic_category()))
        return start + " because the disk is full; free some space" + again;
    if (error == std::errc::not_a_directory || error == std::errc::file_exists)
        return start + " because a file is in the way where a folder should be; move that file elsewhere" + again;
    return start + "; check that you can write in " + parent + again;
}

void makeDataFolder(const std::string& folder, const std::string& home) {
    std::error_code error;
    // This overload reports failure through `error` instead of throwing; a folder that already
    // exists leaves it clear.
    std::filesystem::create_directories(folder, error);
    if (!error) return;
    qCCritical(logSession) << "cannot create the data folder" << folder.c_str() << ":" << error.message().c_str();
    throw std::runtime_error(dataFolderFailure(folder, home, error));
}

}  // namespace quillmoor
