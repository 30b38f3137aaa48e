// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rules/rules_feed.h"

#include "support/atomic_file.h"
#include "support/error_text.h"
#include "support/log.h"
#include "support/off_main.h"
#include "support/path_text.h"
#include "support/trimmed.h"

namespace quillmoor {

namespace {

// Keeps a rule book current by fetching a signed document, and swaps it in while readers go on
// using the old one. The constructor loads the disk cache and picks the starting book.
// refreshIfDue() then leads to refresh(), which claims the single check slot, awaits check() and
// publishes its result. check() downloads the document and its signature and hands both to adopt()
// and save() on a serial queue. The book, the cache and the checking flag share one locked state.
constexpr auto requestTimeout = std::chrono::milliseconds(60'000);

// An entity tag goes back to the server in a header, so one with control characters (a line break
// could smuggle a header in) or bytes that are not UTF-8 (the cache is JSON text) is not kept.
bool isUsableTag(std::string_view tag) {
    if (tag.empty() || !isValidUtf8(tag)) return false;
    for (const char c : tag) {
        // Without the cast, bytes of 0x80 and above, which make up multi-byte UTF-8 characters,
        // are negative where char is signed, so they would count as below 0x20 and be refused.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

std::string bytesAt(const Json& json, const char* key) {
    auto bytes = base64Decode(json::asString(json::require(json, key), key));
    // Bad Base64 throws instead of giving empty bytes, so fromJson() rejects the whole cache
    // rather than return one with a damaged book.
    if (!bytes) throw DecodingError(std::string("Expected Base64 for \"") + key + "\".");
    return std::move(*bytes);
}

}  // namespace

std::string RulesConfig::baseURL() {
    const std::string configured = QUILLMOOR_FEED_BASE_URL;
    // An empty setting has to stay empty: joined with the path it would no longer be empty, and
    // refresh() tests for emptiness to see that checking is off.
    return configured.empty() ? std::string() : appendPathComponent(configured, "rules/v1/");
}

std::string RulesConfig::publicKey() {
    return QUILLMOOR_FEED_PUBLIC_KEY;
}

Json RulesFeed::Cache::toJson() const {
    Json json = Json::object();
    // An unset field leaves its key out, which fromJson() reads back as unset. The two byte fields
    // go through Base64 because a JSON string cannot hold arbitrary bytes.
    if (lastCheck) json["lastCheck"] = lastCheck->sinceReference();
    if (etag) json["etag"] = *etag;
    if (file) json["file"] = base64Encode(*file);
    if (sig) json["sig"] = base64Encode(*sig);
    return json;
}

RulesFeed::Cache RulesFeed::Cache::fromJson(const Json& json) {
    if (!json.is_object()) throw DecodingError("Expected a JSON object.");
    Cache cache;
    if (const Json* value = json::optional(json, "lastCheck"))
        cache.lastCheck = Date::fromReference(json::asDouble(*value, "lastCheck"));
    if (const Json* value = json::optional(json, "etag")) cache.etag = json::asString(*value, "etag");
    if (json::optional(json, "file")) cache.file = bytesAt(json, "file");
    if (json::optional(json, "sig")) cache.sig = bytesAt(json, "sig");
    return cache;
}

RulesFeed::RulesFeed(std::string dir, RuleBook bundled, std::string publicKey, std::string baseURL,
                     std::function<Date()> now, HttpTransport fetch)
    : shared_(std::make_shared<Shared>()) {
    Shared& shared = *shared_;
    shared.dir = std::move(dir);
    shared.file = joinPath(shared.dir, "feed.json");
    shared.publicKey = std::move(publicKey);
    shared.baseURL = std::move(baseURL);
    shared.now = std::move(now);
    shared.fetch = std::move(fetch);
    // An empty address already means off and gets no warning. Clearing a refused one brings the
    // feed to that same state, so refresh() needs no second test.
    if (!shared.baseURL.empty() && !isSecureAddress(shared.baseURL)) {
        qCWarning(logRules) << "Rules feed off: its address is not HTTPS";
        shared.baseURL.clear();
    }

    Cache cache;
    if (const auto bytes = readSmallFile(shared.file)) {
        try {
            // The assignment happens only after a full decode, so a throw leaves the cache empty:
            // start-up goes on with the bundled book, and with no last check the next refresh is
            // due.
            cache = Cache::fromJson(json::parse(*bytes));
        } catch (const std::exception& error) {
            const bool moved = moveAside(shared.file, static_cast<std::int64_t>(shared.now().unix())).has_value();
            qCWarning(logRules) << "Rules feed cache does not decode," << (moved ? "moved aside:" : "not moved aside:")
                                << error.what();
        }
    }

    std::shared_ptr<const RuleBook> book = std::make_shared<const RuleBook>(std::move(bundled));
    if (cache.file) {
        try {
            RuleBook cached = verify(*cache.file, cache.sig.value_or(std::string()), shared.publicKey);
            // Only a strictly newer book wins: against a bundled version 12, a cached 11 or 12 is
            // passed over and a cached 13 is used. The cache is kept either way, so its tag and
            // last check still count.
            if (cached.version > book->version) book = std::make_shared<const RuleBook>(std::move(cached));
        } catch (const std::exception& error) {
            // A cached book that no longer verifies (a new key, a damaged file) is forgotten, and with
            // it the time of the last check, so the next refresh asks the server at once.
            qCWarning(logRules) << "Cached rule book not verified, forgotten:" << error.what();
            // The entity tag has to go as well: sent with the next request it could bring a 304,
            // and the forgotten book would not be downloaded again.
            cache = Cache{};
        }
    }
    shared.state.set(State{std::move(book), std::move(cache), false});
}

HttpTransport RulesFeed::live() {
    return HttpTransport::live(
        {.userAgent = "Quillmoor", .timeout = std::chrono::milliseconds(30'000), .maxBodyBytes = 8 * 1024 * 1024});
}

std::shared_ptr<const RuleBook> RulesFeed::current() const {
    // Copies the shared pointer under the lock, so the caller's book stays alive and unchanged
    // even if refresh() replaces the one in force a moment later.
    return shared_->state.withLock([](const State& state) { return state.book; });
}

RulesFeed::Cache RulesFeed::cache() const {
    return shared_->state.withLock([](const State& state) { return state.cache; });
}

RuleBook RulesFeed::verify(std::string_view document, std::string_view signature, std::string_view publicKey) {
    // The signature covers the raw bytes and is checked first, so the parser runs only on a
    // document whose signature holds.
    if (!verifyFeedSignature(document, signature, publicKey)) throw RulesFeedError{};
    return RuleBook::fromData(document);
}

bool RulesFeed::isDue(const Shared& shared, const Cache& cache) {
    if (!cache.lastCheck) return true;
    // With an interval of 604,800 s, a check 604,800 s ago is due and one 604,799 s ago is not. A
    // last check 100,000 s ahead gives -100,000 and waits; one 700,000 s ahead is due at once.
    const double elapsed = shared.now().since(*cache.lastCheck);
    // A last check more than an interval in the future comes from a clock that was wrong; waiting for
    // it would stop updates for as long as the clock was off.
    return elapsed >= RulesConfig::checkInterval || -elapsed > RulesConfig::checkInterval;
}

QCoro::Task<void> RulesFeed::refreshIfDue() {
    return refresh(shared_);
}

QCoro::Task<void> RulesFeed::refresh(std::shared_ptr<Shared> shared) {
    if (shared->baseURL.empty() || shared->publicKey.empty()) co_return;
    // Testing and setting the flag under one lock makes the claim atomic: of two callers arriving
    // together, one gets a copy of the cache and the other gets nullopt and returns.
    const std::optional<Cache> copy = shared->state.withLock([&shared](State& state) -> std::optional<Cache> {
        if (state.checking || !isDue(*shared, state.cache)) return std::nullopt;
        state.checking = true;
        return state.cache;
    });
    if (!copy) co_return;

    CheckResult result{*copy, nullptr};
    try {
        result = co_await check(shared, *copy);
    } catch (const std::exception& error) {
        qCWarning(logRules) << "Rules feed check failed:" << error.what();
        // Falls back to the cache as it was, with no new book, and lets control reach the block
        // below. That block has to run: a flag left set would stop every later check. As lastCheck
        // is unchanged, the next call tries again.
        result = CheckResult{*copy, nullptr};
    }
    shared->state.withLock([&result](State& state) {
        state.checking = false;
        state.cache = std::move(result.cache);
        if (result.book) state.book = std::move(result.book);
    });
}

QCoro::Task<RulesFeed::CheckResult> RulesFeed::check(std::shared_ptr<Shared> shared, Cache cache) {
    HttpRequest documentRequest;
    documentRequest.url = appendPathComponent(shared->baseURL, "rules.json");
    documentRequest.timeout = requestTimeout;
    // The tag is tested again here because it may come from the cache file, and fromJson() checks
    // only that it is a string.
    if (cache.etag && isUsableTag(*cache.etag)) documentRequest.headers.emplace_back("If-None-Match", *cache.etag);

    const HttpResult documentResult = co_await shared->fetch.send(std::move(documentRequest));
    const auto* document = std::get_if<HttpResponse>(&documentResult);
    // Status 0 counts as no answer. The cache goes back with its old lastCheck, so the check stays
    // due, and nothing is written to disk.
    if (!document || document->status == 0) {
        const auto* failed = std::get_if<HttpFailure>(&documentResult);
        qCWarning(logRules) << "Rules feed not reached:" << (failed ? failed->detail.c_str() : "no HTTP answer");
        co_return CheckResult{std::move(cache), nullptr};
    }

    // Any HTTP answer counts, so after a 500 or a document that does not verify, the next check
    // also waits the full interval.
    cache.lastCheck = shared->now();
    std::optional<HttpResult> signatureResult;
    // Only a new document needs its signature. A 304 skips this download and leads to saving the
    // cache with just the new lastCheck.
    if (document->status == 200) {
        HttpRequest signatureRequest;
        signatureRequest.url = appendPathComponent(shared->baseURL, "rules.json.sig");
        signatureRequest.timeout = requestTimeout;
        signatureResult = co_await shared->fetch.send(std::move(signatureRequest));
    } else if (document->status != 304) {
        qCWarning(logRules) << "Rules feed answered with status" << document->status;
    }

    // The signature check, the parsing and the file write are heavy: they run on the feed's queue.
    const std::int64_t inForce = shared->state.withLock([](const State& state) { return state.book->version; });
    // The work holds its own copies, so it needs no lock on the queue. inForce cannot go stale
    // meanwhile, since only a check replaces the book and the flag lets one run at a time.
    std::function<CheckResult()> work = [dir = shared->dir, file = shared->file, publicKey = shared->publicKey,
                                         documentReply = *document, signatureResult, cache, inForce]() mutable {
        CheckResult result{std::move(cache), nullptr};
        if (documentReply.status == 200) result = adopt(documentReply, signatureResult, publicKey, inForce, result);
        // Saved whatever the status was, so that lastCheck survives a restart even when no book
        // was adopted.
        save(dir, file, result.cache);
        return result;
    };
    auto awaiter = offMain(shared->queue, std::move(work));
    co_return co_await awaiter;
}

// Each early return hands back the cache it was given, so the old tag, file and signature stay as
// they were and only the lastCheck set by check() is new.
RulesFeed::CheckResult RulesFeed::adopt(const HttpResponse& document, const std::optional<HttpResult>& signatureResult,
                                        const std::string& publicKey, std::int64_t inForce, CheckResult result) {
    const auto* signatureReply = signatureResult ? std::get_if<HttpResponse>(&*signatureResult) : nullptr;
    std::optional<std::string> signature;
    if (signatureReply && signatureReply->status == 200) signature = base64Decode(trimmed(signatureReply->body));
    if (!signature) {
        qCWarning(logRules) << "Rules feed not verified: no readable signature";
        return result;
    }
    std::optional<RuleBook> book;
    try {
        book = verify(document.body, *signature, publicKey);
    } catch (const std::exception& error) {
        qCWarning(logRules) << "Rules feed not verified:" << error.what();
        return result;
    }

    const std::optional<std::string> tag = document.header("ETag");
    // The tag is replaced even when the book is not newer, so the same document can be answered
    // with a 304 next time. A missing or unusable tag clears the old one, which came with an
    // earlier answer.
    result.cache.etag = tag && isUsableTag(*tag) ? tag : std::nullopt;
    if (book->version > inForce) {
        // File and signature have to change as a pair: the next start verifies one against the
        // other and forgets the cache if they do not match.
        result.cache.file = document.body;
        result.cache.sig = std::move(*signature);
        result.book = std::make_shared<const RuleBook>(std::move(*book));
    }
    return result;
}

// Failures are only logged. The check's result still takes effect in memory, and what could not be
// written is missing at the next start.
void RulesFeed::save(const std::string& dir, const std::string& file, const Cache& cache) {
    std::string text;
    try {
        text = json::dump(cache.toJson());
    } catch (const std::exception& error) {
        qCWarning(logRules) << "Rules feed cache not saved:" << error.what();
        return;
    }
    if (!ensureFolder(dir)) {
        qCWarning(logRules) << "Rules feed cache not saved: its folder cannot be made:" << errorText(errno).c_str();
        return;
    }
    std::string error;
    if (!writeFileAtomically(file, text, &error)) qCWarning(logRules) << "Rules feed cache not saved:" << error.c_str();
}

}  // namespace quillmoor
