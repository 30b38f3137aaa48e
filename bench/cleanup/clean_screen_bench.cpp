// SPDX-License-Identifier: GPL-3.0-or-later
// Cleaning 20,000 small files (20 findings of 1,000, deleted outright) through the session, once
// with no screen and once with the cleanup screen showing the session in an offscreen window.
// For each run: the wall time from confirming the clean to its report, and the GUI thread's CPU
// time over the same span (the offscreen renderer draws on that thread, so drawing counts too).
// The runs alternate, three of each, every one over a freshly made tree. Run with
// QT_QPA_PLATFORM=offscreen.

#include <fcntl.h>
#include <qcoro/qcorotask.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "../common/gui_timing.h"
#include "app/app_context.h"
#include "app/shell/screen_stores.h"
#include "core/clean/safety_gate.h"
#include "core/session/quillmoor_session.h"
#include "support/async_stream.h"

using namespace quillmoor;
using namespace quillmoor::bench;

namespace {

constexpr int findingCount = 20;
constexpr int perFinding = 1'000;

// Rule r gets the id "rule" plus r, the same string makeTree puts in its hits, so the two must
// change together. deleteRegenerable is the action behind the outright deletion that is being
// timed; another action would measure a different path.
RuleBook book() {
    RuleBook out;
    out.version = 1;
    for (int r = 0; r < findingCount; ++r) {
        Rule rule;
        rule.id = "rule" + std::to_string(r);
        rule.name = "Rule " + std::to_string(r);
        rule.explanation = "Files that rebuild themselves";
        rule.patterns = {"r" + std::to_string(r) + "/*"};
        rule.action = CleanAction::deleteRegenerable;
        rule.safety = Safety::safe;
        rule.group = RuleGroup::everyone;
        out.rules.push_back(rule);
    }
    return out;
}

// Makes the files and returns them as the scan's hits, with their real inodes and times.
std::vector<Hit> makeTree(const std::string& home) {
    // Files are laid out one folder per rule: with r = 3 and i = 7 the file is
    // home/r3/item-7.cache and its hit names "rule3". The order is folder by folder, giving 20 ×
    // 1,000 = 20,000 hits.
    std::vector<Hit> out;
    out.reserve(findingCount * perFinding);
    for (int r = 0; r < findingCount; ++r) {
        const std::string folder = home + "/r" + std::to_string(r);
        std::filesystem::create_directories(folder);
        for (int i = 0; i < perFinding; ++i) {
            const std::string path = folder + "/item-" + std::to_string(i) + ".cache";
            // A failed open or short write aborts the whole benchmark, since a partial tree would
            // give timings for fewer files than the printed count.
            const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
            if (fd < 0 || ::write(fd, "0123456789", 10) != 10) std::abort();
            ::close(fd);
            // Read only after the write and close, so the modification time in the hit is the
            // file's final one.
            struct stat st {};
            ::lstat(path.c_str(), &st);
            // The size is given as 4096 although 10 bytes were written, so the hits add up to
            // 20,000 × 4096 = 81,920,000 bytes.
            out.push_back(
                Hit{"rule" + std::to_string(r), path, 4096, st.st_ino, Date::fromTimespec(st.st_mtim), false});
        }
    }
    return out;
}

// Both times are in milliseconds.
struct Run {
    double wall = 0;
    double cpu = 0;
    std::size_t left = 0;  // items still listed after the clean (0 when every file went)
};

// Clears the root, so that no file, ledger or scan cache of an earlier run carries over, then
// builds a session on canned scan results, ticks every item and times confirmClean alone. The
// context is shared between runs; the session and QML engine are new each time.
Run cleanOnce(const std::string& root, bool withScreen, AppContext& context) {
    const std::string home = root + "/home";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(home);
    const auto rules = std::make_shared<const RuleBook>(book());
    const auto found = makeTree(home);

    QuillmoorSession::Deps deps;
    // Holds `found` by reference, which works because `found` is declared before the session and
    // so outlives it. No disk is walked: all hits come in one batch, followed by the finish event.
    deps.scan = [&found](QualityOfService, const RuleBook&) {
        auto [stream, feed] = AsyncStream<ScanEvent>::make();
        feed.yield(ScanBatch{found, ScanProgress{std::int64_t(found.size()), 0, 0}});
        feed.yield(ScanFinished{ScanSummary{std::int64_t(found.size()), 0, 0, 1}, ScanExtras{}});
        feed.finish();
        return std::move(stream);
    };
    deps.rules = [rules] { return rules; };
    deps.home = home;
    deps.tagContext = TagContext{Date::now(), 60, 90, {}, {}, {}, {}};
    const auto ledger = std::make_shared<UndoLedger>(root + "/ledger.json");
    const platform::Trash trash(home + "/.local/share/Trash");
    GateEnvironment env;
    // Fixed answers keep the cost of real read-only and running-app checks out of the timed span.
    env.isReadOnly = [](const std::string&) { return false; };
    env.isAppRunning = [](const std::string&) { return false; };
    env.trash = trash;
    deps.cleaner = std::make_shared<const Cleaner>(
        SafetyGate(home, home, env), ledger, [] { return std::int64_t{200'000'000'000}; }, trash);
    deps.ledger = ledger;
    deps.cache = std::make_shared<const ScanCache>(root + "/scan-cache.json");
    deps.disk = [] { return DiskInfo{1'000'000'000'000, 200'000'000'000}; };
    deps.now = &Date::now;
    deps.defaults = platform::UserDefaults::inMemory();
    QuillmoorSession session(deps);
    QCoro::waitFor(session.start(false));
    QCoro::waitFor(session.rescan(QualityOfService::userInitiated));
    // Every path of every finding is ticked, so the clean covers the whole tree.
    Selection all;
    for (const auto& f : session.findings())
        for (const auto& item : f.items) all.selected.insert(item.path);
    session.setSelection(all);

    // Declared after the session, so the engine, and the view and component after it, are
    // destroyed while the session still exists.
    QQmlEngine engine;
    context.install(engine);
    std::unique_ptr<QQuickView> view;
    QQuickItem* screen = nullptr;
    QQmlComponent component(&engine);
    if (withScreen) {
        view = std::make_unique<QQuickView>(&engine, nullptr);
        view->resize(760, 720);
        view->show();
        component.setData("import Quillmoor\nCleanupScreen { width: 760; height: 720 }",
                          QUrl(QStringLiteral("qrc:/bench/Screen.qml")));
        screen = qobject_cast<QQuickItem*>(component.create());
        screen->setParentItem(view->contentItem());
        screen->setProperty("session", QVariant::fromValue<QObject*>(&session));
        // Let the screen draw its first frames before the clock starts.
        for (const auto until = Clock::now() + std::chrono::milliseconds(800); Clock::now() < until;)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    // Done before the clock starts, so only the confirmed clean is timed. If the session does not
    // reach the confirming phase, a message is printed and the run still continues.
    session.requestClean();
    if (!session.phase().is(QuillmoorSession::Phase::Kind::confirming))
        std::fprintf(stderr, "the clean did not start (headline %lld bytes, %zu ticked)\n",
                     (long long)session.headlineBytes(), session.selection().selected.size());
    const auto start = Clock::now();
    // Read on the GUI thread, the same one that waits in waitFor and draws the screen.
    const double cpuStart = threadCpuMs();
    QCoro::waitFor(session.confirmClean());
    // Braced initialisers are evaluated left to right, so the wall time is taken first.
    Run run{ms(Clock::now() - start), threadCpuMs() - cpuStart, 0};
    for (const auto& f : session.findings()) run.left += f.items.size();
    const auto& failures = session.phase().report.failures;
    if (!failures.empty())
        std::fprintf(stderr, "%zu items not cleaned, first: %s\n", failures.size(), failures.begin()->second.c_str());
    // setParentItem sets only the visual parent, so the item is deleted by hand, before its view
    // and session go. Without a screen the pointer is null and this does nothing.
    delete screen;
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // The process id keeps two benchmarks running at once out of each other's tree.
    const std::string root =
        std::filesystem::temp_directory_path() / ("quillmoor-clean-screen-bench-" + std::to_string(::getpid()));
    AppContext context(std::make_unique<platform::ManualAppearanceSource>());
    stockScreenStores(context);
    std::vector<Run> bare, shown;
    for (int round = 0; round < 3; ++round) {
        // Alternating spreads slow drift, such as disk cache state, over both kinds of run.
        bare.push_back(cleanOnce(root, false, context));
        shown.push_back(cleanOnce(root, true, context));
    }
    std::filesystem::remove_all(root);
    // Takes the runs by value, so sorting leaves the caller's order alone and back() is still the
    // last run. With three runs the index is 3 / 2 = 1, the middle one. Wall and CPU medians are
    // sorted separately and may come from different runs.
    const auto median = [](std::vector<Run> runs, double Run::*field) {
        std::sort(runs.begin(), runs.end(), [field](const Run& a, const Run& b) { return a.*field < b.*field; });
        return runs[runs.size() / 2].*field;
    };
    std::printf("%d items, deleted outright; medians of 3 alternating runs\n", findingCount * perFinding);
    std::printf("                 wall          GUI thread CPU   items left\n");
    std::printf("no screen:    %8.0f ms   %8.0f ms       %zu\n", median(bare, &Run::wall), median(bare, &Run::cpu),
                bare.back().left);
    std::printf("with screen:  %8.0f ms   %8.0f ms       %zu\n", median(shown, &Run::wall), median(shown, &Run::cpu),
                shown.back().left);
    // A ratio of medians: 600 ms with the screen against 500 ms without prints 1.20x, just at the
    // goal.
    std::printf("screen / no screen wall: %.2fx (goal at most 1.2x); GUI thread with screen goal < 1000 ms\n",
                median(shown, &Run::wall) / median(bare, &Run::wall));
    return 0;
}
