// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillmoor {

// Moving a keyboard selection through a list of ids; stops at both ends.
class ListCursor {
public:
    // Down from the current id gives the next one, up the previous one; with no current id (or one
    // not in the list) down gives the first and up the last; an empty list gives none.
    static std::optional<std::string> step(const std::optional<std::string>& current,
                                           const std::vector<std::string>& ids, bool down);
};

}  // namespace quillmoor
