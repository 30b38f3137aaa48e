// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rules/rules_feed.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <filesystem>
#include <thread>

#include "support/atomic_file.h"
#include "test_keys.h"
#include "test_support/fake_transport.h"
#include "test_support/log_capture.h"
#include "test_support/temp_dir.h"

namespace quillmoor {
namespace {

using test::bookDocument;
using test::FakeTransport;

// Checks how a rules feed chooses, fetches, verifies and caches a signed rule book. The fixture
// gives a test a temporary folder, a fresh key, a scripted transport and a clock that moves only
// when the test assigns it. A typical test writes feed.json, builds a feed, registers replies,
// runs a refresh, then compares the requests made, the book in force and the saved cache. The
// cache goes to disk before the feed is built, because the start-up book is chosen from it.
// Several tests share one fixture across a table of cases, so they reset files, requests or the
// clock between cases.
constexpr double week = RulesConfig::checkInterval;

class RulesFeedTest : public ::testing::Test {
protected:
    const std::string base = "https://feed.test/rules/v1/";
    const std::string documentUrl = base + "rules.json";
    const std::string signatureUrl = base + "rules.json.sig";

    test::TempDir dir;
    test::TestKey key;
    // Shared with the transports built from it, so a test can change replies or read the recorded
    // requests after the feed exists.
    std::shared_ptr<FakeTransport> fake = std::make_shared<FakeTransport>();
    // Feeds read this through a lambda that captures the fixture, so assigning it moves time for
    // feeds already built as well.
    Date clock = Date::fromReference(700'000'000);

