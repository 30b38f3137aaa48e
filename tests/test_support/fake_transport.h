// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A transport that answers canned replies by URL and records every request.

#include <coroutine>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/net/http_transport.h"

namespace quillmoor::test {

// Holds coroutines back until release() resumes them (on the releasing thread).
class Gate {
public:
    auto wait() {
        struct Awaiter {
            Gate& gate;
            bool await_ready() const noexcept { return gate.open_; }
            void await_suspend(std::coroutine_handle<> handle) { gate.waiting_.push_back(handle); }
            void await_resume() const noexcept {}
        };
        return Awaiter{*this};
    }
    void release() {
        open_ = true;
        for (auto waiting = std::move(waiting_); auto handle : waiting) handle.resume();
    }

private:
    bool open_ = false;
    std::vector<std::coroutine_handle<>> waiting_;
};

class FakeTransport {
public:
    // Replies by full URL; a URL without a reply fails with a network failure.
    std::map<std::string, HttpResult> replies;
    std::vector<HttpRequest> requests;
    // While set, every request waits for the gate to open before answering.
    Gate* gate = nullptr;

    static HttpResponse reply(int status, std::string body, HttpHeaders headers = {}) {
        return HttpResponse{status, std::move(body), std::move(headers)};
    }

    static HttpTransport transport(std::shared_ptr<FakeTransport> fake) {
        return HttpTransport{[fake](HttpRequest request) { return answer(fake, std::move(request)); }};
    }

private:
    static QCoro::Task<HttpResult> answer(std::shared_ptr<FakeTransport> fake, HttpRequest request) {
        fake->requests.push_back(request);
        if (fake->gate) co_await fake->gate->wait();
        const auto found = fake->replies.find(request.url);
        if (found == fake->replies.end()) co_return HttpFailure{HttpFailure::Kind::network, "no reply"};
        // A copy: QCoro's return_value moves from any lvalue it is given, which would empty the
        // canned reply after its first use.
        HttpResult reply = found->second;
        co_return reply;
    }
};

}  // namespace quillmoor::test
