// SPDX-License-Identifier: GPL-3.0-or-later
// The production transport against a real HTTP server on 127.0.0.1.

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

#include "core/backend/backend_client.h"
#include "core/rules/rules_feed.h"
#include "loopback_server.h"
#include "support/atomic_file.h"
#include "test_keys.h"
#include "test_support/run_program.h"
#include "test_support/temp_dir.h"

namespace quillmoor {
namespace {

using test::bookDocument;
using test::CannedReply;
using test::LoopbackServer;
using namespace std::chrono_literals;

// Runs the rules feed and the backend client over the production transport against a server on
// 127.0.0.1. Feed tests publish a document and its signature, refresh, and check both the adopted
// book and the cache. Backend tests set a route, post, and check the error kind and what the
// server received. Waiting on a coroutine also runs the event loop that the server needs, since
// both live on the same thread.
constexpr const char* documentPath = "/rules/v1/rules.json";
constexpr const char* signaturePath = "/rules/v1/rules.json.sig";

// The body limit of 64 KiB is what the oversized reply test below runs into; the time-out is a
// parameter so that slow replies can be tested quickly.
HttpTransport transport(std::chrono::milliseconds timeout = 10s, std::string userAgent = "Quillmoor") {
    return HttpTransport::live({.userAgent = std::move(userAgent), .timeout = timeout, .maxBodyBytes = 64 * 1024});
}

class LoopbackFeedTest : public ::testing::Test {
protected:
    LoopbackServer server;
    test::TempDir dir;
    test::TestKey key;
    // The feed reads this through a lambda, so moving it forward also affects a feed that already
    // exists.
    Date clock = Date::fromReference(700'000'000);

    // Starts from a built-in book of version 1, so a current version of 1 after a refresh means
    // that the download was not adopted. The fixture must outlive the feed, because the clock
    // lambda captures this.
    std::unique_ptr<RulesFeed> makeFeed(HttpTransport fetch = transport()) {
        return std::make_unique<RulesFeed>(
            dir / "rules", RuleBook::fromData(bookDocument(1)), key.publicKey(), server.baseUrl() + "rules/v1/",
            [this] { return clock; }, std::move(fetch));
    }
    // Serves `document` with an entity tag and answers "If-None-Match" with 304 when it matches.
    void serve(const std::string& document, const std::string& signature, const std::string& etag = "\"v1\"") {
        // The document and tag are captured by copy, since the handler runs long after serve has
        // returned.
        server.route(documentPath, [document, etag](const test::RecordedRequest& request) {
            // An absent header is an empty optional and never equals the tag, so a first request
            // gets the full document.
            if (request.header("If-None-Match") == etag) return CannedReply{304, {{"ETag", etag}}, {}, 0};
            return CannedReply{200, {{"ETag", etag}, {"Content-Type", "application/json"}}, document, 0};
        });
        server.route(signaturePath, CannedReply{200, {}, signature, 0});
    }
};

// What a maintainer does: sign with the publishing tool, upload both files.
TEST_F(LoopbackFeedTest, ABookPublishedWithTheToolIsAdoptedAndThenNotModified) {
    const std::string document = bookDocument(5, "published");
    const std::string documentFile = dir.write("site/rules.json", document);
    key.writePem(dir / "key.pem");
    // Uses the real signing tool, so its output format and the feed's reader are tested against
    // each other.
    const auto tool = test::runProgram(QUILLMOOR_SIGN_RULES_TOOL, {"--key", dir / "key.pem", documentFile});
    ASSERT_EQ(tool.exitCode, 0) << tool.err;
    EXPECT_NE(tool.out.find(key.publicKey()), std::string::npos);
    const auto signature = readSmallFile(documentFile + ".sig");
    ASSERT_TRUE(signature);
    EXPECT_EQ(readSmallFile(documentFile), document) << "the tool leaves the document as it is";

    // The signature file is served exactly as the tool wrote it.
    serve(document, *signature);
    auto feed = makeFeed();
    QCoro::waitFor(feed->refreshIfDue());
    EXPECT_EQ(feed->current()->version, 5);
    EXPECT_NE(feed->current()->rule("published"), nullptr);
    EXPECT_EQ(feed->cache().etag, "\"v1\"");

    // One request for the document and one for its signature.
    ASSERT_EQ(server.requests().size(), 2u);
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.header("User-Agent"), "Quillmoor");
    }
    EXPECT_FALSE(server.requests()[0].header("If-None-Match"));

