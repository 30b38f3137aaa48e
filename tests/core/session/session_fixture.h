// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A session over a temporary home folder: scans the test drives event by event, in-memory
// defaults, a temporary ledger, cache and Trash, a settable clock, a scripted disk and the fake
// app registry.

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/clean/safety_gate.h"
#include "core/findings/pick.h"
#include "core/session/quillmoor_session.h"
#include "support/locked.h"
#include "test_support/fake_app_registry.h"
#include "test_support/temp_dir.h"

namespace quillmoor {

// Reaches the session's private steps for the few tests that drive them directly.
class SessionTestAccess {
public:
    using CleanerRun = QuillmoorSession::CleanerRun;
    static QCoro::Task<CleanReport> withProgress(QuillmoorSession& s, CleanerRun body, QUuid action = {}) {
        return s.withProgress(std::move(body), action);
    }
    static std::int64_t generation(const QuillmoorSession& s) { return s.scanGeneration_; }
    static bool rescanPending(const QuillmoorSession& s) { return s.rescanPending_; }
    static const QuillmoorSession::Findings& raw(const QuillmoorSession& s) { return *s.rawFindings_; }
    static void setPhase(QuillmoorSession& s, QuillmoorSession::Phase phase) { s.setPhase(std::move(phase)); }
    static void setInventory(QuillmoorSession& s, std::vector<AppInfo> apps, bool current) {
        s.appInventory_ = std::make_shared<const std::vector<AppInfo>>(std::move(apps));
        s.appInventoryReady_ = true;
        s.inventoryIsCurrent_ = current;
        s.checkingApps_ = false;
        s.refilter();
    }
};

namespace test {

// Every scan the session starts, in order; each is driven by the test.
class ScriptedScans {
public:
    struct Scan {
        AsyncStream<ScanEvent>::Continuation feed;
        QualityOfService priority = QualityOfService::userInitiated;
        std::int64_t bookVersion = 0;
        std::atomic<bool> terminated = false;
    };

    AsyncStream<ScanEvent> start(QualityOfService priority, const RuleBook& book) {
        auto [stream, continuation] = AsyncStream<ScanEvent>::make();
        auto scan = std::make_shared<Scan>();
        scan->feed = continuation;
        scan->priority = priority;
        scan->bookVersion = book.version;
        // A walk that is cancelled ends its stream, as the walker's does.
        std::weak_ptr<Scan> weak = scan;
        continuation.setOnTermination([weak] {
            if (const auto s = weak.lock()) {
                s->terminated = true;
                s->feed.finish();
            }
        });
        scans.push_back(scan);
        return std::move(stream);
    }
    ~ScriptedScans() {
        for (const auto& scan : scans) scan->feed.finish();
    }

    std::vector<std::shared_ptr<Scan>> scans;
};

inline Rule rule(std::string id, std::vector<std::string> patterns, CleanAction action, Safety safety = Safety::safe) {
    Rule r;
    r.id = std::move(id);
    r.name = r.id;
    r.patterns = std::move(patterns);
    r.action = action;
    r.safety = safety;
    return r;
}

// Counts the emissions of one signal.
class SignalCount {
public:
    template <typename Signal>
    SignalCount(QuillmoorSession* session, Signal signal) {
        connection_ = QObject::connect(session, signal, [this] { ++count_; });
    }
    ~SignalCount() { QObject::disconnect(connection_); }
    int count() const { return count_; }

private:
    int count_ = 0;
    QMetaObject::Connection connection_;
};

class SessionFixture : public ::testing::Test {
protected:
    SessionFixture() {
        ::chmod(dir.path().c_str(), 0755);
        home = dir.mkdir("home");
        dir.mkdir("home/Applications");
        dir.mkdir("support");
        book->version = 1;
        book->rules = {
            rule("caches", {".cache/*"}, CleanAction::deleteRegenerable),
            rule("downloads", {"Downloads/*"}, CleanAction::trash, Safety::review),
            rule("appLeftovers", {"Library/Application Support/*", "Library/Preferences/*"}, CleanAction::trash,
                 Safety::review),
            // The shipped rule's patterns: a Flatpak app's cache folder matches, never what is in it.
            rule("appCaches", {"Library/Caches/*", ".var/app/*/cache"}, CleanAction::deleteRegenerable),
            rule("oldInstallers", {"Installers/*"}, CleanAction::trash),
            rule("tools", {".tools/*"}, CleanAction::deleteRegenerable),
        };
        book->rules.back().tagger = Tagger::staleTool;
        ledger = std::make_shared<UndoLedger>(
            dir / "support/ledger.json", 604800, [this] { return clock.get(); }, trash, home);
    }

    ~SessionFixture() override {
        session.reset();
        drain();
    }

    // Waits until work already handed to the session's queues has run and its resumptions have
    // been delivered, so that coroutines of a destroyed session end before the test does.
    void drain() {
        for (DispatchQueue* queue : queues->all()) {
            std::atomic<bool> ran = false;
            queue->async([&ran] { ran = true; });
            waitUntil([&] { return ran.load(); });
        }
        settle(10);
    }

