// SPDX-License-Identifier: GPL-3.0-or-later
// The explore screen's four speed figures, Release, offscreen:
//   paint     the worst chart (360 arcs on each ring, 720) painted into a 600 x 600 image, as the
//             chart item paints its layer: from nothing cached, with new arcs (the item keeps
//             the rims' gaps of its size), and again from the item's kept picture unchanged and
//             with a new hover; the peer is the same arcs filled
//             (antialiased paths) without the gap pass
//   first map the map of a home of 100,000 folders once a scan result is in: a new model given the
//             session (its whole first map), and on the shown screen from the session telling the
//             new result to the model's map, to the frame that shows it and to the frame that
//             shows it at full strength
//   zoom      zooming into a folder of 100,000 sub-folders on the shown screen, to the map and to
//             the frame; the peer is a bare ListView handed as many plain rows
//   hover     the pointer moving from arc to arc of the worst chart on the shown screen: the GUI
//             thread's handling of the move, and the time to the frame that shows it
// Each figure is given as wall time and as the GUI thread's CPU time. Run with
// QT_QPA_PLATFORM=offscreen; name figures (paint, first, zoom, hover) to run only those.

#include <qcoro/qcorotask.h>
#include <time.h>

#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QStringListModel>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <random>

#include "../common/gui_timing.h"
#include "app/app_context.h"
#include "app/components/disk/ring_chart.h"
#include "app/shell/screen_stores.h"
#include "app/views/explore/explore_model.h"
#include "app/views/explore/explore_rules.h"
#include "core/session/quillmoor_session.h"
#include "support/async_stream.h"

using namespace quillmoor;
using namespace quillmoor::bench;

