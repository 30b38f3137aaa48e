// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_keys.h"

#include <openssl/pem.h>

#include <cstdio>
#include <stdexcept>

#include "core/rules/feed_signature.h"

namespace quillmoor::test {

// Makes a fresh Ed25519 key pair through OpenSSL and signs small generated rule books with it. The
// key lives as long as its object, so a signature verifies only against the public key of the same
// instance. Feed signatures cover a label followed by the document, and signing the bare document
// gives a different result.
TestKey::TestKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free) {
    if (!key_) throw std::runtime_error("Ed25519 key generation failed");
}

std::string TestKey::publicKey() const {
    std::string raw(32, '\0');
    std::size_t length = raw.size();
    EVP_PKEY_get_raw_public_key(key_.get(), reinterpret_cast<unsigned char*>(raw.data()), &length);
    return base64Encode(raw);
}

std::string TestKey::sign(std::string_view message) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    std::string signature(64, '\0');
    std::size_t length = signature.size();
    // The digest argument is null because Ed25519 does its own hashing, and OpenSSL signs with it
    // in one call.
    if (EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1) {
        throw std::runtime_error("Ed25519 signing failed");
    }
    return signature;
}

std::string TestKey::signFeed(std::string_view document) const {
    std::string message(feedSigningLabel);
    message.append(document);
    return sign(message);
}

void TestKey::writePem(const std::string& path) const {
    std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    // The null cipher leaves the PEM unencrypted, so it can be read without a passphrase.
    if (!file || PEM_write_PrivateKey(file.get(), key_.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        throw std::runtime_error("writing the test key failed");
    }
}

// The marker goes into the JSON unescaped, so it must not hold quotes or backslashes. Without one,
// the rules array is empty.
std::string bookDocument(long version, const std::string& marker) {
    std::string rules;
    if (!marker.empty()) {
        rules = R"({"id": ")" + marker + R"(", "group": "everyone", "name": "Marker", "explanation": "A test rule.",)" +
                R"( "symbol": "tag", "safety": "safe", "action": "deleteRegenerable", "patterns": [".cache/marker"]})";
    }
    return R"({"schemaVersion": 2, "version": )" + std::to_string(version) + R"(, "rules": [)" + rules + "]}";
}

}  // namespace quillmoor::test
