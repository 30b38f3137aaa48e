// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/backend/machine_id.h"

#include <openssl/sha.h>

#include "platform/device_sources.h"

namespace quillmoor {

std::string MachineID::platformUUID() {
    // Where the platform gives no id, the fixed text is hashed instead, so such machines share one
    // identifier.
    return platform::machineId().value_or("unknown");
}

std::string MachineID::hash() {
    return hash(platformUUID());
}

std::string MachineID::hash(std::string_view uuid) {
    // The label follows the id directly, with no separator; any change to these bytes gives a
    // different hash.
    std::string message(uuid);
    message.append(label);
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest);
    constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * SHA256_DIGEST_LENGTH);
    for (const unsigned char byte : digest) {
        // High half first: the byte 0xA7 becomes "a7".
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
    }
    return hex;
}

}  // namespace quillmoor
