// SPDX-License-Identifier: GPL-3.0-or-later
// The cleanup screen with 40 findings and 50,000 items (one finding holds 10,000), rendered
// offscreen. Each figure is the time from the action to the frame that shows it, twice: the wall
// time, and the GUI thread's CPU time, which leaves out the waits for the next frame (the
// platform's update delay, and the animation clock's next tick while rows animate in):
//   open      creating the screen over the session to its first frame
//   expand    opening the 10,000-item finding
//   filter    one search keystroke reaching the list (the 150 ms debounce left out)
//   scroll    one frame of scrolling 40 px through the opened list (median and 95th percentile)
//   tick      ticking one item of the opened finding (5 runs: median and slowest)
//   sort      sorting the list by name with the finding open (its 10,000 rows reorder)
//   filter    (5 runs, each from an empty search: median and slowest)
// The peer is a bare ListView of as many plain text rows in the same kind of window, timed the
// same way. Run with QT_QPA_PLATFORM=offscreen. With --downloads every item lies in a Downloads
// folder, so each item row that comes into view starts a download-source lookup.

#include <qcoro/qcorotask.h>
#include <time.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QStringListModel>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "../common/gui_timing.h"
#include "app/app_context.h"
#include "app/shell/screen_stores.h"
#include "app/views/cleanup/cleanup_model.h"
#include "core/session/quillmoor_session.h"
#include "support/async_stream.h"

using namespace quillmoor;
using namespace quillmoor::bench;