    // A week later the server answers 304 to the stored tag; no signature is fetched.
    clock = clock.adding(RulesConfig::checkInterval);
    // The total of 3 shows that this check sent a single request: a 304 leaves the adopted book in
    // place, so there is no new signature to fetch.
    QCoro::waitFor(feed->refreshIfDue());
    ASSERT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(server.requests()[2].header("If-None-Match"), "\"v1\"");
    // An unchanged document still counts as a completed check.
    EXPECT_EQ(feed->cache().lastCheck, clock);
    EXPECT_EQ(feed->current()->version, 5);
}

TEST_F(LoopbackFeedTest, ATamperedDocumentOrAWrongSignatureIsRefused) {
    const std::string document = bookDocument(5, "published");
    const std::string signature = base64Encode(key.signFeed(document));
    test::TestKey otherKey;
    // The first row pairs a newer document with the signature of version 5; the second keeps the
    // document but signs it with another key. Either mismatch must leave the built-in book in use.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {bookDocument(6, "published"), signature},
        {document, base64Encode(otherKey.signFeed(document))},
    };
    for (const auto& [served, servedSignature] : cases) {
        serve(served, servedSignature);
        // Both feeds use the same directory, and a refused document still records the time of the
        // check. Moving on by a full interval makes the second check due whatever the first one
        // stored.
        clock = clock.adding(RulesConfig::checkInterval);
        auto feed = makeFeed();
        QCoro::waitFor(feed->refreshIfDue());
        EXPECT_EQ(feed->current()->version, 1);
        EXPECT_EQ(feed->cache().file, std::nullopt);
        // A refusal counts as a completed check, unlike the time-out in the next test, which
        // leaves lastCheck empty.
        EXPECT_EQ(feed->cache().lastCheck, clock);
    }
}

TEST_F(LoopbackFeedTest, ASlowServerTimesOutAndNothingIsWritten) {
    // The reply is held for 3000 ms while the transport waits 200 ms, a wide enough gap for the
    // time-out to come first on a slow machine.
    server.route(documentPath, CannedReply{200, {}, bookDocument(5), 3000});
    auto feed = makeFeed(transport(200ms));
    QCoro::waitFor(feed->refreshIfDue());
    EXPECT_EQ(feed->current()->version, 1);
    EXPECT_EQ(feed->cache().lastCheck, std::nullopt);
    // The cache file must not exist either, so the failure leaves no trace on disk.
    EXPECT_FALSE(readSmallFile(dir / "rules/feed.json"));
}

class LoopbackBackendTest : public ::testing::Test {
protected:
    LoopbackServer server;
    const std::string key = "pub_test_key_0123456789";

    // Each call builds a new client, so a test can choose a time-out for a single request.
    BackendClient client(std::chrono::milliseconds timeout = 10s) const {
        return BackendClient(transport(timeout, {}), server.baseUrl() + "functions/v1/", key);
    }
};

TEST_F(LoopbackBackendTest, PostsJsonWithTheKeyAndReadsTheReply) {
    server.route("/functions/v1/events",
                 CannedReply{200, {{"Content-Type", "application/json"}}, R"({"ok": true})", 0});
    EXPECT_EQ(QCoro::waitFor(client().post("events", Json{{"kind", "launch"}})), std::nullopt);

    ASSERT_EQ(server.requests().size(), 1u);
    const auto& request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/functions/v1/events");
    EXPECT_EQ(request.header("apikey"), key);
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    // The key travels in its own header and must not be repeated as a bearer token.
    EXPECT_FALSE(request.header("Authorization"));
    EXPECT_EQ(request.body, R"({"kind":"launch"})");
}

