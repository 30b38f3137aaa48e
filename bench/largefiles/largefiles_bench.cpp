// SPDX-License-Identifier: GPL-3.0-or-later
// The large-files screen's speed figures over 10,000 listed files, Release, offscreen:
//   first frame   the screen made and given a session holding the files, to its first frame; the
//                 peer is a bare ListView of as many plain rows, made and shown the same way
//   filter        a kind filter switched on the shown screen, to the frame that shows it; the
//                 peer is the bare ListView's rows replaced by a fifth of them and back
//   pass          the last-opened pass over 10,000 real files (statx on each), to the end of the
//                 pass, with the longest stall of the GUI thread meanwhile; the peer is the same
//                 lookups in a plain loop on one thread
//   scroll        the list scrolled a row height at a time, each step to its frame; the peer is a
//                 bare ListView of as many plain rows
// Each figure is wall time (median of the runs). Run with QT_QPA_PLATFORM=offscreen; "first" as
// the argument stops after the first frame and the filter switch.

#include <qcoro/qcorotask.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QStringListModel>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string_view>

#include "../common/gui_timing.h"
#include "app/app_context.h"
#include "app/shell/screen_stores.h"
#include "app/views/largefiles/large_files_model.h"
#include "core/session/quillmoor_session.h"
#include "core/storage/last_opened.h"
#include "support/async_stream.h"

using namespace quillmoor;
using namespace quillmoor::bench;

