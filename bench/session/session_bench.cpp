// SPDX-License-Identifier: GPL-3.0-or-later
// The session's GUI-thread costs: start-up from a cache of 50,000 items in 40 findings, a scan of
// 100,000 hits streamed in batches, and the cache hand-off at the end of a scan. Every event the
// GUI thread handles is timed; the figures are the worst event and the events that published
// findings. Peers in the same run: loading the cache file alone, and folding the same hits with a
// bare FindingsBuilder.

#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "core/findings/findings_builder.h"
#include "core/session/quillmoor_session.h"
#include "support/async_stream.h"

using namespace quillmoor;
using Clock = std::chrono::steady_clock;

namespace {

// A floating-point count keeps the fraction of a millisecond, so short events still add to the
// totals instead of rounding to 0.
double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Times every event the GUI thread handles.
class TimedApp : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;
    // Qt hands events to their receivers through this virtual, so wrapping the base call times the
    // whole handler. An event sent from inside another handler passes through here as well: its
    // time is counted for itself and again in the outer event, so total can exceed the real time
    // spent.
    bool notify(QObject* receiver, QEvent* event) override {
        const auto start = Clock::now();
        const bool handled = QCoreApplication::notify(receiver, event);
        const double took = ms(Clock::now() - start);
        worst = std::max(worst, took);
        total += took;
        // The signal handlers in main set the flag while the base call above runs, so it can be
        // read only after that call. Several publications inside one event count as one publish.
        // The flag is cleared here so that the next event is not charged for this one.
        if (published) {
            publishWorst = std::max(publishWorst, took);
            ++publishes;
            published = false;
        }
        return handled;
    }
    // Called just before each timed step, so the figures leave out what making or starting the
    // session cost earlier.
    void reset() {
        worst = total = publishWorst = 0;
        publishes = 0;
        published = false;
    }
    double worst = 0;
    double total = 0;
    double publishWorst = 0;
    int publishes = 0;
    bool published = false;
};

RuleBook bookOf40() {
    RuleBook book;
    book.version = 1;
    for (int r = 0; r < 40; ++r) {
        Rule rule;
        rule.id = "rule" + std::to_string(r);
        rule.name = rule.id;
        rule.patterns = {"r" + std::to_string(r) + "/*"};
        rule.action = CleanAction::deleteRegenerable;
        rule.safety = r % 2 ? Safety::safe : Safety::review;
        book.rules.push_back(rule);
    }
    return book;
}