TEST_F(LoopbackBackendTest, ErrorStatusesAreClassifiedByTheirCode) {
    const std::vector<std::pair<CannedReply, BackendError>> cases = {
        {CannedReply{429, {}, R"({"error": "rate_limited"})", 0}, BackendError::server("rate_limited")},
        {CannedReply{500, {}, R"({"error": "server_error"})", 0}, BackendError::server("server_error")},
        {CannedReply{404, {}, "<html>missing</html>", 0}, BackendError::badResponse()},
        {CannedReply{204, {}, "", 0}, BackendError::badResponse()},
    };
    for (const auto& [reply, expected] : cases) {
        // Setting the route again replaces the earlier reply, so each pass sees just its own case.
        server.route("/functions/v1/crash", reply);
        EXPECT_EQ(QCoro::waitFor(client().post("crash", Json::object())), expected) << reply.status;
    }
}

TEST_F(LoopbackBackendTest, ConnectionFailuresAndTimeOutsAreNetworkErrors) {
    server.route("/functions/v1/events", CannedReply{200, {}, R"({"ok": true})", 3000});
    EXPECT_EQ(QCoro::waitFor(client(200ms).post("events", Json::object())), BackendError::network());

    // A port nobody listens on: take the server's port and close it.
    std::string closedBase;
    {
        // The server is destroyed at the end of this block, which closes its port while the
        // address stays in closedBase.
        LoopbackServer gone;
        closedBase = gone.baseUrl();
    }
    // The time-out is a generous 10 seconds, so the expected error comes from the failed
    // connection and not from waiting.
    const BackendClient unreachable(transport(10s, {}), closedBase + "functions/v1/", key);
    EXPECT_EQ(QCoro::waitFor(unreachable.post("events", Json::object())), BackendError::network());
}

TEST_F(LoopbackBackendTest, TheKeyNeverFollowsARedirectToAnotherOrigin) {
    LoopbackServer elsewhere;
    elsewhere.route("/functions/v1/events", CannedReply{200, {}, R"({"ok": true})", 0});
    // A 307 asks the client to repeat the same method and body, so following it would carry the
    // POST to the other server. That server differs only in its port, which is enough to make it
    // another origin.
    server.route("/functions/v1/events",
                 CannedReply{307, {{"Location", elsewhere.baseUrl() + "functions/v1/events"}}, "", 0});
    EXPECT_EQ(QCoro::waitFor(client().post("events", Json::object())), BackendError::badResponse());
    // The error alone would not prove this: the other server must not have been contacted at all.
    EXPECT_TRUE(elsewhere.requests().empty());

    // Within the same origin the redirect is followed.
    server.route("/functions/v1/moved", CannedReply{200, {}, R"({"ok": true})", 0});
    // A Location without a host resolves against the current server, so the origin stays the same
    // and the POST goes on to the moved path.
    server.route("/functions/v1/feedback", CannedReply{307, {{"Location", "/functions/v1/moved"}}, "", 0});
    EXPECT_EQ(QCoro::waitFor(client().post("feedback", Json::object())), std::nullopt);
    EXPECT_EQ(server.requestsFor("/functions/v1/moved").size(), 1u);
}

TEST_F(LoopbackBackendTest, OversizedRepliesAreRefused) {
    // The reply is valid JSON with "ok" true, so nothing but its size can make it fail: 100 KiB of
    // padding against the limit of 64 KiB. It is reported as a bad response and not as a network
    // error.
    server.route("/functions/v1/events",
                 CannedReply{200, {}, R"({"ok": true, "pad": ")" + std::string(100 * 1024, 'x') + "\"}", 0});
    EXPECT_EQ(QCoro::waitFor(client().post("events", Json::object())), BackendError::badResponse());
}

}  // namespace
}  // namespace quillmoor
