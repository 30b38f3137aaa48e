// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Ed25519 keys made at test time, and small rule books to sign with them.

#include <openssl/evp.h>

#include <memory>
#include <string>
#include <string_view>

namespace quillmoor::test {

class TestKey {
public:
    TestKey();
    // Base64 of the 32-byte public key, as the feed takes it.
    std::string publicKey() const;
    // The raw 64-byte signature of `message` as given.
    std::string sign(std::string_view message) const;
    // The raw signature the feed expects for `document` (label followed by the document).
    std::string signFeed(std::string_view document) const;
    // Writes the private key as PEM (PKCS#8), as `openssl genpkey` does.
    void writePem(const std::string& path) const;

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
};

// A valid "rules.json" of the given version; with a `marker`, it holds one rule with that id.
std::string bookDocument(long version, const std::string& marker = {});

}  // namespace quillmoor::test
