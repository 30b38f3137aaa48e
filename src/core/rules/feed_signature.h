// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Signatures of the rules feed: Ed25519 (RFC 8032) over `feedSigningLabel` followed directly by
// the bytes of "rules.json". The publishing tool signs with the same label; changing it breaks
// every published signature.
//
// Also the strict Base64 the feed uses for keys, signatures and its cache file.

#include <optional>
#include <string>
#include <string_view>

namespace quillmoor {

// 19 bytes of ASCII ending in a line feed.
inline constexpr std::string_view feedSigningLabel = "quillmoor-rules-v1\n";
static_assert(feedSigningLabel.size() == 19 && feedSigningLabel.back() == '\n');

// True only when `publicKeyBase64` decodes to a 32-byte Ed25519 public key and `signature` is a
// valid signature by it of the label followed by `document`. Thread-safe; never throws.
bool verifyFeedSignature(std::string_view document, std::string_view signature, std::string_view publicKeyBase64);

// Standard Base64 with padding.
std::string base64Encode(std::string_view bytes);
// Strict standard Base64: the alphabet A-Z a-z 0-9 + /, padded to a multiple of 4, no white space.
// nullopt for anything else.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace quillmoor
