// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/backend/backend_client.h"

#include <algorithm>

#include "support/log.h"

namespace quillmoor {

namespace {

// Builds JSON POST requests for the backend's functions and turns failures into BackendError
// values. BackendConfig supplies the address and key fixed at build time, and live() joins them
// with an HTTP transport. post() sends its body through call and reduces the outcome to an error
// or nothing. One errorOf overload handles a transport failure, the other a response that arrived
// but could not be used. A missing or non-HTTPS address is logged at construction, yet the client
// is still created.
constexpr auto backendTimeout = std::chrono::milliseconds(60'000);

}  // namespace

std::string BackendConfig::baseURL() {
    const std::string configured = QUILLMOOR_BACKEND_URL;
    return configured.empty() ? std::string() : appendPathComponent(configured, "functions/v1/");
}

std::string BackendConfig::publishableKey() {
    return QUILLMOOR_BACKEND_KEY;
}

bool BackendConfig::enabled() {
    return !baseURL().empty() && isSecureAddress(baseURL()) && !publishableKey().empty();
}

BackendClient::OKReply BackendClient::OKReply::fromJson(const Json& json) {
    if (!json.is_object()) throw DecodingError("Expected a JSON object.");
    return OKReply{json::boolAt(json, "ok")};
}

BackendClient::ErrorReply BackendClient::ErrorReply::fromJson(const Json& json) {
    if (!json.is_object()) throw DecodingError("Expected a JSON object.");
    return ErrorReply{json::stringAt(json, "error")};
}

BackendClient::BackendClient(HttpTransport transport, std::string base, std::string key)
    : transport_(std::move(transport)), base_(std::move(base)), key_(std::move(key)), secure_(isSecureAddress(base_)) {
    if (base_.empty())
        qCInfo(logBackend) << "Backend off: this build has no address";
    else if (!secure_)
        qCWarning(logBackend) << "Backend off: its address is not HTTPS";
}

BackendClient BackendClient::live() {
    return BackendClient(HttpTransport::live({.userAgent = {}, .timeout = backendTimeout, .maxBodyBytes = 1024 * 1024}),
                         BackendConfig::baseURL(), BackendConfig::publishableKey());
}

BackendClient BackendClient::withTimeout(std::chrono::milliseconds timeout) const {
    BackendClient copy = *this;
    // Can shorten the limit but not extend it: a client at 60 seconds asked for 90 stays at 60,
    // and asked for 10 goes to 10.
    copy.timeout_ = std::min(timeout_, timeout);
    return copy;
}

HttpRequest BackendClient::request(const std::string& function, std::string encodedBody) const {
    HttpRequest request;
    request.url = appendPathComponent(base_, function);
    request.method = "POST";
    request.headers = {{"apikey", key_}, {"Content-Type", "application/json"}};
    request.body = std::move(encodedBody);
    request.timeout = timeout_;
    return request;
}

QCoro::Task<std::optional<BackendError>> BackendClient::post(std::string function, Json body) const {
    const BackendResult<OKReply> result = co_await call<OKReply>(std::move(function), std::move(body));
    if (!result.ok()) co_return result.error();
    // A reply that decodes but says "ok": false is a failure too; an empty optional means success.
    if (!result.reply().ok) co_return BackendError::badResponse();
    co_return std::nullopt;
}

BackendError BackendClient::errorOf(const std::string& function, const HttpFailure& failure) {
    qCWarning(logBackend) << "Backend call" << function.c_str() << "failed:" << failure.detail.c_str();
    // The detail goes to the log alone; the caller learns just whether the network failed or
    // something else did.
    return failure.kind == HttpFailure::Kind::network ? BackendError::network() : BackendError::badResponse();
}

BackendError BackendClient::errorOf(const HttpResponse& response) {
    const bool success = response.status >= 200 && response.status <= 299;
    // A 2xx response passed to this function is one whose content was no use, so its body is not
    // searched for an error message.
    if (success) return BackendError::badResponse();
    try {
        // Any other status yields the server's own "error" text. A body that is not JSON, not an
        // object or lacks that string throws, and ends as a bad response.
        return BackendError::server(ErrorReply::fromJson(json::parse(response.body)).error);
    } catch (const std::exception&) {
        return BackendError::badResponse();
    }
}

}  // namespace quillmoor
