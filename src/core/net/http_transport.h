// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one seam between the engine and HTTP: a request record in, a reply or a failure out.
//
// The rules feed and the backend client take an HttpTransport, so tests hand in a fake that
// answers canned replies and production hands in HttpTransport::live (Qt Network).
//
// A failure is a value. `network` means the request could not be completed by the HTTP stack
// (no connection, host not found, TLS failure, time-out, a broken stream); `other` is every
// failure that is ours or the caller's (an unusable URL, a reply over the size cap, a refused
// redirect). A reply with any HTTP status, 4xx and 5xx included, is a reply, not a failure.

#include <QCoro/QCoroTask>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quillmoor {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string url;
    std::string method = "GET";
    HttpHeaders headers;  // names as the caller spells them; values are raw bytes
    std::string body;
    std::chrono::milliseconds timeout{60'000};

    // The first value of a header, compared case-insensitively by name.
    std::optional<std::string> header(std::string_view name) const;
};

struct HttpResponse {
    int status = 0;  // 0 when the answer was not an HTTP response
    std::string body;
    HttpHeaders headers;

    std::optional<std::string> header(std::string_view name) const;
};

struct HttpFailure {
    enum class Kind { network, other };
    Kind kind = Kind::network;
    std::string detail;  // for logs only; never shown to the user

    bool operator==(const HttpFailure&) const = default;
};

using HttpResult = std::variant<HttpResponse, HttpFailure>;

// Headers whose value is a credential: never sent to another origin on a redirect.
bool isCredentialHeader(std::string_view name);

// True for an "https" address, and for plain "http" only to this computer ("localhost", 127.0.0.0/8,
// [::1]). The feed and the backend refuse every other address: nothing of theirs travels in clear.
bool isSecureAddress(std::string_view url);

// `base` + "/" + `name` without doubling the slash ("https://h/a/" + "x" and "https://h/a" + "x"
// both give "https://h/a/x").
std::string appendPathComponent(std::string_view base, std::string_view name);

struct HttpTransport {
    // Sends one request. Safe to call from any thread that runs a Qt event loop; the returned task
    // resumes on that thread. The transport object may be destroyed while a request is in flight.
    std::function<QCoro::Task<HttpResult>(HttpRequest)> send;

    struct Options {
        std::string userAgent;                        // empty: Qt's own
        std::chrono::milliseconds timeout{60'000};    // cap on every request's own time-out
        std::int64_t maxBodyBytes = 8 * 1024 * 1024;  // larger replies fail with `other`
    };

    // Qt Network. An address that is not isSecureAddress fails with `other` before anything is
    // sent, and so does a redirect to one. Each request gets a fresh access manager: no response cache, no stored
    // cookies. TLS peers are always verified. The effective time-out is the smaller of the request's and `timeout`; it
    // runs while no data moves (an idle time-out). Redirects are followed at most 5 times, never from HTTPS to plain
    // HTTP, and a request that carries a credential header follows a redirect only within its own origin (scheme, host
    // and port); otherwise it fails with `other`.
    static HttpTransport live(Options options);
};

}  // namespace quillmoor
