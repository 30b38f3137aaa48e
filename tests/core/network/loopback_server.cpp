// SPDX-License-Identifier: GPL-3.0-or-later
#include "loopback_server.h"

#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>

namespace quillmoor::test {

namespace {

// Implements the loopback HTTP server: it collects bytes per connection, parses a request once it
// is complete, records it, looks up its route and writes the reply. Everything runs from Qt
// signals and timers on the owning thread, so a client is answered only while that thread's event
// loop runs. Requests stay recorded in arrival order, including those that match no route.
std::string reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 304:
            return "Not Modified";
        case 307:
            return "Temporary Redirect";
        case 404:
            return "Not Found";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// Parses one complete request from `buffer`; false while more bytes are needed.
bool parseRequest(const std::string& buffer, RecordedRequest& request) {
    const auto headerEnd = buffer.find("\r\n\r\n");
    if (headerEnd == std::string::npos) return false;
    std::size_t lineStart = 0;
    std::size_t contentLength = 0;
    bool first = true;
    // The search for a line end also finds the first half of the blank-line marker, so the last
    // header is read too and the loop then stops.
    while (lineStart < headerEnd) {
        const auto lineEnd = buffer.find("\r\n", lineStart);
        const std::string line = buffer.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 2;
        if (first) {
            first = false;
            const auto space1 = line.find(' ');
            const auto space2 = line.find(' ', space1 + 1);
            request.method = line.substr(0, space1);
            // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the path is the 2 characters
            // from position 4.
            request.path = line.substr(space1 + 1, space2 - space1 - 1);
            continue;
        }
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        request.headers.emplace_back(name, value);
        std::string lower = name;
        // The name is stored as sent; a lowered copy serves the comparison. Taking unsigned char
        // matters because tolower is undefined for negative values.
        std::ranges::transform(lower, lower.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower == "content-length") contentLength = std::stoul(value);
    }
    const std::size_t bodyStart = headerEnd + 4;
    // The headers are in but the body is not. The caller keeps the buffer and parses again from
    // the start when more arrives.
    if (buffer.size() < bodyStart + contentLength) return false;
    request.body = buffer.substr(bodyStart, contentLength);
    return true;
}

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    // Wraps the headers in a response so that tests look names up by the same rules as production
    // code.
    HttpResponse lookup{0, {}, headers};
    return lookup.header(name);
}

LoopbackServer::LoopbackServer() {
    // Port 0 lets the system pick a free port, so several servers can run side by side.
    if (!server_.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("the loopback server could not listen");
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) serve(socket);
    });
}

std::string LoopbackServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/";
}

std::vector<RecordedRequest> LoopbackServer::requestsFor(const std::string& path) const {
    std::vector<RecordedRequest> found;
    std::ranges::copy_if(requests_, std::back_inserter(found),
                         [&](const RecordedRequest& r) { return r.path == path; });
    return found;
}

void LoopbackServer::serve(QTcpSocket* socket) {
    // The buffer has to outlive this call and last across several readyRead signals; the connected
    // lambda keeps it alive.
    auto buffer = std::make_shared<std::string>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll().toStdString());
        // A fresh request for each attempt: a failed parse may already have added headers, which
        // would otherwise appear twice.
        RecordedRequest request;
        if (!parseRequest(*buffer, request)) return;
        buffer->clear();
        requests_.push_back(request);
        const auto route = routes_.find(request.path);
        const CannedReply reply =
            route == routes_.end() ? CannedReply{404, {}, "not found", 0} : route->second(request);

        std::string response = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonPhrase(reply.status) + "\r\n";
        for (const auto& [name, value] : reply.headers) response += name + ": " + value + "\r\n";
        // HTTP gives 204 and 304 replies no body, so both the length and the body are left out.
        if (reply.status != 304 && reply.status != 204)
            response += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        response += "Connection: close\r\n\r\n";
        if (reply.status != 304 && reply.status != 204) response += reply.body;
        // With the socket as context, the timer's callback is dropped if the client gives up and
        // the socket is deleted first. The response is captured by copy because this handler has
        // long returned by then.
        QTimer::singleShot(reply.delayMs, socket, [socket, response] {
            socket->write(response.data(), static_cast<qint64>(response.size()));
            // Closes only after the pending bytes are written.
            socket->disconnectFromHost();
        });
    });
}

}  // namespace quillmoor::test
