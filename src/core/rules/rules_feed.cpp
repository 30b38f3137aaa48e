#include "core/rules/rules_feed.h"

#include "support/atomic_file.h"
#include "support/path_text.h"
#include "platform/support_folder.h"

namespace quillmoor {

namespace {

constexpr auto requestTimeout = std::chrono::milliseconds(60'000);

// An entity tag goes back to the server in a header, so one with control characters (a line break
// could smuggle a header in) or bytes that are not UTF-8 (the cache is JSON text) is not kept.
bool isUsableTag(std::string_view tag) {
    if (tag.empty() || !isValidUtf8(tag)) return false;
    for (const char c : tag) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::string bytesAt(const Json& json, const char* key) {
    auto bytes = base64Decode(json::asString(json::require(json, key), key));
    if (!bytes) throw DecodingError(std::string("Expected Base64 for \"") + key + "\".");
    return std::move(*bytes);
}

}  // namespace

std::string RulesConfig::baseURL() {
    const std::string configured = QUILLMOOR_FEED_BASE_URL;
    return configured.empty() ? std::string() : appendPathComponent(configured, "rules/v1/");
}

std::string RulesConfig::publicKey() {
    return QUILLMOOR_FEED_PUBLIC_KEY;
}

Json RulesFeed::Cache::toJson() const {
    Json json = Json::object();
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
    : dir_(std::move(dir)),
      file_(joinPath(dir_, "feed.json")),
      publicKey_(std::move(publicKey)),
      baseURL_(std::move(baseURL)),
      now_(std::move(now)),
      fetch_(std::move(fetch)) {
    Cache cache;
    if (const auto bytes = readSmallFile(file_)) {
        try {
            cache = Cache::fromJson(json::parse(*bytes));
        } catch (const std::exception&) {
            moveAside(file_, static_cast<std::int64_t>(now_().unix()));
        }
    }

    std::shared_ptr<const RuleBook> book = std::make_shared<const RuleBook>(std::move(bundled));
    if (cache.file) {
        try {
            RuleBook cached = verify(*cache.file, cache.sig.value_or(std::string()), publicKey_);
            if (cached.version > book->version) book = std::make_shared<const RuleBook>(std::move(cached));
        } catch (const std::exception&) {
            // A cached book that no longer verifies (a new key, a damaged file) is forgotten, and with
            // it the time of the last check, so the next refresh asks the server at once.
            cache = Cache{};
        }
    }
    state_.set(State{std::move(book), std::move(cache), false});
}

HttpTransport RulesFeed::live() {
    return HttpTransport::live(
        {.userAgent = "Quillmoor", .timeout = std::chrono::milliseconds(30'000), .maxBodyBytes = 8 * 1024 * 1024});
}

std::string RulesFeed::defaultFolder() {
    return joinPath(platform::supportFolder(), "rules");
}

std::shared_ptr<const RuleBook> RulesFeed::current() const {
    return state_.withLock([](const State& state) { return state.book; });
}

RulesFeed::Cache RulesFeed::cache() const {
    return state_.withLock([](const State& state) { return state.cache; });
}

RuleBook RulesFeed::verify(std::string_view document, std::string_view signature, std::string_view publicKey) {
    if (!verifyFeedSignature(document, signature, publicKey)) throw RulesFeedError{};
    return RuleBook::fromData(document);
}

bool RulesFeed::isDue(const Cache& cache) const {
    if (!cache.lastCheck) return true;
    const double elapsed = now_().since(*cache.lastCheck);
    // A last check more than an interval in the future comes from a clock that was wrong; waiting for
    // it would stop updates for as long as the clock was off.
    return elapsed >= RulesConfig::checkInterval || -elapsed > RulesConfig::checkInterval;
}

QCoro::Task<void> RulesFeed::refreshIfDue() {
    if (baseURL_.empty() || publicKey_.empty()) co_return;
    const std::optional<Cache> copy = state_.withLock([this](State& state) -> std::optional<Cache> {
        if (state.checking || !isDue(state.cache)) return std::nullopt;
        state.checking = true;
        return state.cache;
    });
    if (!copy) co_return;

    CheckResult result{*copy, nullptr};
    try {
        result = co_await check(*copy);
    } catch (const std::exception&) {
        result = CheckResult{*copy, nullptr};
    }
    state_.withLock([&result](State& state) {
        state.checking = false;
        state.cache = std::move(result.cache);
        if (result.book) state.book = std::move(result.book);
    });
}

QCoro::Task<RulesFeed::CheckResult> RulesFeed::check(Cache cache) {
    HttpRequest documentRequest;
    documentRequest.url = appendPathComponent(baseURL_, "rules.json");
    documentRequest.timeout = requestTimeout;
    if (cache.etag && isUsableTag(*cache.etag)) documentRequest.headers.emplace_back("If-None-Match", *cache.etag);

    const HttpResult documentResult = co_await fetch_.send(std::move(documentRequest));
    const auto* document = std::get_if<HttpResponse>(&documentResult);
    if (!document || document->status == 0) co_return CheckResult{std::move(cache), nullptr};

    cache.lastCheck = now_();
    if (document->status != 200) {
        save(cache);
        co_return CheckResult{std::move(cache), nullptr};
    }

    HttpRequest signatureRequest;
    signatureRequest.url = appendPathComponent(baseURL_, "rules.json.sig");
    signatureRequest.timeout = requestTimeout;
    const HttpResult signatureResult = co_await fetch_.send(std::move(signatureRequest));
    const auto* signatureReply = std::get_if<HttpResponse>(&signatureResult);
    std::optional<std::string> signature;
    if (signatureReply && signatureReply->status == 200) signature = base64Decode(trimmed(signatureReply->body));
    if (!signature) {
        save(cache);
        co_return CheckResult{std::move(cache), nullptr};
    }

    std::optional<RuleBook> book;
    try {
        book = verify(document->body, *signature, publicKey_);
    } catch (const std::exception&) {
    }
    if (!book) {
        save(cache);
        co_return CheckResult{std::move(cache), nullptr};
    }

    const std::optional<std::string> tag = document->header("ETag");
    cache.etag = tag && isUsableTag(*tag) ? tag : std::nullopt;

    const std::int64_t inForce = state_.withLock([](const State& state) { return state.book->version; });
    std::shared_ptr<const RuleBook> adopted;
    if (book->version > inForce) {
        cache.file = document->body;
        cache.sig = std::move(*signature);
        adopted = std::make_shared<const RuleBook>(std::move(*book));
    }
    save(cache);
    co_return CheckResult{std::move(cache), std::move(adopted)};
}

void RulesFeed::save(const Cache& cache) const {
    std::string text;
    try {
        text = json::dump(cache.toJson());
    } catch (const std::exception&) {
        return;
    }
    if (!ensureFolder(dir_)) return;
    writeFileAtomically(file_, text);
}

}  // namespace quillmoor
