// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a crash report or a feedback message may carry off the machine: strings that name a place
// on the user's disk are replaced, feedback texts are trimmed, cut and filtered. Lengths count
// user-perceived characters (grapheme clusters), not bytes. Pure functions, any thread.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/telemetry/telemetry_event.h"

namespace quillmoor::report {

inline constexpr std::size_t messageLimit = 5000;
inline constexpr std::size_t diagnosticsLimit = 20;
inline constexpr std::size_t foldersLimit = 10;

// The fixed markers of home folders, mounted volumes and temporary folders, plus each of `homes`
// (the actual home folder and the account's home, wherever they lie). A home of "/" or "" adds
// nothing: it would redact every path-like string and leave no useful report.
std::vector<std::string> redactionMarkers(const std::vector<std::string>& homes);

// A copy in which every string containing one of `markers` is "<redacted>", at any depth; object
// keys, numbers, booleans and null stay as they are.
JSONValue redacted(const JSONValue& value, const std::vector<std::string>& markers);

// The message trimmed of white space at both ends and cut to its first 5,000 characters; nullopt
// when nothing is left.
std::optional<std::string> feedbackMessage(std::string_view message);

// The entries whose key is 1-50 ASCII letters, digits, ".", "_", "-" and whose value is valid
// UTF-8, holds no "/" and at most 200 characters; the 20 smallest keys.
std::map<std::string, std::string> feedbackDiagnostics(const std::map<std::string, std::string>& diagnostics);

// In the given order, the names of 1-100 characters that are valid UTF-8 and hold no "/" and no
// control or format character; the first 10.
std::vector<std::string> feedbackFolders(const std::vector<std::string>& folders);

// User-perceived characters in valid UTF-8 text.
std::size_t characterCount(std::string_view utf8);

}  // namespace quillmoor::report
