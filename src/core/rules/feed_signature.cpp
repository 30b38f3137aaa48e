// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rules/feed_signature.h"

#include <openssl/evp.h>

#include <QByteArray>
#include <array>
#include <memory>

namespace quillmoor {

// Converts between raw bytes and padded Base64 text, and checks a feed document against an Ed25519
// signature. The verifier runs the decoder on the public key alone: the signature it takes must
// already be raw bytes, so a caller holding it as text decodes it first. No state is kept between
// calls.
std::string base64Encode(std::string_view bytes) {
    return QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64().toStdString();
}

std::optional<std::string> base64Decode(std::string_view text) {
    // Qt also takes unpadded text; the feed's form is always padded.
    if (text.size() % 4 != 0) return std::nullopt;
    // Wraps the caller's characters without copying them, which holds because decoding finishes
    // within this statement.
    const auto result =
        QByteArray::fromBase64Encoding(QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())),
                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!result) return std::nullopt;
    return result.decoded.toStdString();
}

bool verifyFeedSignature(std::string_view document, std::string_view signature, std::string_view publicKeyBase64) {
    const auto key = base64Decode(publicKeyBase64);
    if (!key || key->size() != 32) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key->data()),
                                    key->size()),
        &EVP_PKEY_free);
    if (!pkey) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // The digest argument is null because Ed25519 does its own hashing and OpenSSL rejects a
    // separate one.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;

    // Ed25519 verification is one-shot, with no incremental update, so label and document must lie
    // in one contiguous buffer.
    std::string message;
    message.reserve(feedSigningLabel.size() + document.size());
    message.append(feedSigningLabel).append(document);
    // The result can also be negative on an error, so only exactly 1 counts as valid.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

}  // namespace quillmoor
