// SPDX-License-Identifier: GPL-3.0-or-later
// quillmoor-sign-rules: signs a "rules.json" for the rules feed.
//
//   quillmoor-sign-rules --key <ed25519-private-key.pem> [--out <file>] <rules.json>
//
// Checks that the document is a valid rule book, signs the feed's label followed by the document's
// exact bytes with the Ed25519 private key, verifies the result with the derived public key, and
// writes the Base64 signature and a line feed to "<rules.json>.sig" (or --out). Prints the public
// key in the form the QUILLMOOR_FEED_PUBLIC_KEY build setting takes. The document is never changed:
// publish it byte for byte as signed.

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "core/rules/feed_signature.h"
#include "core/rules/rule_book.h"
#include "support/atomic_file.h"

namespace {

using quillmoor::base64Encode;
using quillmoor::feedSigningLabel;

int usage() {
    std::cerr << "usage: quillmoor-sign-rules --key <ed25519-private-key.pem> [--out <file>] <rules.json>\n";
    return 2;
}

int fail(const std::string& message) {
    std::cerr << "quillmoor-sign-rules: " << message << "\n";
    return 1;
}

using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

PKey readPrivateKey(const std::string& path) {
    std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return PKey(nullptr, &EVP_PKEY_free);
    return PKey(PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
}

std::optional<std::string> sign(EVP_PKEY* key, const std::string& message) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key) != 1) return std::nullopt;
    std::string signature(64, '\0');
    std::size_t length = signature.size();
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1) {
        return std::nullopt;
    }
    signature.resize(length);
    return signature;
}

std::optional<std::string> rawPublicKey(EVP_PKEY* key) {
    std::string raw(32, '\0');
    std::size_t length = raw.size();
    if (EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(raw.data()), &length) != 1 || length != 32) {
        return std::nullopt;
    }
    return raw;
}

}  // namespace

int main(int argc, char** argv) {
    std::string keyPath;
    std::string outPath;
    std::string documentPath;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if ((argument == "--key" || argument == "--out") && i + 1 < argc) {
            (argument == "--key" ? keyPath : outPath) = argv[++i];
        } else if (!argument.empty() && argument[0] != '-' && documentPath.empty()) {
            documentPath = argument;
        } else {
            return usage();
        }
    }
    if (keyPath.empty() || documentPath.empty()) return usage();
    if (outPath.empty()) outPath = documentPath + ".sig";

    const auto document = quillmoor::readSmallFile(documentPath);
    if (!document) return fail("Couldn't read " + documentPath + ".");
    std::int64_t version = 0;
    try {
        version = quillmoor::RuleBook::fromData(*document).version;
    } catch (const std::exception& error) {
        return fail(documentPath + " is not a valid rule book (" + error.what() + ").");
    }

    const PKey key = readPrivateKey(keyPath);
    if (!key) return fail("Couldn't read a private key from " + keyPath + ".");
    if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) return fail(keyPath + " is not an Ed25519 key.");

    std::string message(feedSigningLabel);
    message += *document;
    const auto signature = sign(key.get(), message);
    const auto publicKey = rawPublicKey(key.get());
    if (!signature || !publicKey) return fail("Signing failed.");
    const std::string publicKeyText = base64Encode(*publicKey);
    if (!quillmoor::verifyFeedSignature(*document, *signature, publicKeyText))
        return fail("The new signature does not verify.");

    // An ordinary file (not owner-only): it is meant to be uploaded and served.
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    out << base64Encode(*signature) << "\n";
    out.close();
    if (!out) return fail("Couldn't write " + outPath + ".");
    std::cout << "Signed rule book version " << version << " into " << outPath << ".\n"
              << "Public key (QUILLMOOR_FEED_PUBLIC_KEY): " << publicKeyText << "\n";
    return 0;
}
