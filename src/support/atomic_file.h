// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The system's own files (cache, ledger, history, feed, defaults) are written so that a crash,
// a full disk or a failed write never leaves a half-written file: the bytes go to a temporary
// file in the same folder, are flushed to disk, and replace the old file with one rename.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmoor {

// Writes `bytes` to `path` atomically (temporary file beside it, fsync, rename, fsync of the folder).
// The folder must exist. On failure the previous file is untouched, the temporary file is removed,
// and `error` (when given) receives one sentence. New files are readable by the owner only.
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// Writes all of `bytes` to `fd`, retrying short writes and EINTR. False on any other error (errno set).
bool writeAll(int fd, std::string_view bytes);

// Creates a folder and its missing parents (mode 0700 for the ones it makes). True when the folder
// exists afterwards.
bool ensureFolder(const std::string& path);

enum class FollowLinks { no, yes };

// The string returned keeps at least this much spare capacity behind the content (unless the file
// grew while read), so a JSON parser that reads past the end can parse it in place.
inline constexpr std::size_t readSpareBytes = 64;

// The whole content of a regular file, or nullopt when it is missing, unreadable, not a regular
// file or larger than `maxBytes` (also when it grows past that while being read). A symbolic link
// at the last component is refused unless `follow` is yes (the system's own files, often links).
// Never blocks on a FIFO or device opened by mistake.
// `error`, when given, receives why it failed: the errno of the failing call, EFBIG when too
// large, EINVAL when not a regular file.
std::optional<std::string> readSmallFile(const std::string& path, std::int64_t maxBytes = 64 << 20,
                                         FollowLinks follow = FollowLinks::no, int* error = nullptr);
// The same for the entry `name` of an open folder (an O_PATH descriptor will do; AT_FDCWD for a path).
std::optional<std::string> readSmallFileAt(int folderFd, const std::string& name, std::int64_t maxBytes = 64 << 20,
                                           FollowLinks follow = FollowLinks::no, int* error = nullptr);

// Moves an unreadable file aside as "<path>.corrupt-<unixSeconds>", adding "-2", "-3", ... when
// that name is taken, so an earlier moved-aside file is never replaced. Returns the new path,
// or nullopt when the move failed.
std::optional<std::string> moveAside(const std::string& path, std::int64_t unixSeconds);

// Writes `bytes` (a file's content as it was read) under the name moveAside would choose, leaving
// the file itself in place: a copy kept for inspection when only part of a file was unreadable.
std::optional<std::string> copyAside(const std::string& path, std::string_view bytes, std::int64_t unixSeconds);

}  // namespace quillmoor
