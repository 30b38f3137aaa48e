// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/backend/backend_client.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

#include "test_support/fake_transport.h"

namespace quillmoor {
namespace {

using test::FakeTransport;

// Drives the backend client through a fake transport, so no bytes leave the process. A test stores
// a canned reply under the full URL, posts through the client, then checks the returned error and
// the requests the fake recorded. An empty optional means success. The later tests outside the
// fixture cover an address that must not be used and the equality of errors.
class BackendClientTest : public ::testing::Test {
protected:
    const std::string base = "https://backend.test/functions/v1/";
    const std::string key = "pub_test_key_0123456789";
    // The test and the transport share this object, so replies stored after the client is built
    // still reach it. Members are initialized in declaration order, so base, key and fake must
    // stay above client, whose initializer uses them.
    std::shared_ptr<FakeTransport> fake = std::make_shared<FakeTransport>();
    BackendClient client{FakeTransport::transport(fake), base, key};

    // Blocks until the coroutine finishes, which lets the tests stay ordinary functions.
    std::optional<BackendError> post(const Json& body = Json{{"n", 1}}) {
        return QCoro::waitFor(client.post("events", body));
    }
};

TEST_F(BackendClientTest, SendsOneJsonPostWithOnlyTheKeyAndContentType) {
    fake->replies[base + "events"] = FakeTransport::reply(200, R"({"ok": true, "extra": [1]})");
    EXPECT_EQ(post(Json{{"events", Json::array({"launch"})}}), std::nullopt);

    ASSERT_EQ(fake->requests.size(), 1u);
    const HttpRequest& request = fake->requests[0];
    EXPECT_EQ(request.url, base + "events");
    EXPECT_EQ(request.method, "POST");
    // The whole list is compared, so an additional header fails the test as surely as a missing
    // one.
    EXPECT_EQ(request.headers, (HttpHeaders{{"apikey", key}, {"Content-Type", "application/json"}}));
    EXPECT_EQ(request.body, R"({"events":["launch"]})");
    EXPECT_EQ(request.timeout, std::chrono::seconds(60));
}

TEST_F(BackendClientTest, RepliesAreClassifiedByStatusAndBody) {
    struct Case {
        int status;
        std::string body;
        std::optional<BackendError> expected;
    };
    // Success needs both a 2xx status and "ok" being exactly true; the number 1 is not enough. An
    // "error" text is passed on as a server error only when the status is not a success, so the
    // same rate_limited body gives badResponse with 200 and server with 429. A non-text error such
    // as 42 gives badResponse.
    const std::vector<Case> cases = {
        {200, R"({"ok": true})", std::nullopt},
        {201, R"({"ok": true})", std::nullopt},
        {200, R"({"ok": false})", BackendError::badResponse()},
        {200, R"({"ok": 1})", BackendError::badResponse()},
        {204, "", BackendError::badResponse()},
        {200, R"({"error": "rate_limited"})", BackendError::badResponse()},
        {200, "[true]", BackendError::badResponse()},
        {429, R"({"error": "rate_limited"})", BackendError::server("rate_limited")},
        {500, R"({"error": "server_error", "detail": "x"})", BackendError::server("server_error")},
        {400, R"({"error": "Bad \"body\" ü"})", BackendError::server("Bad \"body\" ü")},
        {404, "<html>Not Found</html>", BackendError::badResponse()},
        {500, R"({"message": "no error key"})", BackendError::badResponse()},
        {503, R"({"error": 42})", BackendError::badResponse()},
        {302, "", BackendError::badResponse()},
        {0, R"({"error": "not http"})", BackendError::server("not http")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        fake->replies[base + "events"] = FakeTransport::reply(c.status, c.body);
        EXPECT_EQ(post(), c.expected);
    }
}

TEST_F(BackendClientTest, TransportFailuresAreNetworkOnlyWhenTheConnectionFailed) {
    fake->replies[base + "events"] = HttpFailure{HttpFailure::Kind::network, "offline"};
    EXPECT_EQ(post(), BackendError::network());
    fake->replies[base + "events"] = HttpFailure{HttpFailure::Kind::other, "our own"};
    EXPECT_EQ(post(), BackendError::badResponse());
}

// Unlike post, call hands back whatever decodes into the reply type and leaves judging "ok" to the
// caller.
TEST_F(BackendClientTest, CallReturnsTheDecodedReplyEvenWhenOkIsFalse) {
    fake->replies[base + "crash"] = FakeTransport::reply(200, R"({"ok": false})");
    const auto result = QCoro::waitFor(client.call<BackendClient::OKReply>("crash", Json::object()));
    ASSERT_TRUE(result.ok());
    EXPECT_FALSE(result.reply().ok);
}

TEST_F(BackendClientTest, ABodyThatCannotBeEncodedSendsNothing) {
    // These two bytes are not valid UTF-8, so they cannot become JSON text. The error comes back
    // as a value and the transport is not reached.
    EXPECT_EQ(post(Json{{"text", std::string("\xff\xfe")}}), BackendError::badResponse());
    EXPECT_TRUE(fake->requests.empty());
}

TEST_F(BackendClientTest, FunctionNameIsAppendedAsOnePathComponent) {
    for (const std::string& b :
         {std::string("https://backend.test/functions/v1"), std::string("https://backend.test/functions/v1/")}) {
        const BackendClient c(FakeTransport::transport(fake), b, key);
        // Building a request sends nothing, so its URL can be checked without a reply. The base
        // may end in a slash or not; the result has exactly one before the function name.
        EXPECT_EQ(c.request("feedback", "{}").url, "https://backend.test/functions/v1/feedback");
    }
}

TEST(BackendClientAddress, APlainHttpBackendSendsNothing) {
    const auto fake = std::make_shared<FakeTransport>();
    const BackendClient client(FakeTransport::transport(fake), "http://backend.test/functions/v1/", "key");
    fake->replies["http://backend.test/functions/v1/events"] = FakeTransport::reply(200, R"({"ok": true})");
    EXPECT_EQ(QCoro::waitFor(client.post("events", Json{{"n", 1}})), BackendError::badResponse());
    EXPECT_TRUE(fake->requests.empty());
}

TEST(BackendErrorTest, EqualityComparesCaseAndMessage) {
    EXPECT_EQ(BackendError::server("a"), BackendError::server("a"));
    EXPECT_NE(BackendError::server("a"), BackendError::server("b"));
    EXPECT_NE(BackendError::network(), BackendError::badResponse());
    EXPECT_EQ(BackendError::network().message(), "");
}

}  // namespace
}  // namespace quillmoor