namespace {

constexpr int fileCount = 10'000;
constexpr int rounds = 5;

double median(std::vector<double> runs) {
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

// A session whose scans report 10,000 real files of a home as its largest, a fifth of each kind.
struct Bench {
    Bench() {
        std::filesystem::create_directories(home);
        const FileKind kinds[] = {FileKind::video, FileKind::installer, FileKind::archive, FileKind::image,
                                  FileKind::document};
        for (int i = 0; i < fileCount; ++i) {
            const std::string folder = home + "/d" + std::to_string(i % 100);
            std::filesystem::create_directories(folder);
            const std::string path = folder + "/file-" + std::to_string(i) + ".bin";
            std::ofstream(path) << 'x';
            files.push_back(BigFile{path, 1'000'000'000 + std::int64_t(i) * 7919, Date::now(), kinds[i % 5]});
        }
        QuillmoorSession::Deps deps;
        deps.scan = [this](QualityOfService, const RuleBook&) {
            auto [stream, feed] = AsyncStream<ScanEvent>::make();
            ScanExtras extras;
            extras.tree = SizeNode{home, 1'000'000'000'000, {}};
            extras.topFiles = files;
            feed.yield(ScanFinished{ScanSummary{1, 0, 0, 1}, std::move(extras)});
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
        session = std::make_unique<QuillmoorSession>(deps);
        QCoro::waitFor(session->start(false));
        QCoro::waitFor(session->rescan(QualityOfService::userInitiated));
    }
    ~Bench() {
        session.reset();
        std::filesystem::remove_all(root);
    }

    std::string root =
        std::filesystem::temp_directory_path() / ("quillmoor-largefiles-bench-" + std::to_string(::getpid()));
    std::string home = root + "/home";
    std::vector<BigFile> files;
    std::unique_ptr<QuillmoorSession> session;
};

// The screen in a window of the app's size.
struct Screen {
    explicit Screen(AppContext& context)
        : view(
              [&] {
                  context.install(engine);
                  return &engine;
              }(),
              nullptr) {
        view.resize(900, 640);
        view.show();
        nextFrame(view);
    }
    void load(QuillmoorSession* session) {
        QQmlComponent component(&engine);
        component.setData("import Quillmoor\nLargeFilesScreen { width: 900; height: 640 }",
                          QUrl(QStringLiteral("qrc:/bench/Screen.qml")));
        item = qobject_cast<QQuickItem*>(component.create());
        if (!item) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::exit(1);
        }
        item->setParentItem(view.contentItem());
        item->setProperty("session", QVariant::fromValue<QObject*>(session));
        model = item->property("model").value<LargeFilesModel*>();
    }
    ~Screen() { delete item; }

    QQmlEngine engine;
    QQuickView view;
    QQuickItem* item = nullptr;
    LargeFilesModel* model = nullptr;
};

// The longest gap between the GUI thread's turns while `running`.
struct StallWatch {
    StallWatch() {
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            longest = std::max(longest, ms(now - last));
            last = now;
        });
        timer.start();
    }
    QTimer timer;
    Clock::time_point last = Clock::now();
    double longest = 0;
};

// The peer: a bare ListView of as many plain text rows, in a window of the same size.
struct BareList {
    explicit BareList(const QStringList& rows) : model(rows), view(&engine, nullptr) {
        view.resize(900, 640);
        view.show();
        nextFrame(view);
    }
    void load() {
        QQmlComponent component(&engine);
        component.setData(
            "import QtQuick\nListView { width: 900; height: 640; clip: true; property var rowsModel; model: rowsModel;"
            " delegate: Text { required property string display; width: ListView.view.width; height: 37;"
            " text: display; font.pixelSize: 13 } }",
            QUrl(QStringLiteral("qrc:/bench/Peer.qml")));
        list = qobject_cast<QQuickItem*>(component.create());
        list->setParentItem(view.contentItem());
        list->setProperty("rowsModel", QVariant::fromValue<QObject*>(&model));
    }
    ~BareList() { delete list; }

    QStringListModel model;
    QQmlEngine engine;
    QQuickView view;
    QQuickItem* list = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    Bench bench;
    std::printf("%d files listed\n", fileCount);

    QStringList plainRows, plainVideos;
    for (int i = 0; i < fileCount; ++i) plainRows << QStringLiteral("file-%1.bin").arg(i);
    for (int i = 0; i < fileCount; i += 5) plainVideos << plainRows[i];

    // First frame and filter switch, with dates already known (the cache is warm after round 0);
    // the peer's first frame, a bare list of as many rows, in each round.
    std::vector<double> firsts, peerFirsts, filters, peerFilters;
    auto context = std::make_unique<AppContext>(std::make_unique<platform::ManualAppearanceSource>());
    stockScreenStores(*context);
    for (int i = 0; i < rounds; ++i) {
        {
            BareList peer(plainRows);
            const auto start = Clock::now();
            peer.load();
            nextFrame(peer.view);
            peerFirsts.push_back(ms(Clock::now() - start));
            // The peer's switch: its rows replaced by the fifth kept and back, each to its frame.
            for (const QStringList* rows : {&plainVideos, &plainRows}) {
                const auto at = Clock::now();
                peer.model.setStringList(*rows);
                nextFrame(peer.view);
                peerFilters.push_back(ms(Clock::now() - at));
            }
        }
        Screen screen(*context);
        const auto start = Clock::now();
        screen.load(bench.session.get());
        nextFrame(screen.view);
        firsts.push_back(ms(Clock::now() - start));
        waitFor([&] { return screen.model->sortUse().size() == std::size_t(fileCount); });
        settle(std::chrono::milliseconds(500));
        for (const int kind : {1, 0}) {
            const auto at = Clock::now();
            screen.model->setKindIndex(kind);
            nextFrame(screen.view);
            filters.push_back(ms(Clock::now() - at));
            settle(std::chrono::milliseconds(500));
        }
    }
    std::printf("first frame: %.1f ms; bare ListView %.1f ms (medians of %d)\n", median(firsts), median(peerFirsts),
                rounds);
    std::printf("filter switch to the frame: %.1f ms; bare ListView's rows replaced %.1f ms (medians of %zu)\n",
                median(filters), median(peerFilters), filters.size());
    if (argc > 1 && std::string_view(argv[1]) == "first") return 0;

    // The pass with real statx, cold cache (a new LastOpened each round).
    std::vector<double> passes, stalls;
    for (int i = 0; i < rounds; ++i) {
        context->stores().put(std::make_unique<LastOpened>());
        Screen screen(*context);
        screen.load(bench.session.get());
        nextFrame(screen.view);
        StallWatch watch;
        const auto start = Clock::now();
        waitFor([&] { return screen.model->sortUse().size() == std::size_t(fileCount); });
        passes.push_back(ms(Clock::now() - start));
        stalls.push_back(watch.longest);
        settle(std::chrono::milliseconds(500));
    }
    std::vector<double> peers;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        int found = 0;
        for (const auto& f : bench.files)
            found += LastOpened::lookup(f.path).type == LargeFiles::LastUse::Type::missing;
        peers.push_back(ms(Clock::now() - start));
        if (found) std::printf("(%d missing)\n", found);
    }
    std::printf("last-opened pass: %.1f ms, longest GUI stall %.1f ms (slowest round %.1f); plain loop %.1f ms\n",
                median(passes), median(stalls), *std::max_element(stalls.begin(), stalls.end()), median(peers));

    // Scrolling: a row at a time, each to its frame.
    std::vector<double> steps;
    {
        Screen screen(*context);
        screen.load(bench.session.get());
        waitFor([&] { return screen.model->sortUse().size() == std::size_t(fileCount); });
        settle(std::chrono::milliseconds(500));
        auto* list = screen.item->findChild<QQuickItem*>(QStringLiteral("largeFilesList"));
        for (int i = 1; i <= 300; ++i) {
            const auto at = Clock::now();
            list->setProperty("contentY", i * 37.0);
            nextFrame(screen.view);
            steps.push_back(ms(Clock::now() - at));
        }
    }
    std::vector<double> peerSteps;
    {
        BareList peer(plainRows);
        peer.load();
        nextFrame(peer.view);
        for (int i = 1; i <= 300; ++i) {
            const auto at = Clock::now();
            peer.list->setProperty("contentY", i * 37.0);
            nextFrame(peer.view);
            peerSteps.push_back(ms(Clock::now() - at));
        }
    }
    std::printf(
        "scroll a row to its frame: median %.2f ms, slowest %.2f ms; bare ListView median %.2f ms, slowest "
        "%.2f ms\n",
        median(steps), *std::max_element(steps.begin(), steps.end()), median(peerSteps),
        *std::max_element(peerSteps.begin(), peerSteps.end()));
    return 0;
}
