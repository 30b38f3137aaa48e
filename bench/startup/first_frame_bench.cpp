// SPDX-License-Identifier: GPL-3.0-or-later
// Launch to first frame: "app" runs the application's own start-up; "minimal" shows a bare Qt Quick
// window of the same size, the peer every measurement is compared with. Either prints the
// wall-clock time (ns since the epoch) when the first frame has been swapped, then quits.
// "app-findings" runs the application too, but prints the time of the first frame swapped once
// the session holds the cached findings; "cache N" writes a scan cache of N items in 40 findings
// where the application reads it ($XDG_DATA_HOME/Quillmoor); "load" reads that cache once, the
// way a launch does (a fresh process, so every page it touches is new), and prints the time it
// took and the page faults it cost.

#include <sys/resource.h>

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/shell/application.h"
#include "core/findings/findings_builder.h"
#include "core/session/session_loader.h"
#include "core/store/scan_cache.h"
#include "platform/support_folder.h"
#include "support/atomic_file.h"

namespace {

long long nowNs() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

void quitAfterFirstFrame(QQuickWindow* window) {
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] {
            std::printf("%lld\n", nowNs());
            std::fflush(stdout);
            QCoreApplication::exit(0);
        },
        Qt::SingleShotConnection);
}

int minimal(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nWindow { width: 1080; height: 720; visible: true; color: \"#f5f5f7\" }");
    if (engine.rootObjects().isEmpty()) return 1;
    quitAfterFirstFrame(qobject_cast<QQuickWindow*>(engine.rootObjects().first()));
    return QGuiApplication::exec();
}

// The first frame after the session has put the cached findings up.
void quitAfterFindingsShown(QQuickWindow* window) {
    auto* loader = qobject_cast<quillmoor::SessionLoader*>(
        qmlEngine(window)->rootContext()->contextProperty("sessionLoader").value<QObject*>());
    if (!loader) std::exit(3);
    auto armed = std::make_shared<bool>(false);
    // The steps on the way, on stderr: the session made (dependencies built), the findings in.
    const auto armWhenShown = [window, armed](quillmoor::QuillmoorSession* session) {
        if (*armed || session->findings().empty()) return;
        *armed = true;
        std::fprintf(stderr, "findings %lld\n", nowNs());
        quitAfterFirstFrame(window);
        window->update();
    };
    QObject::connect(loader, &quillmoor::SessionLoader::sessionChanged, window, [loader, window, armWhenShown] {
        quillmoor::QuillmoorSession* session = loader->session();
        if (!session) return;
        std::fprintf(stderr, "session %lld\n", nowNs());
        QObject::connect(session, &quillmoor::QuillmoorSession::findingsChanged, window,
                         [session, armWhenShown] { armWhenShown(session); });
        armWhenShown(session);
    });
}

int writeCache(int count) {
    using namespace quillmoor;
    RuleBook book = RuleBook::bundled();
    const std::string home = platform::homeFolder();
    std::vector<Hit> hits;
    const std::size_t rules = std::min<std::size_t>(book.rules.size(), 40);
    for (int i = 0; i < count; ++i) {
        const auto& rule = book.rules[static_cast<std::size_t>(i) % rules];
        hits.push_back(Hit{rule.id, home + "/r" + std::to_string(i % 40) + "/item" + std::to_string(i), 4096 + i,
                           static_cast<std::uint64_t>(i), Date::fromReference(700'000'000), false});
    }
    FindingsBuilder builder(book, home, TagContext{Date::now(), 60, 90, {}, {}, {}, {}});
    builder.add(hits);
    ScanCacheContents contents;
    contents.findings = builder.findings();
    contents.summary = ScanSummary{count, 1'000'000'000, 0, 2};
    contents.disk = DiskInfo{1'000'000'000, 500'000'000};
    if (!ensureFolder(platform::supportFolder())) return 1;
    ScanCache(platform::supportFolder() + "/scan-cache.json").save(contents);
    return 0;
}

int loadOnce() {
    using namespace quillmoor;
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const long long start = nowNs();
    const auto contents = ScanCache(platform::supportFolder() + "/scan-cache.json").load();
    const long long end = nowNs();
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    if (!contents) return 1;
    std::printf("load %.1f ms, %ld page faults\n", static_cast<double>(end - start) / 1e6,
                after.ru_minflt - before.ru_minflt);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const auto is = [&](const char* mode) { return argc >= 2 && std::strcmp(argv[1], mode) == 0; };
    if (is("minimal")) return minimal(argc, argv);
    if (is("app")) return quillmoor::runApplication(argc, argv, quitAfterFirstFrame);
    if (is("app-findings")) return quillmoor::runApplication(argc, argv, quitAfterFindingsShown);
    if (is("cache") && argc == 3) {
        QCoreApplication app(argc, argv);
        return writeCache(std::atoi(argv[2]));
    }
    if (is("load")) {
        QCoreApplication app(argc, argv);
        return loadOnce();
    }
    std::fprintf(stderr, "usage: quillmoor-first-frame-bench app|app-findings|minimal|cache N|load\n");
    return 2;
}
