// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Keeps the rule book up to date from the maker's signed feed, without an application update.
//
// Start-up prefers a cached, verified book over the built-in one only when it is newer. Once 7 days
// have passed since the server last answered, refreshIfDue() fetches "rules.json" (with the stored
// entity tag as "If-None-Match") and then "rules.json.sig", verifies the signature (feed_signature.h)
// and the book, stores the tag, and adopts the book only when it is newer than the one in force.
// The small cache "feed.json" (in the folder given at creation) keeps "lastCheck", "etag", "file"
// and "sig". No failure reaches the caller: the feed keeps the book it has and logs why.
//
// The feed talks only HTTPS (plain HTTP only to this computer, for tests): another address turns
// checking off. The signature check, the parsing of the book and the writing of "feed.json" run on
// the feed's own queue, never on the awaiting (GUI) thread.
//
// Thread-safe: the state sits behind one mutex, held only for a few field reads or writes (never
// across a download or a file-system call); at most one check runs at a time. A running
// refreshIfDue() shares what it uses with the feed, so the feed may be destroyed while it runs.

#include <QCoro/QCoroTask>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/net/http_transport.h"
#include "core/rules/feed_signature.h"
#include "core/rules/rule_book.h"
#include "support/date.h"
#include "support/dispatch_queue.h"
#include "support/json.h"
#include "support/locked.h"

namespace quillmoor {

// The feed's build settings.
struct RulesConfig {
    // The feed's base address: the configured address followed by "rules/v1/"; empty when none is
    // configured.
    static std::string baseURL();
    // Base64 of the 32-byte Ed25519 public key; empty when none is configured.
    static std::string publicKey();
    static constexpr double checkInterval = 604'800.0;  // 7 days
};

struct RulesFeedError : std::exception {
    enum class Kind { badSignature };
    Kind kind = Kind::badSignature;
    bool operator==(const RulesFeedError& other) const { return kind == other.kind; }
    const char* what() const noexcept override { return "bad rules feed signature"; }
};

class RulesFeed {
public:
    // The signing label, shared with the publishing tool.
    static constexpr std::string_view domain = feedSigningLabel;

    struct Cache {
        std::optional<Date> lastCheck;    // the last answer the server gave to the document request
        std::optional<std::string> etag;  // tag of the last document that verified and decoded
        std::optional<std::string> file;  // bytes of the adopted document
        std::optional<std::string> sig;   // raw signature bytes of that document

        Json toJson() const;
        // Throws DecodingError for anything but an object whose present keys have the right types.
        static Cache fromJson(const Json& json);
        bool operator==(const Cache&) const = default;
    };

    // Never fails: reads "<dir>/feed.json" (a missing or unreadable file is an empty cache; one that
    // does not decode is also moved aside) and picks the starting book. Nothing is created or written
    // here. An empty `baseURL` or `publicKey`, or a `baseURL` that is not HTTPS (isSecureAddress),
    // turns checking off: refreshIfDue() then returns at once.
    RulesFeed(std::string dir, RuleBook bundled, std::string publicKey, std::string baseURL,
              std::function<Date()> now = &Date::now, HttpTransport fetch = live());

    // The production transport: Qt Network, "User-Agent" "Quillmoor", 30 s default time-out.
    static HttpTransport live();

    // The book in force. Cheap: a shared, immutable book.
    std::shared_ptr<const RuleBook> current() const;

    // Runs a check when one is due and none runs, and returns when it has finished; returns at once
    // otherwise. Never fails.
    QCoro::Task<void> refreshIfDue();

    // Verifies `signature` over the label and `document` with `publicKey` (Base64) and reads the book.
    // Throws RulesFeedError (key not usable, signature not valid), DecodingError or RuleBookError.
    static RuleBook verify(std::string_view document, std::string_view signature, std::string_view publicKey);

    // The cache as it stands (for tests and diagnostics).
    Cache cache() const;
    const std::string& file() const { return shared_->file; }

private:
    struct State {
        std::shared_ptr<const RuleBook> book;
        Cache cache;
        bool checking = false;
    };
    struct CheckResult {
        Cache cache;
        std::shared_ptr<const RuleBook> book;  // set only when a newer book was verified
    };

    // Everything a check uses, shared between the feed and its running check.
    struct Shared {
        std::string dir;
        std::string file;
        std::string publicKey;
        std::string baseURL;
        std::function<Date()> now;
        HttpTransport fetch;
        Locked<State> state;
        // Last: destroyed first, while what its items use still exists.
        DispatchQueue queue{"quillmoor.rules.feed", DispatchQueue::Kind::serial, QualityOfService::utility};
    };

    // Coroutines take the shared part by value: nothing of the feed object is used after a suspension.
    static QCoro::Task<void> refresh(std::shared_ptr<Shared> shared);
    static QCoro::Task<CheckResult> check(std::shared_ptr<Shared> shared, Cache cache);
    // The cache after a document answered 200: verified and, when newer than `inForce`, adopted.
    static CheckResult adopt(const HttpResponse& document, const std::optional<HttpResult>& signatureResult,
                             const std::string& publicKey, std::int64_t inForce, CheckResult result);
    static void save(const std::string& dir, const std::string& file, const Cache& cache);
    static bool isDue(const Shared& shared, const Cache& cache);

    std::shared_ptr<Shared> shared_;
};

}  // namespace quillmoor
