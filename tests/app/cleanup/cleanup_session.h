// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The cleanup screens' test fixtures: rules and items, and a real session over a temporary home
// whose scans report the hits a test sets.

#include <qcoro/qcorotask.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>

#include "app/views/cleanup/cleanup_model.h"
#include "core/clean/safety_gate.h"
#include "core/session/quillmoor_session.h"
#include "qml_harness.h"
#include "support/locked.h"

namespace quillmoor::testing {

inline Rule rule(std::string id, std::string pattern, CleanAction action, Safety safety = Safety::safe,
                 RuleGroup group = RuleGroup::everyone) {
    Rule r;
    r.id = id;
    r.name = id;
    r.explanation = "Files " + id + " keeps";
    r.patterns = {std::move(pattern)};
    r.action = action;
    r.safety = safety;
    r.group = group;
    return r;
}

inline FindingItem item(std::string path, std::int64_t bytes, bool locked = false) {
    FindingItem i;
    i.name = path.substr(path.rfind('/') + 1);
    i.path = std::move(path);
    i.bytes = bytes;
    i.locked = locked;
    return i;
}

// A real session over a temporary home whose scans report the hits the test sets, at once.
class TestSession {
public:
    TestSession() {
        ::chmod(dir.path().toUtf8().constData(), 0755);
        home = (dir.path() + "/home").toStdString();
        QDir().mkpath(QString::fromStdString(home + "/Applications"));
        QDir().mkpath(dir.path() + "/support");
        book->version = 1;
        book->rules = {
            rule("caches", ".cache/*", CleanAction::deleteRegenerable),
            rule("downloads", "Downloads/*", CleanAction::trash, Safety::review),
            rule("tools", ".tools/*", CleanAction::deleteRegenerable, Safety::safe, RuleGroup::developer),
        };
        trash = platform::Trash(home + "/.local/share/Trash");
        ledger = std::make_shared<UndoLedger>(
            dir.path().toStdString() + "/support/ledger.json", 604800, [] { return Date::fromUnix(1'750'000'000); },
            trash, home);

        QuillmoorSession::Deps d;
        d.scan = [this](QualityOfService, const RuleBook&) {
            auto [stream, feed] = AsyncStream<ScanEvent>::make();
            feed.yield(ScanBatch{hits, ScanProgress{1234, 10, 0}});
            feed.yield(ScanFinished{ScanSummary{1234, 10, 0, 1.0}, {}});
            feed.finish();
            return std::move(stream);
        };
        d.rules = [this] { return std::shared_ptr<const RuleBook>(book); };
        d.home = home;
        d.tagContext = TagContext{Date::fromUnix(1'750'000'000), 60, 90, {}, {}, {}, {}};
        GateEnvironment env;
        env.appRoots = std::vector<std::string>{home + "/Applications"};
        env.isReadOnly = [](const std::string&) { return false; };
        env.isAppRunning = [](const std::string&) { return false; };
        env.trash = trash;
        env.ownFolders = std::vector<std::string>{dir.path().toStdString() + "/support"};
        d.cleaner = std::make_shared<const Cleaner>(
            SafetyGate(home, home, env), ledger,
            [this] {
                // A test may hold the clean here, mid-way, to look at the screen.
                // (never on the GUI thread, and never for long).
                for (int i = 0; i < 1000 && hold.load() && QThread::currentThread() != qApp->thread(); ++i)
                    QThread::msleep(5);
                return disk.get().available;
            },
            trash);
        d.ledger = ledger;
        d.cache = std::make_shared<const ScanCache>(dir.path().toStdString() + "/support/scan-cache.json");
        d.disk = [this] { return disk.get(); };
        d.appRoots = {home + "/Applications"};
        d.now = [] { return Date::fromUnix(1'750'000'000); };
        d.defaults = platform::UserDefaults::inMemory();
        d.appCopies = [](const std::string&) { return std::vector<std::string>{}; };
        session = std::make_unique<QuillmoorSession>(std::move(d));
        QCoro::waitFor(session->start(false));
    }

    // A file under home of `bytes` and the hit a scan reports for it.
    Hit hit(const std::string& ruleID, const std::string& relative, std::int64_t bytes) {
        const std::string path = home + "/" + relative;
        QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
        QFile file(QString::fromStdString(path));
        file.open(QIODevice::WriteOnly);
        file.write("x");
        file.close();
        struct stat st {};
        ::lstat(path.c_str(), &st);
        return Hit{ruleID, path, bytes, std::uint64_t(st.st_ino), Date::fromTimespec(st.st_mtim), false};
    }

    // A home with something of every kind: caches, downloads (to review) and a developer tool.
    std::vector<Hit> sampleHits() {
        return {hit("caches", ".cache/thumbnails", 3'400'000'000), hit("caches", ".cache/pip", 820'000'000),
                hit("downloads", "Downloads/Setup-2.4.deb", 1'250'000'000),
                hit("downloads", "Downloads/holiday.zip", 2'300'000'000), hit("tools", ".tools/node-v18", 640'000'000)};
    }

    void scan(std::vector<Hit> found) {
        hits = std::move(found);
        QCoro::waitFor(session->rescan(QualityOfService::userInitiated));
    }

    QTemporaryDir dir;
    std::string home;
    std::shared_ptr<RuleBook> book = std::make_shared<RuleBook>();
    platform::Trash trash;
    std::shared_ptr<UndoLedger> ledger;
    Locked<DiskInfo> disk{DiskInfo{100'000'000'000, 40'000'000'000}};
    std::vector<Hit> hits;
    std::atomic<bool> hold = false;
    std::unique_ptr<QuillmoorSession> session;
};

// The cleanup screen over `t`'s session in `h`; its view model, or null when it did not load.
inline CleanupModel* showCleanupScreen(QmlHarness& h, TestSession& t) {
    if (!h.load(QStringLiteral("CleanupScreen { width: 760; height: 720 }"))) return nullptr;
    h.root()->setProperty("session", QVariant::fromValue<QObject*>(t.session.get()));
    return h.root()->property("model").value<CleanupModel*>();
}

// Ticks every item of `findingID` and cleans what is ticked; returns once the results are up.
inline bool cleanWith(TestSession& t, CleanupModel& model, const QString& findingID) {
    model.setSession(t.session.get());
    if (!findingID.isEmpty()) model.toggleAll(findingID);
    model.requestClean();
    if (!model.confirming()) return false;
    model.clean();
    return QTest::qWaitFor([&] { return model.resultReady(); }, 10000);
}

}  // namespace quillmoor::testing
