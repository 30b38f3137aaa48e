// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the start-up error screen says when the app's data folder cannot be made: one sentence
// with the folder as the user knows it ("~/.local/share/Quillmoor"), what went wrong and what to
// do about it. The system's own message is for the log.

#include <string>
#include <string_view>
#include <system_error>

namespace quillmoor {

std::string dataFolderFailure(std::string_view folder, std::string_view home, std::error_code error);

// Makes `folder` and its parents; when that fails, logs the system's message and throws a
// std::runtime_error carrying dataFolderFailure's sentence.
void makeDataFolder(const std::string& folder, const std::string& home);

}  // namespace quillmoor
