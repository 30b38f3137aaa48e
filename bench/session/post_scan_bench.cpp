// SPDX-License-Identifier: GPL-3.0-or-later
// From a scan's finished event to the storage snapshot published, through a real session on the
// production dependencies (Deps::live) over a home folder given on the command line.
//
//     quillmoor-post-scan-bench HOME [ROUNDS]
//
// HOME becomes the process's home folder; the support and settings folders go to a temporary
// folder, so nothing is written into HOME and each run starts without a history. The first round
// also walks the system folders once (stored per boot): it is printed but left out of the median.
// The scan time of each round is printed beside it as the same run's reference for machine load.

#include <qcoro/qcorotask.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "core/rules/rules_feed.h"
#include "core/session/quillmoor_session.h"
#include "platform/user_defaults.h"
#include "support/async_stream.h"

using namespace quillmoor;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The moments one round passes, written by the relay thread and the GUI thread.
struct Marks {
    std::atomic<Clock::rep> scanStarted{0};
    std::atomic<Clock::rep> finished{0};  // the finished event handed to the session
    Clock::time_point shown;              // the scan's summary published
    Clock::time_point published;          // the storage snapshot published
};

Clock::time_point at(const std::atomic<Clock::rep>& mark) {
    return Clock::time_point(Clock::duration(mark.load()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s HOME [ROUNDS]\n", argv[0]);
        return 2;
    }
    const std::string home = std::filesystem::absolute(argv[1]).lexically_normal().string();
    const int rounds = argc > 2 ? std::max(2, std::atoi(argv[2])) : 5;
    const std::string scratch =
        std::filesystem::temp_directory_path() / ("quillmoor-post-scan-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (scratch + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (scratch + "/config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (scratch + "/cache").c_str(), 1);

    QCoreApplication app(argc, argv);
    Marks marks;
    QuillmoorSession::Deps deps = QuillmoorSession::Deps::live(
        platform::UserDefaults::inMemory(), [](const std::string& folder, const RuleBook& bundled) {
            // No address: the feed stays off, the bench never reaches the network.
            return std::make_shared<RulesFeed>(folder, bundled, std::string(), std::string());
        });
    // The scan's events pass through a relay that notes when the finished event is handed on.
    deps.scan = [scan = deps.scan, &marks](QualityOfService priority, const RuleBook& book) {
        marks.scanStarted = Clock::now().time_since_epoch().count();
        auto source = std::make_shared<AsyncStream<ScanEvent>>(scan(priority, book));
        auto [stream, continuation] = AsyncStream<ScanEvent>::make();
        std::thread([source, continuation, &marks] {
            while (auto event = source->nextBlocking()) {
                if (std::holds_alternative<ScanFinished>(*event))
                    marks.finished = Clock::now().time_since_epoch().count();
                continuation.yield(std::move(*event));
            }
            continuation.finish();
        }).detach();
        return std::move(stream);
    };

    QuillmoorSession session(deps);
    QObject::connect(&session, &QuillmoorSession::summaryChanged, [&] { marks.shown = Clock::now(); });
    QObject::connect(&session, &QuillmoorSession::storageChanged, [&] { marks.published = Clock::now(); });
    QCoro::waitFor(session.start(false));

    std::vector<double> totals;
    std::vector<double> scans;
    for (int round = 0; round < rounds; ++round) {
        marks.finished = 0;
        marks.published = {};
        QCoro::waitFor(session.rescan(QualityOfService::userInitiated));
        const auto finished = at(marks.finished);
        if (marks.finished.load() == 0 || marks.published < finished) {
            std::fprintf(stderr, "round %d: no storage published after the scan\n", round + 1);
            return 1;
        }
        const double scan = ms(finished - at(marks.scanStarted));
        const double total = ms(marks.published - finished);
        std::printf(
            "round %d%s: scan %.0f ms (%lld files); finished -> summary shown %.0f ms -> storage published "
            "%.0f ms; finished -> storage published %.0f ms\n",
            round + 1, round == 0 ? " (walks the system folders)" : "", scan,
            static_cast<long long>(session.summary() ? session.summary()->files : 0), ms(marks.shown - finished),
            ms(marks.published - marks.shown), total);
        if (round > 0) {
            totals.push_back(total);
            scans.push_back(scan);
        }
    }
    std::printf("median of %zu warm rounds: finished -> storage published %.0f ms (goal under 300 ms); scan %.0f ms\n",
                totals.size(), median(totals), median(scans));
    std::filesystem::remove_all(scratch);
    return 0;
}
