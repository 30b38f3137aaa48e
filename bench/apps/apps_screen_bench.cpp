// SPDX-License-Identifier: GPL-3.0-or-later
// The Apps screen's speed figures with 500 fixture apps, Release, offscreen:
//   keystroke   a character typed into the search (and erased again) to the updated list: the GUI
//               thread's time in the view model, and to the frame that shows it
//   inventory   a new inventory told by the session (one app grown) to the updated list, and of
//               that the view model's own part: its derivation, worked out at once
//   first frame a new screen on the session to its first frame, icons still pending
//   scrolling   the list moved by 40 px a frame from top to bottom: time per frame; the peer is a
//               bare ListView of 500 plain text rows scrolled the same way
// Each figure is the median wall time and the GUI thread's CPU time. Run with
// QT_QPA_PLATFORM=offscreen.

#include <qcoro/qcorotask.h>
#include <time.h>
#include <unistd.h>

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
#include <functional>

#include "../common/gui_timing.h"
#include "app/app_context.h"
#include "app/shell/screen_stores.h"
#include "app/views/apps/apps_page_model.h"
#include "core/session/quillmoor_session.h"
#include "support/async_stream.h"

using namespace quillmoor;
using namespace quillmoor::bench;

namespace {

constexpr int appCount = 500;
constexpr int rounds = 20;

// 500 apps: names of several words, sizes spread over four decades, every third with a date past
// 90 days, each with three data locations. The dates count back from `now`, the same for every
// inventory: as on a real disk, a new inventory changes only the grown app's record.
std::vector<AppInfo> fixtureApps(int grown, Date now) {
    std::vector<AppInfo> apps;
    const char* words[] = {"Studio", "Notes", "Photo", "Mail", "Code", "Player", "Paint", "Chat", "Maps", "Tool"};
    for (int i = 0; i < appCount; ++i) {
        AppInfo a;
        const std::string name = std::string(words[i % 10]) + " " + words[(i / 10) % 10] + " " + std::to_string(i);
        a.bundle = AppBundle{"/opt/fixture/Applications/" + name + ".app", "tld.fixture.app" + std::to_string(i), name,
                             std::int64_t(1'000'000) * (1 + (i * 7919) % 5000)};
        if (i == grown) a.bundle.bytes *= 3;
        a.lastOpened = now.adding(-86'400.0 * ((i % 3 == 0) ? 120 + i : i % 60));
        const std::string lib = "/home/fixture/Library/";
        a.data = {DataLocation{DataLocationKind::applicationSupport, lib + "Application Support/" + name, 4'000'000},
                  DataLocation{DataLocationKind::caches, lib + "Caches/" + a.bundle.bundleID.value(), 9'000'000},
                  DataLocation{DataLocationKind::preferences, lib + "Preferences/" + name + ".plist", 4'096}};
        apps.push_back(std::move(a));
    }
    return apps;
}

struct Bench {
    Bench() {
        std::filesystem::create_directories(home);
        QuillmoorSession::Deps deps;
        deps.scan = [](QualityOfService, const RuleBook&) {
            auto [stream, feed] = AsyncStream<ScanEvent>::make();
            feed.yield(ScanFinished{ScanSummary{1, 0, 0, 1}, ScanExtras{}});
            feed.finish();
            return std::move(stream);
        };
        const auto rules = std::make_shared<const RuleBook>(RuleBook{});
        deps.rules = [rules] { return rules; };
        deps.home = home;
        deps.tagContext = TagContext{Date::now(), 60, 90, {}, {}, {}, {}};
        deps.ledger = std::make_shared<UndoLedger>(root + "/ledger.json");
        deps.cache = std::make_shared<const ScanCache>(root + "/scan-cache.json");
        deps.disk = [] { return DiskInfo{1'000'000'000'000, 200'000'000'000}; };
        deps.now = &Date::now;
        deps.defaults = platform::UserDefaults::inMemory();
        deps.inventory = [this](const QuillmoorSession::InventoryRequest&) {
            return std::optional(fixtureApps(grown, epoch));
        };
        session = std::make_unique<QuillmoorSession>(deps);
        QCoro::waitFor(session->start(false));
        QCoro::waitFor(session->rescan(QualityOfService::userInitiated));
    }
    ~Bench() {
        session.reset();
        std::filesystem::remove_all(root);
    }

    std::string root = std::filesystem::temp_directory_path() / ("quillmoor-apps-bench-" + std::to_string(::getpid()));
    std::string home = root + "/home";
    std::atomic<int> grown = -1;
    const Date epoch = Date::now();
    std::unique_ptr<QuillmoorSession> session;
};

struct Window {
    Window(AppContext& context, const char* source)
        : view(
              [&] {
                  context.install(engine);
                  return &engine;
              }(),
              nullptr) {
        view.resize(980, 640);
        view.show();
        component = std::make_unique<QQmlComponent>(&engine);
        component->setData(source, QUrl(QStringLiteral("qrc:/bench/Screen.qml")));
    }
    QQuickItem* make() {
        auto* item = qobject_cast<QQuickItem*>(component->create());
        if (!item) {
            std::fprintf(stderr, "%s\n", qPrintable(component->errorString()));
            std::exit(1);
        }
        item->setParentItem(view.contentItem());
        return item;
    }

    QQmlEngine engine;
    QQuickView view;
    std::unique_ptr<QQmlComponent> component;
};

// Scrolls `list` from top to bottom by 40 px a frame; the median time per frame.
Timed scroll(QQuickWindow& window, QQuickItem* list) {
    std::vector<Timed> frames;
    list->setProperty("contentY", 0);
    nextFrame(window);
    const double end = list->property("contentHeight").toDouble() - list->height();
    for (double y = 40; y < end; y += 40) {
        const Stopwatch watch;
        list->setProperty("contentY", y);
        nextFrame(window);
        frames.push_back(watch.read());
    }
    return median(frames);
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    AppContext context(std::make_unique<platform::ManualAppearanceSource>());
    stockScreenStores(context);
    context.store<RunningApps>()->setCheck([](const std::string&, const std::string&) { return false; });
    Bench bench;
    std::printf("%zu apps in the inventory\n", bench.session->appInventory().size());

    // Connected before any screen's model, so the time counts the model's own handling.
    std::vector<Timed> inventory;
    std::optional<Stopwatch> started;
    QObject::connect(bench.session.get(), &QuillmoorSession::appInventoryChanged, [&] { started.emplace(); });

    Window screen(context, "import Quillmoor\nAppsScreen { width: 980; height: 640 }");

    // First frame, icons pending: a new screen on the session to its first frame.
    std::vector<Timed> firsts;
    QQuickItem* item = nullptr;
    for (int i = 0; i < 5; ++i) {
        delete item;
        settle(std::chrono::milliseconds(500));
        const Stopwatch watch;
        item = screen.make();
        item->setProperty("session", QVariant::fromValue<QObject*>(bench.session.get()));
        nextFrame(screen.view);
        firsts.push_back(watch.read());
    }
    auto* model = item->property("model").value<AppsPageModel*>();
    settle(std::chrono::milliseconds(500));

    // A keystroke: "S" typed, then erased, each to the list and to the frame.
    std::vector<Timed> toList, toFrame;
    for (int i = 0; i < rounds; ++i) {
        for (const QString& query : {QStringLiteral("S"), QString()}) {
            const Stopwatch watch;
            model->setQuery(query);
            toList.push_back(watch.read());
            nextFrame(screen.view);
            toFrame.push_back(watch.read());
        }
    }

    // An inventory change: timed from the session's signal to the model's updated list.
    QObject::connect(model, &AppsPageModel::listChanged, [&] {
        if (started) inventory.push_back(started->read());
        started.reset();
    });
    // Connected after the model's own: the model has taken the new inventory and waits for the
    // end of the turn; settling it here times its derivation alone.
    std::vector<Timed> ownPart;
    QObject::connect(bench.session.get(), &QuillmoorSession::appInventoryChanged, model, [&] {
        const Stopwatch watch;
        model->applyPendingRefresh();
        ownPart.push_back(watch.read());
    });
    for (int i = 0; i < rounds / 2; ++i) {
        bench.grown = i;
        QCoro::waitFor(bench.session->rescan(QualityOfService::userInitiated));
        settle(std::chrono::milliseconds(500));
    }

    auto* list = item->findChild<QQuickItem*>(QStringLiteral("appsList"));
    const Timed scrolled = scroll(screen.view, list);

    Window peer(context,
                "import QtQuick\nListView { width: 600; height: 540; model: 500;"
                " delegate: Text { required property int index; width: ListView.view.width; height: 45;"
                " text: \"App \" + index } }");
    QQuickItem* bare = peer.make();
    nextFrame(peer.view);
    const Timed bareScrolled = scroll(peer.view, bare);

    const Timed first = median(firsts);
    const Timed key = median(toList);
    const Timed keyFrame = median(toFrame);
    const Timed change = inventory.empty() ? Timed{} : median(inventory);
    const Timed own = ownPart.empty() ? Timed{} : median(ownPart);
    std::printf("first frame, icons pending (median of 5):  %7.2f ms wall %7.2f ms CPU   goal < 150 ms\n", first.wall,
                first.cpu);
    std::printf("keystroke to the list (median of %d):      %7.2f ms wall %7.2f ms CPU   goal < 5 ms\n",
                int(toList.size()), key.wall, key.cpu);
    std::printf("keystroke to the frame:                    %7.2f ms wall %7.2f ms CPU\n", keyFrame.wall, keyFrame.cpu);
    std::printf("inventory change to the list (median of %d): %5.2f ms wall %7.2f ms CPU   goal < 5 ms\n",
                int(inventory.size()), change.wall, change.cpu);
    std::printf("  of it, the view model's derivation:       %7.2f ms wall %7.2f ms CPU\n", own.wall, own.cpu);
    std::printf("scrolling, per frame:                      %7.2f ms wall %7.2f ms CPU   goal < 16.7 ms (60 fps)\n",
                scrolled.wall, scrolled.cpu);
    std::printf("peer, bare ListView scrolling, per frame:  %7.2f ms wall %7.2f ms CPU\n", bareScrolled.wall,
                bareScrolled.cpu);
    delete item;
    delete bare;
    return 0;
}
