// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one client of the maker's backend: POSTs a JSON body to a named function under the
// backend's "functions/v1/" address and reads the JSON reply. It keeps no state between requests
// and never retries; queuing and back-off belong to the callers.
//
// Every request carries exactly two headers of ours: "apikey" (the publishable key) and
// "Content-Type" "application/json"; the time-out is 60 s. Replies are classified as BackendError
// (see backend_error.h): 2xx with a reply that decodes is success; a non-2xx JSON object with a
// text "error" is `server`; a transport failure of kind `network` is `network`; all else is
// `badResponse`. A base address that is not HTTPS (isSecureAddress) sends nothing: every call is
// `badResponse`, logged once when the client is made.
//
// A client is an immutable value. Calls may run concurrently from several tasks, and the client
// may be destroyed while a call is in flight (each call copies what it needs before suspending).

#include <QCoro/QCoroTask>
#include <chrono>
#include <optional>
#include <string>
#include <variant>

#include "core/backend/backend_error.h"
#include "core/net/http_transport.h"
#include "support/json.h"

namespace quillmoor {

// The backend's build settings. With no address configured the backend is off (`enabled()` false)
// and callers send nothing.
struct BackendConfig {
    // The functions endpoint: the configured base address followed by "functions/v1/"; empty when
    // no address is configured.
    static std::string baseURL();
    static std::string publishableKey();
    static bool enabled();
};

// A decoded reply or the error that stopped the call.
template <typename Reply>
class BackendResult {
public:
    BackendResult() : value_(BackendError::badResponse()) {}
    BackendResult(Reply reply) : value_(std::move(reply)) {}
    BackendResult(BackendError error) : value_(std::move(error)) {}

    bool ok() const { return std::holds_alternative<Reply>(value_); }
    const Reply& reply() const { return std::get<Reply>(value_); }
    const BackendError& error() const { return std::get<BackendError>(value_); }

private:
    std::variant<Reply, BackendError> value_;
};

class BackendClient {
public:
    struct OKReply {
        bool ok = false;
        // Requires a JSON object with a Boolean "ok"; other keys are ignored. Throws DecodingError.
        static OKReply fromJson(const Json& json);
    };
    struct ErrorReply {
        std::string error;
        // Requires a JSON object with a text "error"; other keys are ignored. Throws DecodingError.
        static ErrorReply fromJson(const Json& json);
    };

    BackendClient(HttpTransport transport, std::string base, std::string key);

    // The production client from the build settings over HttpTransport::live.
    static BackendClient live();

    // POSTs `body` to `function` and decodes a 2xx reply with Reply::fromJson. A body that cannot be
    // encoded (invalid UTF-8 text, for one) fails with badResponse and sends nothing.
    template <typename Reply>
    QCoro::Task<BackendResult<Reply>> call(std::string function, Json body) const {
        if (!secure_) co_return BackendError::badResponse();
        std::string encoded;
        try {
            encoded = json::dump(body);
        } catch (const std::exception&) {
            co_return BackendError::badResponse();
        }
        const HttpResult result = co_await transport_.send(request(function, std::move(encoded)));
        if (const auto* failed = std::get_if<HttpFailure>(&result)) co_return errorOf(function, *failed);
        const auto& response = std::get<HttpResponse>(result);
        if (response.status >= 200 && response.status <= 299) {
            try {
                co_return Reply::fromJson(json::parse(response.body));
            } catch (const std::exception&) {
            }
        }
        co_return errorOf(response);
    }

    // The form the telemetry uses: `call` with OKReply, and an "ok" that is not true is badResponse.
    // Returns nullopt on success.
    QCoro::Task<std::optional<BackendError>> post(std::string function, Json body) const;

    // The same client with a shorter time limit per request (the flush at quit has 2 s in all).
    BackendClient withTimeout(std::chrono::milliseconds timeout) const;

    // The request `call` sends; exposed so tests can check it without a transport.
    HttpRequest request(const std::string& function, std::string encodedBody) const;

private:
    // Logs the failure's detail, which the error does not carry.
    static BackendError errorOf(const std::string& function, const HttpFailure& failure);
    // For a reply that was not a decodable 2xx: `server` for a non-2xx {"error": text}, else badResponse.
    static BackendError errorOf(const HttpResponse& response);

    HttpTransport transport_;
    std::string base_;
    std::string key_;
    std::chrono::milliseconds timeout_{60'000};
    bool secure_;  // isSecureAddress(base_); a client with another address sends nothing
};

}  // namespace quillmoor
