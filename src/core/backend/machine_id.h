// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The anonymous machine identifier sent with reports: the lower-case hexadecimal SHA-256 of the
// machine id followed by a fixed label. It is stable for one machine and does not reveal the id.
// The raw id (platformUUID) is only ever hashed: never send, show or log it.

#include <string>
#include <string_view>

namespace quillmoor {

struct MachineID {
    // 16 ASCII characters; changing it changes every machine's identifier.
    static constexpr std::string_view label = "quillmoor-device";
    static_assert(label.size() == 16);

    // The machine id text from the platform, or "unknown".
    static std::string platformUUID();
    // 64 lower-case hexadecimal digits: hash(platformUUID()). Never fails.
    static std::string hash();
    // The SHA-256 of `uuid` followed by the label, in lower-case hexadecimal.
    static std::string hash(std::string_view uuid);
};

}  // namespace quillmoor
