// SPDX-License-Identifier: GPL-3.0-or-later
// The duplicates screen's speed figures, offscreen, with 5,000 sets of 3 copies:
//   first frame  the screen made over a found result until its first frame; the peer is a bare
//                ListView over 5,000 plain rows in the same window
//   toggle       one copy ticked: the model, the footer and the visible rows, to the next frame
//   moved        5,000 copies hidden after a move (one per set), in the model and its list
//   prepare      the check before the confirmation of 5,000 chosen copies (2,500 sets of 3 real
//                files, run with TMPDIR on a tmpfs): one trip off the GUI thread per set; the peer
//                is the same file checks run in one loop on one thread, the floor of the work
// Run with QT_QPA_PLATFORM=offscreen.

#include <sys/stat.h>
#include <time.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "app/views/duplicates/duplicates_model.h"
#include "app/views/duplicates/duplicates_screen_model.h"
#include "app/views/explore/explore_rules.h"
#include "qml_harness.h"
#include "test_session.h"

using namespace quillmoor;
using namespace quillmoor::testing;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// This thread's CPU time: under load from other processes it says what the work itself cost.
double threadCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::vector<DuplicateGroup> syntheticSets(const std::string& home, int sets) {
    std::vector<DuplicateGroup> groups;
    groups.reserve(std::size_t(sets));
    for (int i = 0; i < sets; ++i) {
        const std::string n = std::to_string(i);
        DuplicateGroup g{std::string(64 - n.size(), '0') + n, {}, home + "/Pictures/photo-" + n + ".jpg"};
        for (const char* folder : {"Pictures", "Downloads", "Desktop"}) {
            DuplicateFile file;
            file.path = home + "/" + folder + "/photo-" + n + ".jpg";
            file.bytes = 2'000'000;
            file.reclaimable = 2'000'000;
            file.modified = Date::fromUnix(1'750'000'000);
            g.files.push_back(file);
        }
        groups.push_back(std::move(g));
    }
    return groups;
}

DuplicatesModel::Finder returning(std::vector<DuplicateGroup> groups) {
    return [groups](const std::string&, const std::vector<std::string>&, std::int64_t,
                    const Duplicates::ProgressCallback&, const Duplicates::CancelCheck&) { return groups; };
}

double untilFrame(QQuickWindow& window, const std::function<void()>& act) {
    bool swapped = false;
    const auto c = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    const auto start = Clock::now();
    act();
    window.update();
    while (!swapped) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double took = ms(Clock::now() - start);
    QObject::disconnect(c);
    return took;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    constexpr int sets = 5'000;
    TestSession t;

    // First frame, and the peer: a bare list of as many rows in the same kind of window.
    std::vector<double> screenFrames, peerFrames;
    for (int round = 0; round < 5; ++round) {
        QmlHarness h;
        DuplicatesModel* model = h.context().store<DuplicatesModel>();
        model->setFinder(returning(syntheticSets(t.home, sets)));
        model->search(t.home, {});
        while (model->phase() != DuplicatesModel::Phase::found) QCoreApplication::processEvents();
        screenFrames.push_back(untilFrame(h.view(), [&] {
            h.load(QStringLiteral("DuplicatesScreen { width: 900; height: 640 }"));
            h.root()->setProperty("session", QVariant::fromValue<QObject*>(t.session.get()));
        }));
        QmlHarness peer;
        peerFrames.push_back(untilFrame(peer.view(), [&] {
            peer.load(
                QStringLiteral("ListView { width: 900; height: 640; model: 5000; "
                               "delegate: Text { required property int index; text: \"Set \" + index; height: 50 } }"));
        }));
    }
    std::printf("first frame, 5,000 sets: %.1f ms (bare ListView of 5,000 rows %.1f ms)\n", median(screenFrames),
                median(peerFrames));

    // Toggle and moved, on the shown screen.
    {
        QmlHarness h;
        DuplicatesModel* model = h.context().store<DuplicatesModel>();
        const auto groups = syntheticSets(t.home, sets);
        model->setFinder(returning(groups));
        model->search(t.home, {});
        while (model->phase() != DuplicatesModel::Phase::found) QCoreApplication::processEvents();
        h.load(QStringLiteral("DuplicatesScreen { width: 900; height: 640 }"));
        h.root()->setProperty("session", QVariant::fromValue<QObject*>(t.session.get()));
        auto* vm = h.root()->property("model").value<DuplicatesScreenModel*>();
        vm->toggleExpanded(QString::fromStdString(groups.front().id));
        QTest::qWait(300);
        std::vector<double> toggles;
        for (int i = 0; i < 40; ++i) {
            const auto& g = groups[std::size_t(i % 4)];
            toggles.push_back(untilFrame(
                h.view(), [&] { vm->toggle(QString::fromStdString(g.id), ExploreRules::rowKey(g.files[1].path)); }));
        }
        std::set<std::string> moved;
        for (const auto& g : groups) moved.insert(g.files[2].path);
        const double cpuStart = threadCpuMs();
        const auto start = Clock::now();
        model->moved(moved);
        const double movedMs = ms(Clock::now() - start);
        const double movedCpu = threadCpuMs() - cpuStart;
        const double movedFrame = untilFrame(h.view(), [] {});
        std::printf("toggle: %.2f ms to the frame (median of 40)\n", median(toggles));
        std::printf(
            "moved, 5,000 copies: %.1f ms in the model and list (GUI thread CPU %.1f ms), then %.1f ms to the "
            "frame\n",
            movedMs, movedCpu, movedFrame);
    }

    // The same move on a model no view shows: the model's own share.
    {
        const auto groups = syntheticSets(t.home, sets);
        DuplicatesModel model(returning(groups));
        model.search(t.home, {});
        while (model.phase() != DuplicatesModel::Phase::found) QCoreApplication::processEvents();
        std::set<std::string> moved;
        for (const auto& g : groups) moved.insert(g.files[2].path);
        const auto start = Clock::now();
        model.moved(moved);
        std::printf("moved, 5,000 copies, no view: %.1f ms\n", ms(Clock::now() - start));
    }

    // Prepare of 5,000 copies on real files: 2,500 sets of 3, two chosen in each.
    {
        std::vector<DuplicateGroup> groups;
        for (int i = 0; i < 2'500; ++i) {
            DuplicateGroup g{std::to_string(100'000 + i), {}, {}};
            for (const char* folder : {"Pictures", "Downloads", "Desktop"}) {
                const std::string dir = t.home + "/" + folder;
                std::filesystem::create_directories(dir);
                const std::string path = dir + "/p" + std::to_string(i) + ".jpg";
                if (FILE* f = std::fopen(path.c_str(), "w")) {
                    std::fputs("x", f);
                    std::fclose(f);
                }
                struct stat st {};
                ::lstat(path.c_str(), &st);
                DuplicateFile file;
                file.path = path;
                file.bytes = st.st_size;
                file.reclaimable = 4096;
                file.modified = Date::fromTimespec(st.st_mtim);
                file.created = file.modified;
                file.inode = st.st_ino;
                file.changed = Date::fromTimespec(st.st_ctim);
                g.files.push_back(file);
            }
            g.keep = g.files.front().path;
            groups.push_back(std::move(g));
        }
        DuplicatesModel model(returning(groups));
        RecentlyMoved store;
        DuplicatesScreenModel vm;
        vm.setStores(&model, &store);
        vm.setSession(t.session.get());
        model.search(t.home, {});
        while (model.phase() != DuplicatesModel::Phase::found) QCoreApplication::processEvents();
        const auto start = Clock::now();
        vm.prepare();
        while (vm.busy()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double prepareMs = ms(Clock::now() - start);
        const auto peerStart = Clock::now();
        int unchanged = 0;
        for (const auto& g : groups)
            for (const auto& f : g.files) unchanged += f.isUnchanged() ? 1 : 0;
        const double peerMs = ms(Clock::now() - peerStart);
        const int chosen = int(model.selected().size());
        const int checked = vm.pick()->confirm()->count();
        std::printf(
            "prepare, %d copies of %zu sets: %.0f ms, sheet with %d (peer: %d file checks in one loop %.0f ms)\n",
            chosen, groups.size(), prepareMs, checked, unchanged, peerMs);
        // A prepare that checked nothing took no time and says nothing of the goal.
        if (chosen != 2 * int(groups.size()) || checked != chosen) {
            std::fprintf(stderr, "prepare measured %d of %d chosen copies, not the %d it is meant to\n", checked,
                         chosen, 2 * int(groups.size()));
            return 1;
        }
    }
    return 0;
}
