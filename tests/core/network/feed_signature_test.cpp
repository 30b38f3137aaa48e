// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rules/feed_signature.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <fstream>

#include "test_keys.h"
#include "test_support/run_program.h"
#include "test_support/temp_dir.h"

namespace quillmoor {
namespace {

// Checks the base64 codec and the signature check built on it. The codec is compared with Qt and
// must refuse loosely formatted text. Signatures are made by a test key or by the openssl program
// and must verify only for the label plus the exact document under the matching key.
TEST(Base64, RoundTripsEveryLengthAndAgreesWithQt) {
    std::string bytes;
    // Lengths 0 to 69 pass repeatedly through the three padding cases. The byte is appended after
    // the checks, so the first pass covers empty input.
    for (int length = 0; length < 70; ++length) {
        const std::string encoded = base64Encode(bytes);
        EXPECT_EQ(encoded, QByteArray::fromStdString(bytes).toBase64().toStdString());
        EXPECT_EQ(base64Decode(encoded), bytes);
        bytes += static_cast<char>(length * 37 + 250);
    }
}

TEST(Base64, RejectsAnythingButStrictPaddedText) {
    // Covers missing or excess padding, whitespace, joined blocks and the URL-safe alphabet. Empty
    // text, below, is valid and decodes to an empty value, not to nullopt.
    for (const std::string_view text :
         {"QQ", "QQ=", "QQ==\n", " QQ==", "Q===", "====", "QQ==QQ==", "QQ-_", "QUJD\nRA=="}) {
        EXPECT_EQ(base64Decode(text), std::nullopt) << text;
    }
    EXPECT_EQ(base64Decode(""), "");
    EXPECT_EQ(base64Decode("QUJD"), "ABC");
}

TEST(FeedSignature, VerifiesOnlyTheSignedLabelAndDocumentWithTheRightKey) {
    const test::TestKey key;
    const test::TestKey otherKey;
    const std::string document = test::bookDocument(5);
    const std::string signature = key.signFeed(document);

    EXPECT_TRUE(verifyFeedSignature(document, signature, key.publicKey()));
    EXPECT_FALSE(verifyFeedSignature(document + " ", signature, key.publicKey()));
    EXPECT_FALSE(verifyFeedSignature(document, signature, otherKey.publicKey()));
    EXPECT_FALSE(verifyFeedSignature(document, key.sign(document), key.publicKey())) << "signed without the label";
    // An Ed25519 signature is 64 bytes long, so 63 is a truncated one.
    EXPECT_FALSE(verifyFeedSignature(document, signature.substr(0, 63), key.publicKey()));
    EXPECT_FALSE(verifyFeedSignature(document, "", key.publicKey()));

    // The raw key is 32 bytes. Cutting it to 31 or extending it to 33 gives valid base64 of the
    // wrong length, which must yield false like any other bad key.
    const std::string rawKey = *base64Decode(key.publicKey());
    EXPECT_FALSE(verifyFeedSignature(document, signature, "not base64!"));
    EXPECT_FALSE(verifyFeedSignature(document, signature, base64Encode(rawKey.substr(0, 31))));
    EXPECT_FALSE(verifyFeedSignature(document, signature, base64Encode(rawKey + "x")));
    EXPECT_FALSE(verifyFeedSignature(document, signature, ""));
}

// A maintainer without the publishing tool can sign with the openssl command line.
TEST(FeedSignature, VerifiesASignatureMadeByTheOpensslCommandLine) {
    const test::TempDir dir;
    const std::string document = test::bookDocument(7);
    dir.write("message", std::string(feedSigningLabel) + document);

    // Runs in the temporary directory, so the commands can use bare file names. The check is an
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    const auto run = [&](const std::vector<std::string>& arguments) {
        const auto openssl = test::runProgram("openssl", arguments, dir.path());
        EXPECT_EQ(openssl.exitCode, 0) << openssl.err;
        return QByteArray::fromStdString(openssl.out);
    };
    run({"genpkey", "-algorithm", "ed25519", "-out", "key.pem"});
    // Ed25519 signs the message itself and not a digest made beforehand, which is why -rawin is
    // given.
    run({"pkeyutl", "-sign", "-rawin", "-inkey", "key.pem", "-in", "message", "-out", "signature"});
    const QByteArray der = run({"pkey", "-in", "key.pem", "-pubout", "-outform", "DER"});
    ASSERT_GE(der.size(), 32);
    // In the DER form of an Ed25519 public key the raw 32 bytes come last, after a fixed header.
    const std::string publicKey = base64Encode(der.right(32).toStdString());

    std::ifstream in(dir / "signature", std::ios::binary);
    const std::string signature((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(verifyFeedSignature(document, signature, publicKey));
    EXPECT_FALSE(verifyFeedSignature(test::bookDocument(8), signature, publicKey));
}

}  // namespace
}  // namespace quillmoor