    QuillmoorSession::Deps deps() {
        QuillmoorSession::Deps d;
        d.queues = queues;
        d.scan = [this](QualityOfService priority, const RuleBook& b) { return scans.start(priority, b); };
        d.rules = [this] { return std::shared_ptr<const RuleBook>(currentBook.get()); };
        d.home = home;
        d.tagContext = TagContext{clock.get(),
                                  60,
                                  90,
                                  [this](const std::string& id) { return apps->isRunning(id); },
                                  [this](const std::string& id) { return apps->displayName(id); },
                                  {},
                                  {}};
        GateEnvironment env;
        env.appRoots = std::vector<std::string>{home + "/Applications"};
        env.isReadOnly = [](const std::string&) { return false; };
        env.isAppRunning = [this](const std::string& id) { return apps->isRunning(id); };
        env.trash = trash;
        env.ownFolders = std::vector<std::string>{dir / "support"};
        d.cleaner = std::make_shared<const Cleaner>(
            SafetyGate(home, home, env), ledger, [this] { return diskReading.get().available; }, trash, cleanerActions);
        d.ledger = ledger;
        d.cache = std::make_shared<const ScanCache>(dir / "support/scan-cache.json");
        d.disk = [this] { return diskReading.get(); };
        d.appRoots = {home + "/Applications"};
        d.now = [this] { return clock.get(); };
        d.defaults = defaults;
        d.appCopies = [this](const std::string& id) { return apps->copies(id); };
        d.isInstallRunning = [this](const std::string& path) { return installRunning && installRunning(path); };
        return d;
    }

    QuillmoorSession& make() {
        session = std::make_unique<QuillmoorSession>(deps());
        return *session;
    }
    // make() and a started session with nothing cached: ready.
    QuillmoorSession& ready() {
        make();
        QCoro::waitFor(session->start(false));
        return *session;
    }

    // Lets queued calls and resumptions run.
    static void settle(int rounds = 5) {
        for (int i = 0; i < rounds; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    static bool waitFor(const std::function<bool()>& done) { return waitUntil(done); }

    // A file (or folder) under home and the hit a scan would report for it.
    Hit hit(const std::string& ruleID, const std::string& relative, std::int64_t bytes, bool folder = false) {
        const std::string path = home + "/" + relative;
        if (folder) {
            std::filesystem::create_directories(path);
        } else if (!exists(path)) {
            dir.write("home/" + relative, "x");
        }
        struct stat st {};
        ::lstat(path.c_str(), &st);
        return Hit{ruleID, path, bytes, static_cast<std::uint64_t>(st.st_ino), Date::fromTimespec(st.st_mtim), folder};
    }

    ScriptedScans::Scan& scan(std::size_t i) { return *scans.scans.at(i); }
    ScriptedScans::Scan& lastScan() { return *scans.scans.back(); }
    static void batch(ScriptedScans::Scan& s, std::vector<Hit> hits, std::int64_t files = 1) {
        s.feed.yield(ScanBatch{std::move(hits), ScanProgress{files, files * 10, 0}});
    }
    static void finish(ScriptedScans::Scan& s, std::int64_t files = 1, ScanExtras extras = {}) {
        s.feed.yield(ScanFinished{ScanSummary{files, files * 10, 0, 1.5}, std::move(extras)});
        s.feed.finish();
    }
    // One whole scan of `hits`, awaited.
    void scanOnce(std::vector<Hit> hits) {
        auto task = session->rescan(QualityOfService::userInitiated);
        ASSERT_TRUE(waitFor([&] { return scans.scans.size() > before(); }));
        batch(lastScan(), std::move(hits));
        finish(lastScan());
        QCoro::waitFor(std::move(task));
    }
    std::size_t before() const { return startedBefore; }
    void expectScanStart() { startedBefore = scans.scans.size(); }

    static std::vector<std::string> paths(const QuillmoorSession::Findings& findings) {
        std::vector<std::string> out;
        for (const auto& f : findings)
            for (const auto& item : f.items) out.push_back(item.path);
        std::sort(out.begin(), out.end());
        return out;
    }

    // Every session of the test runs its work here, so that `drain` outlives them.
    std::shared_ptr<SessionQueues> queues = std::make_shared<SessionQueues>();
    TempDir dir;
    std::string home;
    std::shared_ptr<RuleBook> book = std::make_shared<RuleBook>();
    Locked<std::shared_ptr<const RuleBook>> currentBook{book};
    platform::Trash trash{dir / "home/.local/share/Trash"};
    std::shared_ptr<UndoLedger> ledger;
    std::shared_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    Locked<Date> clock{Date::fromUnix(1'750'000'000)};
    Locked<DiskInfo> diskReading{DiskInfo{1'000'000, 400'000}};
    // What the cleaner does to the files; the real operations unless a test sets one.
    CleanerActions cleanerActions;
    std::shared_ptr<platform::FakeAppRegistry> apps = std::make_shared<platform::FakeAppRegistry>();
    // Whether a program inside the given install is running; none is unless a test says so.
    std::function<bool(const std::string& installPath)> installRunning;
    ScriptedScans scans;
    std::size_t startedBefore = 0;
    std::unique_ptr<QuillmoorSession> session;
};

}  // namespace test
}  // namespace quillmoor