// The hits go round the 40 rules in turn: hit 83 belongs to rule3, has the path home/r3/item83 and
// a size of 4179. Any 500 neighbours therefore touch all 40 rules, 12 or 13 hits each, so a batch
// spreads over the findings rather than growing one.
std::vector<Hit> hits(const std::string& home, int count) {
    std::vector<Hit> out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int r = i % 40;
        out.push_back(Hit{"rule" + std::to_string(r), home + "/r" + std::to_string(r) + "/item" + std::to_string(i),
                          4096 + i, static_cast<std::uint64_t>(i), Date::fromReference(700'000'000), false});
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    TimedApp app(argc, argv);
    const std::string root =
        std::filesystem::temp_directory_path() / ("quillmoor-session-bench-" + std::to_string(::getpid()));
    const std::string home = root + "/home";
    std::filesystem::create_directories(home);
    // The builders and the session's rules share this one book, so the rule ids in the cached
    // findings are ones the session knows.
    const auto book = std::make_shared<const RuleBook>(bookOf40());
    const auto cache = std::make_shared<const ScanCache>(root + "/scan-cache.json");

    // The cache: 50,000 items in 40 findings.
    {
        // 50,000 hits over 40 rules make 1,250 items for each. The block frees the builder and its
        // contents before the first timing.
        FindingsBuilder builder(*book, home, TagContext{Date::now(), 60, 90, {}, {}, {}, {}});
        builder.add(hits(home, 50'000));
        ScanCacheContents contents;
        contents.findings = builder.findings();
        contents.summary = ScanSummary{50'000, 1'000'000'000, 0, 2};
        contents.disk = DiskInfo{1'000'000'000, 500'000'000};
        cache->save(contents);
    }

    // Empty until the session calls deps.scan, which stores the stream's writing end here. The
    // lambda holds both variables by reference, so they must outlive the sessions made from deps.
    AsyncStream<ScanEvent>::Continuation feed;
    bool scanStarted = false;
    QuillmoorSession::Deps deps;
    deps.scan = [&feed, &scanStarted](QualityOfService, const RuleBook&) {
        auto [stream, continuation] = AsyncStream<ScanEvent>::make();
        feed = continuation;
        scanStarted = true;
        // The explicit move is needed: a structured binding is not moved implicitly by a return.
        return std::move(stream);
    };
    deps.rules = [book] { return book; };
    deps.home = home;
    deps.tagContext = TagContext{Date::now(), 60, 90, {}, {}, {}, {}};
    deps.ledger = std::make_shared<UndoLedger>(root + "/ledger.json");
    deps.cache = cache;
    deps.disk = [] { return DiskInfo{1'000'000'000, 500'000'000}; };
    deps.now = &Date::now;
    deps.defaults = platform::UserDefaults::inMemory();

    // Peer: the cache file read and decoded alone.
    const auto loadStart = Clock::now();
    // The result stays alive until main returns, so freeing 50,000 items falls into none of the
    // timed parts.
    const auto loaded = cache->load();
    const double loadAlone = ms(Clock::now() - loadStart);

    // Start-up from the cache.
    {
        QuillmoorSession session(deps);
        auto shown = Clock::now();
        // Connected before start(), so a publication during start-up is not missed. Each one
        // overwrites the time, so the last one gives the printed figure.
        QObject::connect(&session, &QuillmoorSession::findingsChanged, [&] {
            app.published = true;
            shown = Clock::now();
        });
        app.reset();
        const auto start = Clock::now();
        QCoro::waitFor(session.start(false));
        const double startMs = ms(shown - start);
        std::printf(
            "start-up from cache (%zu findings): %.1f ms to findings shown; cache load alone %.1f ms; "
            "worst GUI event %.2f ms\n",
            session.findings().size(), startMs, loadAlone, app.worst);
    }

    // A scan of 100,000 hits, in batches of 500 fed as fast as the session takes them.
    {
        // Without the file the session starts with no cached findings, and the publishes counted
        // below come from the scan.
        std::filesystem::remove(root + "/scan-cache.json");
        QuillmoorSession session(deps);
        QCoro::waitFor(session.start(false));
        QObject::connect(&session, &QuillmoorSession::findingsChanged, [&] { app.published = true; });
        const auto all = hits(home, 100'000);
        std::vector<double> gaps;
        auto last = Clock::now();
        // Collects the time between progress signals, the first one measured from just before the
        // scan. It is printed when GAPS is set in the environment.
        QObject::connect(&session, &QuillmoorSession::progressChanged, [&] {
            const auto now = Clock::now();
            gaps.push_back(ms(now - last));
            last = now;
        });
        auto folded = Clock::now();
        QObject::connect(&session, &QuillmoorSession::summaryChanged, [&] { folded = Clock::now(); });
        app.reset();
        const auto start = Clock::now();
        // Not waited for yet: the stream has no producer at this point. The loop below handles
        // events until deps.scan has filled feed, which the producer thread needs from its first
        // yield.
        auto scanning = session.rescan(QualityOfService::userInitiated);
        while (!scanStarted) app.processEvents();
        // Feeding from a second thread leaves the GUI thread free to handle the batches as they
        // come. The 200 pauses of 2 ms set a floor of about 400 ms for the whole run. The slices
        // need a hit count divisible by 500: the last one runs from 99,500 to 100,000, exactly the
        // end.
        std::thread producer([&] {
            for (std::size_t i = 0; i < all.size(); i += 500) {
                std::vector<Hit> batch(all.begin() + static_cast<long>(i), all.begin() + static_cast<long>(i + 500));
                feed.yield(ScanBatch{std::move(batch), ScanProgress{static_cast<std::int64_t>(i + 500), 0, 0}});
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            feed.yield(ScanFinished{ScanSummary{100'000, 0, 0, 1}, ScanExtras{}});
            feed.finish();
        });
        QCoro::waitFor(std::move(scanning));
        // The thread reads all and feed by reference, so it has to end before this block does.
        producer.join();
        // This figure stops at the last summaryChanged, the next one when the rescan task has
        // completed; the difference is what the session still did after showing its summary.
        const double whole = ms(folded - start);
        const double withSave = ms(Clock::now() - start);
        if (std::getenv("GAPS")) {
            std::sort(gaps.begin(), gaps.end());
            std::printf("gaps: n=%zu median %.2f p90 %.2f max %.2f\n", gaps.size(), gaps[gaps.size() / 2],
                        gaps[gaps.size() * 9 / 10], gaps.back());
        }
        std::printf(
            "streamed scan of %zu items: %.0f ms to the final findings (batches fed over ~400 ms), %.0f ms "
            "with the cache save; %d publishes, worst publishing event %.2f ms, worst GUI event %.2f ms, "
            "GUI busy %.0f ms in all\n",
            session.findings().empty() ? 0 : all.size(), whole, withSave, app.publishes, app.publishWorst, app.worst,
            app.total);
    }

    // Peer: the same hits folded by a bare builder in one go.
    {
        FindingsBuilder builder(*book, home, TagContext{Date::now(), 60, 90, {}, {}, {}, {}});
        const auto all = hits(home, 100'000);
        const auto start = Clock::now();
        // The same slices of 500 as in the streamed run, but copied inside the timed part, where
        // the producer thread did that work before.
        for (std::size_t i = 0; i < all.size(); i += 500)
            builder.add(std::vector<Hit>(all.begin() + static_cast<long>(i), all.begin() + static_cast<long>(i + 500)));
        std::printf("bare FindingsBuilder fold of the same hits: %.0f ms\n", ms(Clock::now() - start));
    }
    (void)loaded;
    std::filesystem::remove_all(root);
    return 0;
}