    // The bundled book carries no marker rule, which lets inForce tell it from a cached or served
    // book of the same version.
    std::unique_ptr<RulesFeed> makeFeed(long bundledVersion = 12, std::string folder = {}) {
        return std::make_unique<RulesFeed>(
            folder.empty() ? dir.path() : folder, RuleBook::fromData(bookDocument(bundledVersion)), key.publicKey(),
            base, [this] { return clock; }, FakeTransport::transport(fake));
    }
    void writeCache(const RulesFeed::Cache& cache) { dir.write("feed.json", json::dump(cache.toJson())); }
    // Reads the disk rather than the feed's memory, so a test can tell a stored answer from one
    // merely held. A file that cannot be read gives an empty optional.
    std::optional<RulesFeed::Cache> savedCache() const {
        const auto bytes = readSmallFile(dir / "feed.json");
        if (!bytes) return std::nullopt;
        return RulesFeed::Cache::fromJson(json::parse(*bytes));
    }
    // A cache holding a signed document of `version` (tagged "marker<version>") checked at `lastCheck`.
    RulesFeed::Cache cachedBook(long version, Date lastCheck) const {
        const std::string document = bookDocument(version, "marker" + std::to_string(version));
        // The signature is kept as raw bytes here, while serveBook sends it as Base64 text.
        return RulesFeed::Cache{lastCheck, "\"cached\"", document, key.signFeed(document)};
    }
    void serve(const std::string& document, const std::string& signature, const std::string& etag = "\"served\"") {
        fake->replies[documentUrl] = FakeTransport::reply(200, document, {{"ETag", etag}});
        fake->replies[signatureUrl] = FakeTransport::reply(200, signature);
    }
    // Builds the same document text as cachedBook for a given version. The line break after the
    // Base64 text makes ordinary refreshes cover trimming as well.
    void serveBook(long version, const std::string& etag = "\"served\"") {
        const std::string document = bookDocument(version, "marker" + std::to_string(version));
        serve(document, base64Encode(key.signFeed(document)) + "\n", etag);
    }
    // Runs the Qt event loop until the task is done, so the assertions after it see the finished
    // check.
    static void refresh(RulesFeed& feed) { QCoro::waitFor(feed.refreshIfDue()); }
    // The version alone could not separate the built-in book from a cached one with the same
    // number. For version 13 the book must also hold a rule called marker13.
    static bool inForce(const RulesFeed& feed, long version) {
        const auto book = feed.current();
        return book->version == version && book->rule("marker" + std::to_string(version)) != nullptr;
    }
};

TEST_F(RulesFeedTest, WithoutACacheTheBuiltInBookIsInForceAndTheFirstRefreshChecks) {
    auto feed = makeFeed(12);
    EXPECT_EQ(feed->current()->version, 12);
    EXPECT_EQ(feed->cache(), RulesFeed::Cache{});
    fake->replies[documentUrl] = FakeTransport::reply(304, "");
    refresh(*feed);
    ASSERT_EQ(fake->requests.size(), 1u);
    EXPECT_EQ(fake->requests[0].url, documentUrl);
    EXPECT_EQ(fake->requests[0].method, "GET");
    EXPECT_EQ(fake->requests[0].timeout, std::chrono::seconds(60));
    EXPECT_FALSE(fake->requests[0].header("If-None-Match"));
}

// Every cache here that decodes was checked recently, so a refresh that still sends a request
// shows that the whole cache was dropped, check time included. That happens for a document with a
// bad or absent signature and for undecodable text. A verified book that is merely not newer loses
// to the built-in one, but its check time still counts and no request follows.
TEST_F(RulesFeedTest, StartUpPrefersOnlyANewerVerifiedCachedBook) {
    const Date recent = clock.adding(-60);
    test::TestKey otherKey;
    struct Case {
        std::string name;
        std::function<void()> prepare;
        long expectedVersion;
        bool cachedInForce;
        bool dueAtOnce;
    };
    const std::vector<Case> cases = {
        {"tag but no document",
         [&] {
             // Without a document there is no signature to check, so the tag and the check time
             // stand by themselves.
             writeCache({recent, "\"t\"", std::nullopt, std::nullopt});
         },
         12, false, false},
        {"same version as built in", [&] { writeCache(cachedBook(12, recent)); }, 12, false, false},
        {"newer than built in", [&] { writeCache(cachedBook(13, recent)); }, 13, true, false},
        {"older than built in", [&] { writeCache(cachedBook(11, recent)); }, 12, false, false},
        {"signed by another key",
         [&] {
             auto cache = cachedBook(13, recent);
             cache.sig = otherKey.signFeed(*cache.file);
             writeCache(cache);
         },
         12, false, true},
        {"no signature",
         [&] {
             auto cache = cachedBook(13, recent);
             cache.sig.reset();
             writeCache(cache);
         },
         12, false, true},
        {"not JSON", [&] { dir.write("feed.json", "{\"lastCheck\": 7"); }, 12, false, true},
        {"wrong type", [&] { dir.write("feed.json", R"({"lastCheck": "yesterday"})"); }, 12, false, true},
        {"document not Base64", [&] { dir.write("feed.json", R"({"lastCheck": 699999000, "file": "%%%"})"); }, 12,
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir / "feed.json");
        fake->requests.clear();
        c.prepare();
        const auto before = readSmallFile(dir / "feed.json");
        auto feed = makeFeed(12);
        EXPECT_EQ(feed->current()->version, c.expectedVersion);
        if (c.cachedInForce) {
            EXPECT_TRUE(inForce(*feed, c.expectedVersion));
        }
        refresh(*feed);
        // No reply is registered in this test, so a due check stops at the document request and
        // the count is one rather than two.
        EXPECT_EQ(fake->requests.size(), c.dueAtOnce ? 1u : 0u);
        if (!c.dueAtOnce) {
            EXPECT_EQ(readSmallFile(dir / "feed.json"), before) << "start-up never rewrites the cache";
        }
    }
}

TEST_F(RulesFeedTest, UndecodableCacheIsMovedAside) {
    // Garbage, and a value nested far deeper than the parser's stack allows, before good members.
    const std::string deep =
        R"({"k": {"array": )" + std::string(100'000, '[') + std::string(100'000, ']') + R"(}, "lastCheck": 699999000})";
    for (const std::string& text : {std::string("garbage"), deep}) {
        // Clears what the last pass moved aside, which would otherwise satisfy the search below.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove(entry);
        dir.write("feed.json", text);
        auto feed = makeFeed();
        EXPECT_EQ(feed->current()->version, 12);
        EXPECT_FALSE(std::filesystem::exists(dir / "feed.json"));
        bool movedAside = false;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            movedAside = movedAside || entry.path().filename().string().starts_with("feed.json.corrupt-");
        }
        EXPECT_TRUE(movedAside);
    }
}

// A check is due from exactly one week after the last one, but a clock that was set back must be
// more than a week behind it. So week - 1 and -week stay quiet, while week and -week - 1 send a
// request.
TEST_F(RulesFeedTest, ChecksOnceSevenDaysHavePassedSinceTheLastAnswer) {
    const Date lastCheck = clock;
    writeCache({lastCheck, std::nullopt, std::nullopt, std::nullopt});
    auto feed = makeFeed();
    fake->replies[documentUrl] = FakeTransport::reply(304, "");

    struct Step {
        double offset;
        bool checks;
    };
    // A last check far in the future (a clock that was wrong) does not stop the checks for good.
    for (const Step step : {Step{0, false}, Step{week - 1, false}, Step{-week, false}, Step{-week - 1, true}}) {
        SCOPED_TRACE(step.offset);
        fake->requests.clear();
        clock = lastCheck.adding(step.offset);
        auto fresh = makeFeed();
        refresh(*fresh);
        EXPECT_EQ(fake->requests.size(), step.checks ? 1u : 0u);
        // The step that checks records a new time on disk, so the starting cache is put back.
        writeCache({lastCheck, std::nullopt, std::nullopt, std::nullopt});
    }
    fake->requests.clear();
    clock = lastCheck.adding(week);
    // This feed was built before the loop and has not refreshed yet, which shows that an existing
    // feed looks at the clock when it refreshes.
    refresh(*feed);
    EXPECT_EQ(fake->requests.size(), 1u);
}

TEST_F(RulesFeedTest, NotModifiedOnlyRecordsTheCheck) {
    const RulesFeed::Cache cached = cachedBook(13, clock.adding(-week));
    writeCache(cached);
    auto feed = makeFeed(12);
    fake->replies[documentUrl] = FakeTransport::reply(304, "");
    refresh(*feed);

    ASSERT_EQ(fake->requests.size(), 1u) << "no signature request after a 304";
    EXPECT_EQ(fake->requests[0].header("If-None-Match"), "\"cached\"");
    // Starting from the cached value proves that tag, document and signature survive a 304 and
    // that the time alone moves.
    RulesFeed::Cache expected = cached;
    expected.lastCheck = clock;
    EXPECT_EQ(savedCache(), expected);
    EXPECT_EQ(feed->cache(), expected);
    EXPECT_TRUE(inForce(*feed, 13));
}

TEST_F(RulesFeedTest, AdoptsANewerSignedBookAndStoresEverything) {
    auto feed = makeFeed(12);
    serveBook(13, "W/\"v13\"");
    refresh(*feed);

    ASSERT_EQ(fake->requests.size(), 2u);
    EXPECT_EQ(fake->requests[1].url, signatureUrl);
    EXPECT_FALSE(fake->requests[1].header("If-None-Match"));
    EXPECT_TRUE(inForce(*feed, 13));
    const std::string document = bookDocument(13, "marker13");
    // Ed25519 signing is deterministic, so signing the document again gives the same bytes as the
    // served signature. The comparison also shows that the signature is stored decoded and the
    // weak tag unchanged.
    EXPECT_EQ(savedCache(), (RulesFeed::Cache{clock, "W/\"v13\"", document, key.signFeed(document)}));

    // The adopted book is the one a new feed starts with.
    clock = clock.adding(60);
    EXPECT_TRUE(inForce(*makeFeed(12), 13));
}

TEST_F(RulesFeedTest, ABookThatIsNotNewerIsNotAdoptedButItsTagIsStored) {
    const RulesFeed::Cache cached = cachedBook(13, clock.adding(-week));
    writeCache(cached);
    auto feed = makeFeed(12);
    const std::string sameVersion = bookDocument(13, "another");
    serve(sameVersion, base64Encode(key.signFeed(sameVersion)), "\"same\"");
    refresh(*feed);

    EXPECT_TRUE(inForce(*feed, 13));
    EXPECT_EQ(feed->current()->rule("another"), nullptr);
    // The new tag is stored next to the old document and signature, so the tag no longer belongs
    // to the text beside it.
    RulesFeed::Cache expected = cached;
    expected.lastCheck = clock;
    expected.etag = "\"same\"";
    EXPECT_EQ(savedCache(), expected);
}

TEST_F(RulesFeedTest, SignatureTextMayBeSurroundedByWhiteSpace) {
    for (const std::string padding : {"", "\n", "  ", "\r\n\t "}) {
        clock = clock.adding(week);
        // A saved version 13 would be in force from the start and hide a rejected signature.
        std::filesystem::remove(dir / "feed.json");
        auto feed = makeFeed(12);
        const std::string document = bookDocument(13, "marker13");
        serve(document, padding + base64Encode(key.signFeed(document)) + padding);
        refresh(*feed);
        EXPECT_TRUE(inForce(*feed, 13)) << "padding " << json::dump(padding);
    }
}

// Three versions keep the outcomes apart: 11 is built in, 12 is cached and 13 or 14 is served.
// Finding 12 in force therefore rules out both adoption and a fall back to the built-in book.
TEST_F(RulesFeedTest, FailuresAfterTheDocumentKeepTheBookAndWaitAWeek) {
    test::TestKey otherKey;
    const std::string document = bookDocument(13, "marker13");
    const std::string goodSignature = base64Encode(key.signFeed(document));
    const std::string invalidBook = R"({"version": 14, "rules": [{"id": "x"}]})";
    struct Case {
        std::string name;
        std::function<void()> prepare;
    };
    const std::vector<Case> cases = {
        {"signature request fails", [&] { fake->replies[documentUrl] = FakeTransport::reply(200, document); }},
        {"signature not found",
         [&] {
             serve(document, goodSignature);
             fake->replies[signatureUrl] = FakeTransport::reply(404, goodSignature);
         }},
        {"signature not Base64", [&] { serve(document, "not base64"); }},
        {"signed by another key", [&] { serve(document, base64Encode(otherKey.signFeed(document))); }},
        {"document tampered", [&] { serve(bookDocument(13, "marker13x"), goodSignature); }},
        {"book invalid", [&] { serve(invalidBook, base64Encode(key.signFeed(invalidBook))); }},
        {"signature is not HTTP",
         [&] {
             serve(document, goodSignature);
             fake->replies[signatureUrl] = FakeTransport::reply(0, goodSignature);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With the replies cleared, the first case has none for the signature address, which makes
        // that request fail.
        fake->replies.clear();
        fake->requests.clear();
        clock = clock.adding(2 * week);
        const RulesFeed::Cache cached = cachedBook(12, clock.adding(-week));
        writeCache(cached);
        auto feed = makeFeed(11);
        c.prepare();
        refresh(*feed);

        EXPECT_EQ(fake->requests.size(), 2u);
        EXPECT_TRUE(inForce(*feed, 12));
        // The tag stays the cached one even where the server sent another. Storing the tag of a
        // refused document could make later checks end in a 304 and keep that document from being
        // fetched again.
        RulesFeed::Cache expected = cached;
        expected.lastCheck = clock;
        EXPECT_EQ(savedCache(), expected);

        clock = clock.adding(week - 1);
        refresh(*feed);
        EXPECT_EQ(fake->requests.size(), 2u) << "the next check waits a week";
    }
}

TEST_F(RulesFeedTest, ADocumentRequestThatFailsWritesNothingAndIsRetried) {
    auto feed = makeFeed(12);
    fake->replies[documentUrl] = HttpFailure{HttpFailure::Kind::network, "offline"};
    refresh(*feed);
    EXPECT_FALSE(std::filesystem::exists(dir / "feed.json"));
    EXPECT_EQ(feed->cache(), RulesFeed::Cache{});
    fake->replies[documentUrl] = FakeTransport::reply(0, "");  // an answer that is not HTTP
    // The clock has not moved, so a second request proves that the first failure left no check
    // time behind.
    refresh(*feed);
    EXPECT_FALSE(std::filesystem::exists(dir / "feed.json"));
    EXPECT_EQ(fake->requests.size(), 2u);
}

TEST_F(RulesFeedTest, ErrorStatusOfTheDocumentIsAnAnswer) {
    auto feed = makeFeed(12);
    fake->replies[documentUrl] = FakeTransport::reply(500, "oops");
    refresh(*feed);
    EXPECT_EQ(fake->requests.size(), 1u);
    // The check time is stored although no document came, so an error status also starts the
    // week's wait.
    EXPECT_EQ(savedCache(), (RulesFeed::Cache{clock, std::nullopt, std::nullopt, std::nullopt}));
}

TEST_F(RulesFeedTest, OnlyOneCheckRunsAtATime) {
    auto feed = makeFeed(12);
    serveBook(13);
    test::Gate gate;
    fake->gate = &gate;
    // QCoro tasks start at the call, so the check is already held at the gate when the second
    // refresh begins.
    auto first = feed->refreshIfDue();
    EXPECT_FALSE(first.isReady());
    auto second = feed->refreshIfDue();
    EXPECT_TRUE(second.isReady()) << "a second refresh returns at once while a check runs";
    EXPECT_EQ(fake->requests.size(), 1u);
    EXPECT_EQ(feed->current()->version, 12) << "the book in force stays available during the check";
    gate.release();
    QCoro::waitFor(first);
    EXPECT_EQ(fake->requests.size(), 2u);
    EXPECT_TRUE(inForce(*feed, 13));
}

TEST_F(RulesFeedTest, AnEntityTagWithControlCharactersIsNeitherStoredNorSent) {
    auto feed = makeFeed(12);
    serveBook(13, "\"a\"\r\nX-Injected: 1");
    refresh(*feed);
    EXPECT_TRUE(inForce(*feed, 13));
    // The unusable tag is dropped by itself, and the signed book it came with is still adopted.
    EXPECT_EQ(feed->cache().etag, std::nullopt);

    RulesFeed::Cache tampered = cachedBook(13, clock.adding(-2 * week));
    // Covers a tag that comes in by way of the file. A line break in it would start another header
    // line if it were sent.
    tampered.etag = "\"a\"\nX-Injected: 1";
    writeCache(tampered);
    fake->requests.clear();
    auto reloaded = makeFeed(12);
    refresh(*reloaded);
    ASSERT_EQ(fake->requests.size(), 2u);
    EXPECT_FALSE(fake->requests[0].header("If-None-Match"));
}

// The verification and the cache write run on the feed's queue, and a failed write is logged there.
TEST_F(RulesFeedTest, AFeedThatCannotSaveStillAdoptsTheBookAndLogsItOffTheCallingThread) {
    const test::LogCapture log("quillmoor.rules");
    // A path below a regular file cannot be created, so saving fails whatever the user's
    // permissions are.
    const std::string blocker = dir.write("blocker", "a file where the folder should be");
    auto feed = makeFeed(12, blocker + "/rules");
    serveBook(13);
    refresh(*feed);
    EXPECT_TRUE(inForce(*feed, 13));
    EXPECT_EQ(feed->cache().lastCheck, clock);
    ASSERT_EQ(log.count("Rules feed cache not saved"), 1u);
    for (const auto thread : log.threads()) EXPECT_NE(thread, std::this_thread::get_id());
}

// A check in flight keeps what it needs: dropping the feed (or the task) while it waits for the
// server neither crashes nor loses the answer's cache.
TEST_F(RulesFeedTest, TheFeedMayGoWhileACheckWaitsForTheServer) {
    auto feed = makeFeed(12);
    serveBook(13);
    test::Gate gate;
    fake->gate = &gate;
    auto task = feed->refreshIfDue();
    // Resetting before the gate opens makes sure the check outlives its feed. The clock lambda
    // stays valid, since it refers to the fixture and not to the feed.
    feed.reset();
    gate.release();
    QCoro::waitFor(task);
    ASSERT_TRUE(savedCache());
    EXPECT_EQ(savedCache()->lastCheck, clock);
    EXPECT_TRUE(savedCache()->file);
}

TEST_F(RulesFeedTest, APlainHttpAddressTurnsTheFeedOff) {
    const test::LogCapture log("quillmoor.rules");
    serveBook(13);
    for (const std::string address : {"http://feed.test/rules/v1/", "ftp://feed.test/rules/v1/"}) {
        // Built by hand because makeFeed passes base. The folder has no cache, so a check would be
        // due and the absence of requests comes from the address.
        RulesFeed feed(
            dir.path(), RuleBook::fromData(bookDocument(12)), key.publicKey(), address, [this] { return clock; },
            FakeTransport::transport(fake));
        refresh(feed);
    }
    EXPECT_TRUE(fake->requests.empty());
    EXPECT_EQ(log.count("not HTTPS"), 2u);
}

TEST(SecureAddress, OnlyHttpsOrPlainHttpToThisComputer) {
    const std::pair<const char*, bool> cases[] = {
        {"https://feed.test/rules/v1/", true},
        {"HTTPS://feed.test/", true},
        {"http://127.0.0.1:8080/x", true},
        {"http://127.1.2.3/", true},
        {"http://localhost:9/", true},
        {"http://[::1]:80/", true},
        {"http://feed.test/rules/v1/", false},
        {"http://10.0.0.1/", false},
        {"http://localhost.feed.test/", false},
        {"http://127.0.0.1.feed.test/", false},
        {"ftp://127.0.0.1/", false},
        {"file:///etc/passwd", false},
        {"https:///nohost", false},
        {"", false},
    };
    for (const auto& [url, secure] : cases) EXPECT_EQ(isSecureAddress(url), secure) << url;
}

TEST_F(RulesFeedTest, WithoutAnAddressOrKeyTheFeedIsOff) {
    serveBook(13);
    RulesFeed noAddress(
        dir.path(), RuleBook::fromData(bookDocument(12)), key.publicKey(), "", [this] { return clock; },
        FakeTransport::transport(fake));
    RulesFeed noKey(
        dir.path(), RuleBook::fromData(bookDocument(12)), "", base, [this] { return clock; },
        FakeTransport::transport(fake));
    refresh(noAddress);
    refresh(noKey);
    EXPECT_TRUE(fake->requests.empty());
    EXPECT_EQ(noAddress.current()->version, 12);
}

TEST_F(RulesFeedTest, VerifyReportsTheSignatureOrTheBookError) {
    const std::string invalid =
        R"({"version": 3, "rules": [)" + std::string(R"({"id": "a", "group": "everyone", "name": "n",)") +
        R"( "explanation": "e", "symbol": "s", "safety": "keep", "action": "trash", "patterns": ["x"]}]})";
    // The same invalid book gives two different errors. A spoiled signature is reported first, so
    // the content is judged after the signature has passed.
    EXPECT_THROW(RulesFeed::verify(invalid, key.signFeed(invalid) + "x", key.publicKey()), RulesFeedError);
    EXPECT_THROW(RulesFeed::verify(invalid, key.signFeed(invalid), key.publicKey()), RuleBookError);
    // Correctly signed JSON, but an array where a book needs an object.
    EXPECT_THROW(RulesFeed::verify("[]", key.signFeed("[]"), key.publicKey()), DecodingError);
    EXPECT_EQ(RulesFeed::verify(bookDocument(4), key.signFeed(bookDocument(4)), key.publicKey()).version, 4);
    EXPECT_EQ(RulesFeed::domain.size(), 19u);
}

}  // namespace
}  // namespace quillmoor
