// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for tests of the production transport. It answers each
// request from a route table (one request per connection, then closes) and records what it got.

#include <QTcpServer>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/net/http_transport.h"

namespace quillmoor::test {

struct RecordedRequest {
    std::string method;
    std::string path;
    HttpHeaders headers;
    std::string body;

    std::optional<std::string> header(std::string_view name) const;
};

struct CannedReply {
    int status = 200;
    HttpHeaders headers;
    std::string body;
    int delayMs = 0;  // wait this long before answering
};

class LoopbackServer {
public:
    using Handler = std::function<CannedReply(const RecordedRequest&)>;

    LoopbackServer();
    // "http://127.0.0.1:<port>/"
    std::string baseUrl() const;
    void route(const std::string& path, Handler handler) { routes_[path] = std::move(handler); }
    void route(const std::string& path, CannedReply reply) {
        routes_[path] = [reply](const RecordedRequest&) { return reply; };
    }
    const std::vector<RecordedRequest>& requests() const { return requests_; }
    std::vector<RecordedRequest> requestsFor(const std::string& path) const;

private:
    void serve(class QTcpSocket* socket);

    QTcpServer server_;
    std::map<std::string, Handler> routes_;
    std::vector<RecordedRequest> requests_;
};

}  // namespace quillmoor::test
