// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// File names a screen must show as they are: markup, an entity, a line feed and a tab, a
// right-to-left override, the longest name Linux allows (255 bytes) and bytes that are not UTF-8.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace quillmoor::testing {

inline std::vector<std::string> hostileNames() {
    return {
        "<h1>big.mkv",          "<b>bold & <i>it.iso",          "&amp;.zip",       "line\nfeed.mp4", "tab\tname.deb",
        "invoice\u202Egpj.exe", std::string(251, 'n') + ".mkv", "caf\xe9-\xff.bin"};
}

// Makes each name a file of `bytes` bytes in `folder` (which exists) and returns their paths.
inline std::vector<std::string> makeHostileFiles(const std::string& folder, std::size_t bytes = 1) {
    std::vector<std::string> paths;
    for (const auto& name : hostileNames()) {
        const std::string path = folder + "/" + name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            const std::string content(bytes, 'x');
            [[maybe_unused]] const auto written = ::write(fd, content.data(), content.size());
            ::close(fd);
        }
        paths.push_back(path);
    }
    return paths;
}

// Makes each name a folder in `folder` holding one file of `bytes` bytes; returns the folders.
inline std::vector<std::string> makeHostileFolders(const std::string& folder, std::size_t bytes) {
    std::vector<std::string> folders;
    for (const auto& name : hostileNames()) {
        const std::string path = folder + "/" + name;
        ::mkdir(path.c_str(), 0755);
        const int fd = ::open((path + "/data").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            const std::string content(bytes, 'x');
            [[maybe_unused]] const auto written = ::write(fd, content.data(), content.size());
            ::close(fd);
        }
        folders.push_back(path);
    }
    return folders;
}

}  // namespace quillmoor::testing