namespace {

constexpr int findingCount = 40;
constexpr int itemCount = 50'000;
constexpr int bigFinding = 10'000;
constexpr int scrollFrames = 120;

RuleBook book() {
    RuleBook out;
    out.version = 1;
    for (int r = 0; r < findingCount; ++r) {
        Rule rule;
        rule.id = "rule" + std::to_string(r);
        rule.name = "Rule " + std::to_string(r);
        rule.explanation = "Files that rebuild themselves";
        rule.patterns = {"r" + std::to_string(r) + "/*"};
        rule.action = r % 5 == 4 ? CleanAction::trash : CleanAction::deleteRegenerable;
        rule.safety = r % 3 == 2 ? Safety::review : Safety::safe;
        rule.group = r % 4 == 3 ? RuleGroup::developer : RuleGroup::everyone;
        out.rules.push_back(rule);
    }
    return out;
}

// 10,000 items in the first finding, the other 40,000 spread over the rest.
std::vector<Hit> hits(const std::string& home, bool downloads) {
    std::vector<Hit> out;
    out.reserve(itemCount);
    for (int i = 0; i < itemCount; ++i) {
        const int r = i < bigFinding ? 0 : 1 + i % (findingCount - 1);
        out.push_back(Hit{"rule" + std::to_string(r),
                          home + "/r" + std::to_string(r) + (downloads ? "/Downloads/item-" : "/item-") +
                              std::to_string(i) + ".cache",
                          4096 + i * 7, std::uint64_t(i), Date::fromReference(700'000'000), false});
    }
    return out;
}

// Runs `action` and waits for the window's next frame; the time from the action to that frame.
Timed toNextFrame(QQuickWindow& window, const std::function<void()>& action) {
    bool swapped = false;
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    const auto start = Clock::now();
    const double cpuStart = threadCpuMs();
    action();
    window.update();
    while (!swapped) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    const auto end = Clock::now();
    const double cpuEnd = threadCpuMs();
    QObject::disconnect(connection);
    return {ms(end - start), cpuEnd - cpuStart};
}

// Lets running animations (rows coming in, the scroll bar fading) end, so that the next action is
// timed from an idle screen rather than from wherever the animation clock stands.
void settle() {
    for (const auto until = Clock::now() + std::chrono::milliseconds(1500); Clock::now() < until;)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

struct Scroll {
    double median = 0;
    double p95 = 0;
};

Scroll scroll(QQuickWindow& window, QQuickItem* list) {
    std::vector<double> frames;
    for (int i = 0; i < scrollFrames; ++i) {
        frames.push_back(toNextFrame(window, [&] {
                             list->setProperty("contentY", list->property("contentY").toDouble() + 40);
                         }).wall);
    }
    std::sort(frames.begin(), frames.end());
    return {frames[frames.size() / 2], frames[frames.size() * 95 / 100]};
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    const std::string root =
        std::filesystem::temp_directory_path() / ("quillmoor-cleanup-bench-" + std::to_string(::getpid()));
    const std::string home = root + "/home";
    std::filesystem::create_directories(home);
    const auto rules = std::make_shared<const RuleBook>(book());
    const auto found = hits(home, argc > 1 && std::string_view(argv[1]) == "--downloads");

    QuillmoorSession::Deps deps;
    deps.scan = [&found](QualityOfService, const RuleBook&) {
        auto [stream, feed] = AsyncStream<ScanEvent>::make();
        feed.yield(ScanBatch{found, ScanProgress{itemCount, 0, 0}});
        feed.yield(ScanFinished{ScanSummary{itemCount, 0, 0, 1}, ScanExtras{}});
        feed.finish();
        return std::move(stream);
    };
    deps.rules = [rules] { return rules; };
    deps.home = home;
    deps.tagContext = TagContext{Date::now(), 60, 90, {}, {}, {}, {}};
    deps.ledger = std::make_shared<UndoLedger>(root + "/ledger.json");
    deps.cache = std::make_shared<const ScanCache>(root + "/scan-cache.json");
    deps.disk = [] { return DiskInfo{1'000'000'000'000, 200'000'000'000}; };
    deps.now = &Date::now;
    deps.defaults = platform::UserDefaults::inMemory();
    QuillmoorSession session(deps);
    QCoro::waitFor(session.start(false));
    QCoro::waitFor(session.rescan(QualityOfService::userInitiated));
    std::size_t items = 0;
    for (const auto& f : session.findings()) items += f.items.size();

    AppContext context(std::make_unique<platform::ManualAppearanceSource>());
    stockScreenStores(context);

    // The screen.
    Timed open, expand, sortByName;
    std::vector<Timed> ticks, filters;
    Scroll scrolled;
    int rowsShown = 0;
    {
        QQmlEngine engine;
        context.install(engine);
        QQuickView view(&engine, nullptr);
        view.resize(760, 720);
        view.show();
        QQmlComponent component(&engine);
        component.setData("import Quillmoor\nCleanupScreen { width: 760; height: 720 }",
                          QUrl(QStringLiteral("qrc:/bench/Screen.qml")));
        QQuickItem* screen = nullptr;
        open = toNextFrame(view, [&] {
            screen = qobject_cast<QQuickItem*>(component.create());
            screen->setParentItem(view.contentItem());
            screen->setProperty("session", QVariant::fromValue<QObject*>(&session));
        });
        auto* vm = screen->property("model").value<CleanupModel*>();
        auto* list = screen->findChild<QQuickItem*>(QStringLiteral("findingsList"));
        settle();
        expand = toNextFrame(view, [&] { vm->toggleExpanded(QStringLiteral("rule0")); });
        rowsShown = vm->rows()->count();
        settle();
        scrolled = scroll(view, list);
        settle();
        const QString firstItem = vm->rows()->row(vm->rowOf(QStringLiteral("f:rule0")) + 1).key;
        for (int run = 0; run < 5; ++run) {
            ticks.push_back(toNextFrame(view, [&] { vm->toggleItem(firstItem); }));
            settle();
        }
        sortByName = toNextFrame(view, [&] { vm->setSort(int(FindingQuery::Sort::name)); });
        settle();
        vm->setSort(int(FindingQuery::Sort::size));
        settle();
        for (int run = 0; run < 5; ++run) {
            filters.push_back(toNextFrame(view, [&] {
                vm->setSearchText(QStringLiteral("item-1"));
                vm->flushSearch();
            }));
            settle();
            vm->setSearchText(QString());
            settle();
        }
        delete screen;
    }

    // The peer: a bare ListView of as many plain rows.
    Timed peerOpen, peerExpand;
    Scroll peerScrolled;
    {
        QQmlEngine engine;
        QQuickView view(&engine, nullptr);
        view.resize(760, 720);
        view.show();
        QStringListModel rows;
        QStringList collapsed;
        for (int i = 0; i < findingCount + 2; ++i) collapsed << QStringLiteral("Rule %1").arg(i);
        rows.setStringList(collapsed);
        QQmlComponent component(&engine);
        component.setData(
            "import QtQuick\nListView { width: 760; height: 720; clip: true; property var rowsModel; model: rowsModel;"
            " delegate: Text { required property string display; width: ListView.view.width; height: 40;"
            " text: display; font.pixelSize: 13 } }",
            QUrl(QStringLiteral("qrc:/bench/Peer.qml")));
        QQuickItem* list = nullptr;
        peerOpen = toNextFrame(view, [&] {
            list = qobject_cast<QQuickItem*>(component.create());
            list->setParentItem(view.contentItem());
            list->setProperty("rowsModel", QVariant::fromValue<QObject*>(&rows));
        });
        QStringList expanded = collapsed;
        for (int i = 0; i < bigFinding; ++i) expanded.insert(2, QStringLiteral("item-%1.cache").arg(i));
        settle();
        peerExpand = toNextFrame(view, [&] { rows.setStringList(expanded); });
        settle();
        peerScrolled = scroll(view, list);
        delete list;
    }

    std::printf("findings %zu, items %zu, rows after expanding %d\n", session.findings().size(), items, rowsShown);
    std::printf("                            wall (peer)          GUI thread CPU (peer)\n");
    std::printf("open to first frame:        %6.1f (%5.1f) ms   %6.1f (%5.1f) ms   goal < 150 ms\n", open.wall,
                peerOpen.wall, open.cpu, peerOpen.cpu);
    std::printf("expand 10,000 items:        %6.1f (%5.1f) ms   %6.1f (%5.1f) ms   goal < 50 ms\n", expand.wall,
                peerExpand.wall, expand.cpu, peerExpand.cpu);
    const auto spread = [](std::vector<Timed> runs, double Timed::*field) {
        std::sort(runs.begin(), runs.end(), [field](const Timed& a, const Timed& b) { return a.*field < b.*field; });
        return std::pair(runs[runs.size() / 2].*field, runs.back().*field);
    };
    const auto [tickWall, tickWallMax] = spread(ticks, &Timed::wall);
    const auto [tickCpu, tickCpuMax] = spread(ticks, &Timed::cpu);
    std::printf("tick, median / slowest:     %5.1f / %5.1f ms   %5.1f / %5.1f ms   goal < 5 ms GUI thread\n", tickWall,
                tickWallMax, tickCpu, tickCpuMax);
    std::printf("sort 10,000 rows by name:   %6.1f         ms   %6.1f         ms   goal no stall (< 50 ms)\n",
                sortByName.wall, sortByName.cpu);
    const auto [filterWall, filterWallMax] = spread(filters, &Timed::wall);
    const auto [filterCpu, filterCpuMax] = spread(filters, &Timed::cpu);
    int filtersMet = 0;
    for (const Timed& t : filters) filtersMet += t.wall < 30 ? 1 : 0;
    std::printf("filter, median / slowest:   %5.1f / %5.1f ms   %5.1f / %5.1f ms   goal < 30 ms: %d of 5\n", filterWall,
                filterWallMax, filterCpu, filterCpuMax, filtersMet);
    std::printf("scroll frame, median / p95: %5.1f / %5.1f ms (peer %4.1f / %4.1f ms) goal < 16.7 ms\n",
                scrolled.median, scrolled.p95, peerScrolled.median, peerScrolled.p95);
    std::filesystem::remove_all(root);
    return 0;
}
