// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether the application may read the user's privacy-protected folders. On Linux nothing is
// protected that way and granted() always answers true; probe() keeps the check for platforms
// that have such a grant: the first probe folder that exists decides.

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace quillmoor {

struct FullDiskAccessProbe {
    // Folders below the home folder tried in this order.
    static constexpr std::array<std::string_view, 4> probes{"Library/Safari", "Library/Mail", "Library/Messages",
                                                            "Library/Cookies"};

    static bool granted(const std::string& home);

    // Opens a folder for listing: 0 when it opens (and is closed again), else the errno.
    using OpenFolder = std::function<int(const std::string& path)>;
    // True at the first probe that opens; false at the first that fails other than by not
    // existing, and when none exists.
    static bool probe(const std::string& home, const OpenFolder& openFolder);
    // The real folder opener (opendir).
    static int openFolder(const std::string& path);
};

}  // namespace quillmoor
