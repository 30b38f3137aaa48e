// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Why a call to the backend failed. Three cases and nothing more: the error carries no status
// code, URL or underlying error (callers that need more log it themselves).
//
//   server(message)  the backend answered with a status outside 200-299 and a JSON object carrying
//                    a text "error"; the message is that text, unchanged ("rate_limited", ...)
//   network          the HTTP stack could not complete the request (offline, DNS, TLS, time-out)
//   badResponse      everything else: an unreadable or unexpected reply, an "ok" that is false, a
//                    body that failed to encode, a transport failure that is not a network one

#include <string>

namespace quillmoor {

class BackendError {
public:
    enum class Kind { server, network, badResponse };

    BackendError() = default;
    static BackendError server(std::string message) { return BackendError(Kind::server, std::move(message)); }
    static BackendError network() { return BackendError(Kind::network, {}); }
    static BackendError badResponse() { return BackendError(Kind::badResponse, {}); }

    Kind kind() const { return kind_; }
    // The backend's error text; empty for every case but `server`.
    const std::string& message() const { return message_; }

    bool operator==(const BackendError&) const = default;

private:
    BackendError(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}
    Kind kind_ = Kind::badResponse;
    std::string message_;
};

}  // namespace quillmoor