namespace {

constexpr int paintRuns = 100;
constexpr int hoverRuns = 60;
constexpr int rounds = 5;

Timed slowest(const std::vector<Timed>& runs) {
    Timed out;
    for (const auto& r : runs) out = {std::max(out.wall, r.wall), std::max(out.cpu, r.cpu)};
    return out;
}

std::int64_t sizeOf(std::mt19937_64& rng) {
    return static_cast<std::int64_t>(std::pow(10.0, 6 + double(rng() % 3000) / 1000.0));
}

SizeNode folder(std::string path, std::vector<SizeNode> children) {
    std::int64_t bytes = 0;
    for (const auto& c : children) bytes += c.bytes;
    return SizeNode{std::move(path), bytes, std::move(children)};
}

// The worst chart: 360 equal folders, each holding one folder as large as itself.
SizeNode worstChart(const std::string& home) {
    std::vector<SizeNode> top;
    for (int i = 0; i < 360; ++i) {
        const std::string path = home + "/f" + std::to_string(i);
        top.push_back(folder(path, {SizeNode{path + "/inner", 1'000'000'000, {}}}));
    }
    return folder(home, std::move(top));
}

// A home of 100,000 folders shaped like a real one: 40 top folders of 50 folders of 50.
SizeNode deepHome(const std::string& home) {
    std::mt19937_64 rng(11);
    std::vector<SizeNode> top;
    for (int i = 0; i < 40; ++i) {
        const std::string a = home + "/top" + std::to_string(i);
        std::vector<SizeNode> middle;
        for (int j = 0; j < 50; ++j) {
            const std::string b = a + "/mid" + std::to_string(j);
            std::vector<SizeNode> leaves;
            for (int k = 0; k < 50; ++k) leaves.push_back(SizeNode{b + "/leaf" + std::to_string(k), sizeOf(rng), {}});
            middle.push_back(folder(b, std::move(leaves)));
        }
        top.push_back(folder(a, std::move(middle)));
    }
    return trimmed(folder(home, std::move(top)), 6, {});
}

// The same count on the two levels the map reads: 316 top folders of 316 folders.
SizeNode flatHome(const std::string& home) {
    std::mt19937_64 rng(13);
    std::vector<SizeNode> top;
    for (int i = 0; i < 316; ++i) {
        const std::string a = home + "/top" + std::to_string(i);
        std::vector<SizeNode> inner;
        for (int j = 0; j < 316; ++j) inner.push_back(SizeNode{a + "/sub" + std::to_string(j), sizeOf(rng), {}});
        top.push_back(folder(a, std::move(inner)));
    }
    return trimmed(folder(home, std::move(top)), 6, {});
}

// A home whose "big" folder holds 100,000 sub-folders of two files each, beside a few others.
SizeNode bigFolderHome(const std::string& home) {
    std::mt19937_64 rng(17);
    std::vector<SizeNode> subs;
    const std::string big = home + "/big";
    for (int i = 0; i < 100'000; ++i) {
        const std::string s = big + "/sub" + std::to_string(i);
        subs.push_back(folder(s, {SizeNode{s + "/a.bin", sizeOf(rng), {}}, SizeNode{s + "/b.bin", sizeOf(rng), {}}}));
    }
    std::vector<SizeNode> top{folder(big, std::move(subs))};
    for (int i = 0; i < 20; ++i) top.push_back(SizeNode{home + "/other" + std::to_string(i), sizeOf(rng), {}});
    return trimmed(folder(home, std::move(top)), 6, {});
}

// A session over a temporary home whose scans report `tree` as the size tree.
struct Bench {
    Bench() {
        std::filesystem::create_directories(home);
        QuillmoorSession::Deps deps;
        deps.scan = [this](QualityOfService, const RuleBook&) {
            auto [stream, feed] = AsyncStream<ScanEvent>::make();
            ScanExtras extras;
            extras.tree = tree;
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
    }
    ~Bench() {
        session.reset();
        std::filesystem::remove_all(root);
    }
    void scan(SizeNode next) {
        tree = std::move(next);
        QCoro::waitFor(session->rescan(QualityOfService::userInitiated));
    }

    std::string root =
        std::filesystem::temp_directory_path() / ("quillmoor-explore-bench-" + std::to_string(::getpid()));
    std::string home = root + "/home";
    SizeNode tree;
    std::unique_ptr<QuillmoorSession> session;
};

// The explore screen shown in a window of the app's size.
struct Screen {
    Screen(AppContext& context, QuillmoorSession* session)
        : view(
              [&] {
                  context.install(engine);
                  return &engine;
              }(),
              nullptr) {
        view.resize(900, 640);
        view.show();
        QQmlComponent component(&engine);
        component.setData("import Quillmoor\nExploreScreen { width: 900; height: 640 }",
                          QUrl(QStringLiteral("qrc:/bench/Screen.qml")));
        item = qobject_cast<QQuickItem*>(component.create());
        if (!item) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::exit(1);
        }
        item->setParentItem(view.contentItem());
        item->setProperty("session", QVariant::fromValue<QObject*>(session));
        model = item->property("model").value<ExploreModel*>();
        model->applyPendingRefresh();
        nextFrame(view);
        settle(std::chrono::milliseconds(800));
    }
    ~Screen() { delete item; }

    QQmlEngine engine;
    QQuickView view;
    QQuickItem* item = nullptr;
    ExploreModel* model = nullptr;
};

// ---- paint

struct PaintFigures {
    Timed chart, hovered, newArcs, repaint, hoverRepaint, fillsOnly;
    std::size_t arcs = 0;
};

PaintFigures paint() {
    const auto segments = Explore::layout(worstChart("/home/u"));
    std::vector<QColor> colors;
    for (std::size_t i = 0; i < segments.size(); ++i)
        colors.push_back(ExplorePalette::color(int(i % 6), int(i % 8), false));
    QImage image(600, 600, QImage::Format_ARGB32_Premultiplied);
    const auto timeIt = [&](const std::function<void(QPainter&)>& draw) {
        std::vector<Timed> runs;
        for (int i = 0; i < paintRuns; ++i) {
            image.fill(Qt::transparent);
            const Stopwatch watch;
            QPainter painter(&image);
            draw(painter);
            painter.end();
            runs.push_back(watch.read());
        }
        return median(runs);
    };
    PaintFigures out;
    out.arcs = segments.size();
    out.chart = timeIt([&](QPainter& p) {
        RingGeometry::paint(p, QSizeF(600, 600), segments, colors, -1, -1, false, QColor(0x35, 0x84, 0xE4));
    });
    out.hovered = timeIt([&](QPainter& p) {
        RingGeometry::paint(p, QSizeF(600, 600), segments, colors, 5, 5, true, QColor(0x35, 0x84, 0xE4));
    });
    // The item keeps its picture between paints: new arcs (what a layout change costs; the rims'
    // gaps stay), a repaint with nothing changed, and one per hover.
    RingPicture picture;
    out.newArcs = timeIt([&](QPainter& p) {
        picture.invalidate();
        picture.paint(p, QSizeF(600, 600), segments, colors, -1, -1, false, QColor(0x35, 0x84, 0xE4));
    });
    out.repaint = timeIt([&](QPainter& p) {
        picture.paint(p, QSizeF(600, 600), segments, colors, -1, -1, false, QColor(0x35, 0x84, 0xE4));
    });
    int run = 0;
    out.hoverRepaint = timeIt([&](QPainter& p) {
        const int lit = ++run % 2 ? 5 : 400;
        picture.paint(p, QSizeF(600, 600), segments, colors, lit, lit, true, QColor(0x35, 0x84, 0xE4));
    });
    out.fillsOnly = timeIt([&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (std::size_t i = 0; i < segments.size(); ++i)
            p.fillPath(RingGeometry::arc(segments[i], QPointF(300, 300), 300), colors[i]);
    });
    return out;
}

// ---- first map

struct FirstMap {
    Timed newModel;  // setSession on a new model: its first map, worked out at once
    Timed toMap;     // the session telling the scan result to the model's map (median of rounds)
    Timed toFrame;   // ... to the frame that shows it
    Timed toDrawn;   // ... to the frame that shows it at full strength (no transition left)
    Timed slowestFrame;
};

FirstMap firstMap(Bench& bench, AppContext& context, SizeNode home) {
    bench.scan(home);
    FirstMap out;
    std::vector<Timed> models;
    for (int i = 0; i < rounds; ++i) {
        WalkedTrees walked;
        RecentlyMoved moved;
        ExploreModel model;
        model.setStores(&walked, &moved);
        const Stopwatch watch;
        model.setSession(bench.session.get());
        models.push_back(watch.read());
    }
    out.newModel = median(models);

    Screen screen(context, bench.session.get());
    std::vector<Timed> maps, frames, full;
    auto* stage = screen.item->findChild<QQuickItem*>(QStringLiteral("mapStage"));
    for (int i = 0; i < rounds; ++i) {
        std::optional<Stopwatch> watch;
        std::optional<Timed> mapped, framed, whole;
        const auto atFullStrength = [&] { return !stage || (stage->opacity() == 1 && stage->scale() == 1); };
        const auto told =
            QObject::connect(bench.session.get(), &QuillmoorSession::extrasChanged, [&] { watch.emplace(); });
        const auto drawn = QObject::connect(screen.model, &ExploreModel::mapChanged, [&] {
            if (watch && !mapped) mapped = watch->read();
        });
        // The frames the window swaps by itself once the map changed, while the rescan still runs
        // (its cache save and measuring): waiting for the rescan first would time those too.
        const auto swapped = QObject::connect(&screen.view, &QQuickWindow::frameSwapped, [&] {
            if (!mapped) return;
            if (!framed) framed = watch->read();
            if (!whole && atFullStrength()) whole = watch->read();
        });
        bench.scan(home);
        waitFor([&] { return mapped.has_value(); });
        while (!framed || !whole) nextFrame(screen.view);
        frames.push_back(*framed);
        full.push_back(*whole);
        maps.push_back(*mapped);
        QObject::disconnect(told);
        QObject::disconnect(drawn);
        QObject::disconnect(swapped);
        settle(std::chrono::milliseconds(800));
    }
    out.toMap = median(maps);
    out.toFrame = median(frames);
    out.toDrawn = median(full);
    out.slowestFrame = slowest(frames);
    return out;
}

// ---- zoom

struct Zoom {
    Timed toMap, toFrame, peer;
    int rows = 0;
};

Zoom zoom(Bench& bench, AppContext& context) {
    bench.scan(bigFolderHome(bench.home));
    Zoom out;
    std::vector<Timed> maps, frames;
    {
        Screen screen(context, bench.session.get());
        const std::string big = bench.home + "/big";
        for (int i = 0; i < rounds; ++i) {
            const Stopwatch watch;
            screen.model->zoomInto(ExploreRules::rowKey(big));
            waitFor([&] { return screen.model->zoomedPath() == big; });
            maps.push_back(watch.read());
            nextFrame(screen.view);
            frames.push_back(watch.read());
            out.rows = screen.model->rows()->count();
            settle(std::chrono::milliseconds(800));
            screen.model->openCrumb(ExploreRules::rowKey(bench.home));
            waitFor([&] { return screen.model->atRoot(); });
            settle(std::chrono::milliseconds(800));
        }
    }
    out.toMap = median(maps);
    out.toFrame = median(frames);

    // The peer: a bare ListView of as many plain rows.
    QQmlEngine engine;
    QQuickView view(&engine, nullptr);
    view.resize(900, 640);
    view.show();
    QStringList rows;
    for (int i = 0; i < 100'000; ++i) rows << QStringLiteral("sub%1").arg(i);
    QStringListModel model;
    QQmlComponent component(&engine);
    component.setData(
        "import QtQuick\nListView { width: 900; height: 640; clip: true; property var rowsModel; model: rowsModel;"
        " delegate: Text { required property string display; width: ListView.view.width; height: 28;"
        " text: display; font.pixelSize: 13 } }",
        QUrl(QStringLiteral("qrc:/bench/Peer.qml")));
    auto* list = qobject_cast<QQuickItem*>(component.create());
    list->setParentItem(view.contentItem());
    list->setProperty("rowsModel", QVariant::fromValue<QObject*>(&model));
    nextFrame(view);
    std::vector<Timed> peers;
    for (int i = 0; i < rounds; ++i) {
        const Stopwatch watch;
        model.setStringList(rows);
        nextFrame(view);
        peers.push_back(watch.read());
        model.setStringList({});
        settle(std::chrono::milliseconds(800));
    }
    out.peer = median(peers);
    delete list;
    return out;
}

// ---- hover

struct Hover {
    Timed handling, toFrame, slowestHandling;
    std::size_t arcs = 0;
};

Hover hover(Bench& bench, AppContext& context) {
    bench.scan(worstChart(bench.home));
    Screen screen(context, bench.session.get());
    auto* chart = screen.item->findChild<QQuickItem*>(QStringLiteral("ringChart"));
    Hover out;
    out.arcs = screen.model->segments().size();
    const auto& segments = screen.model->segments();
    std::vector<Timed> handled, frames;
    for (int i = 0; i < hoverRuns; ++i) {
        // The middle of an arc on ring 0, then on ring 1, stepping round the chart.
        const auto& s = segments[std::size_t((i * 37) % int(segments.size()))];
        const double turn = 2 * std::numbers::pi * (s.start + s.end) / 2 - std::numbers::pi / 2;
        const auto& ring = Explore::rings.at(std::size_t(s.ring));
        const double radius = std::min(chart->width(), chart->height()) / 2 * (ring.inner + ring.outer) / 2;
        const QPointF local(chart->width() / 2 + radius * std::cos(turn),
                            chart->height() / 2 + radius * std::sin(turn));
        const QPointF scene = chart->mapToScene(local);
        QMouseEvent move(QEvent::MouseMove, scene, scene, screen.view.mapToGlobal(scene), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        const Stopwatch watch;
        QCoreApplication::sendEvent(&screen.view, &move);
        handled.push_back(watch.read());
        nextFrame(screen.view);
        frames.push_back(watch.read());
    }
    if (screen.model->chartHovered() < 0) std::fprintf(stderr, "warning: the pointer hovered no arc\n");
    out.handling = median(handled);
    out.slowestHandling = slowest(handled);
    out.toFrame = median(frames);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    AppContext context(std::make_unique<platform::ManualAppearanceSource>());
    stockScreenStores(context);
    const QStringList asked = app.arguments().mid(1);
    const auto wanted = [&](const char* figure) { return asked.isEmpty() || asked.contains(QLatin1String(figure)); };

    if (wanted("paint")) {
        const PaintFigures painted = paint();
        std::printf("paint, %zu arcs at 600 x 600 (median of %d)\n", painted.arcs, paintRuns);
        std::printf("  nothing cached:         %6.2f ms wall  %6.2f ms CPU\n", painted.chart.wall, painted.chart.cpu);
        std::printf("  the same, hovered:      %6.2f ms wall  %6.2f ms CPU\n", painted.hovered.wall,
                    painted.hovered.cpu);
        std::printf("  new arcs, first paint:  %6.2f ms wall  %6.2f ms CPU   goal < 5 ms\n", painted.newArcs.wall,
                    painted.newArcs.cpu);
        std::printf("  repaint, unchanged:     %6.2f ms wall  %6.2f ms CPU\n", painted.repaint.wall,
                    painted.repaint.cpu);
        std::printf("  repaint, new hover:     %6.2f ms wall  %6.2f ms CPU   goal < 5 ms\n", painted.hoverRepaint.wall,
                    painted.hoverRepaint.cpu);
        std::printf("  peer, fills alone:      %6.2f ms wall  %6.2f ms CPU\n", painted.fillsOnly.wall,
                    painted.fillsOnly.cpu);
    }

    Bench bench;
    const struct {
        const char* name;
        SizeNode (*make)(const std::string&);
    } homes[] = {{"real-shaped (40 x 50 x 50)", &deepHome}, {"flat (316 x 316)", &flatHome}};
    for (const auto& h : homes) {
        if (!wanted("first")) break;
        const FirstMap first = firstMap(bench, context, h.make(bench.home));
        std::printf("first map, 100,000-folder home, %s (median of %d)\n", h.name, rounds);
        std::printf("  new model's first map:  %6.2f ms wall  %6.2f ms CPU   goal < 5 ms\n", first.newModel.wall,
                    first.newModel.cpu);
        std::printf("  scan result to map:     %6.2f ms wall  %6.2f ms CPU   goal < 5 ms\n", first.toMap.wall,
                    first.toMap.cpu);
        std::printf("  scan result to frame:   %6.2f ms wall  %6.2f ms CPU   (slowest %.2f / %.2f)\n",
                    first.toFrame.wall, first.toFrame.cpu, first.slowestFrame.wall, first.slowestFrame.cpu);
        std::printf("  scan result to drawn:   %6.2f ms wall  %6.2f ms CPU   (the map at full strength)\n",
                    first.toDrawn.wall, first.toDrawn.cpu);
    }

    if (wanted("zoom")) {
        const Zoom zoomed = zoom(bench, context);
        std::printf("zoom into a folder of 100,000 sub-folders (%d rows; median of %d)\n", zoomed.rows, rounds);
        std::printf("  to the map:             %6.2f ms wall  %6.2f ms CPU\n", zoomed.toMap.wall, zoomed.toMap.cpu);
        std::printf("  to the frame:           %6.2f ms wall  %6.2f ms CPU   goal < 60 ms\n", zoomed.toFrame.wall,
                    zoomed.toFrame.cpu);
        std::printf("  peer, bare ListView:    %6.2f ms wall  %6.2f ms CPU\n", zoomed.peer.wall, zoomed.peer.cpu);
    }

    if (!wanted("hover")) return 0;
    const Hover hovered = hover(bench, context);
    std::printf("hover, %zu arcs (median of %d moves)\n", hovered.arcs, hoverRuns);
    std::printf("  GUI thread, the move:   %6.3f ms wall  %6.3f ms CPU   goal < 1 ms (slowest %.3f CPU)\n",
                hovered.handling.wall, hovered.handling.cpu, hovered.slowestHandling.cpu);
    std::printf("  to the frame:           %6.2f ms wall  %6.2f ms CPU\n", hovered.toFrame.wall, hovered.toFrame.cpu);
    return 0;
}
