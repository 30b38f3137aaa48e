// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_session.h"

#include <qcoro/qcorotask.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <utility>

#include "core/clean/safety_gate.h"
#include "patient_waits.h"
#include "settled.h"

namespace quillmoor::testing {

// Builds a working session on a temporary home out of closures over the fixture's own fields, so a
// test that changes `hits`, `extras`, `disk` or `clockSeconds` is seen by the next call that reads
// them. The constructor lays out the folders, fills the dependencies, lets `adjust` override them,
// then makes and starts the session. Scans read no disk: `report` feeds them the fields, either at
// once or, for held scans, from `releaseScans`.
Rule rule(std::string id, std::string pattern, CleanAction action, Safety safety, RuleGroup group) {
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

FindingItem item(std::string path, std::int64_t bytes, bool locked) {
    FindingItem i;
    // Taken before `path` is moved from. Without a slash `rfind` gives npos, and npos + 1 wraps to
    // 0, so the whole path becomes the name.
    i.name = path.substr(path.rfind('/') + 1);
    i.path = std::move(path);
    i.bytes = bytes;
    i.locked = locked;
    return i;
}

// The lambda captures `this` before the members exist, but it runs only inside the other
// constructor's body, when they do. `storage` and `apps` are read at each measurement, so a test
// may set them later.
TestSession::TestSession(bool measures)
    : TestSession([this, measures](QuillmoorSession::Deps& d) {
          if (!measures) return;
          d.measure = [this](const QuillmoorSession::MeasureRequest&) {
              return std::optional(QuillmoorSession::Measured{storage.get(), apps, std::nullopt, {}});
          };
      }) {}

TestSession::TestSession(const std::function<void(QuillmoorSession::Deps&)>& adjust) {
    ::chmod(dir.path().toUtf8().constData(), 0755);
    // The home is a folder inside `dir`, so that "support", with the ledger and the scan cache,
    // lies beside it and not in it.
    home = (dir.path() + "/home").toStdString();
    QDir().mkpath(QString::fromStdString(home + "/Applications"));
    QDir().mkpath(dir.path() + "/support");
    book->version = 1;
    book->rules = {
        rule("caches", ".cache/*", CleanAction::deleteRegenerable),
        rule("downloads", "Downloads/*", CleanAction::trash, Safety::review),
        rule("tools", ".tools/*", CleanAction::deleteRegenerable, Safety::safe, RuleGroup::developer),
    };
    // Set before the ledger, the gate's environment and the cleaner, which are all built from it.
    trash = platform::Trash(home + "/.local/share/Trash");
    // The ledger's clock stands still: advancing `clockSeconds` moves the session's time but not
    // the ledger's.
    ledger = std::make_shared<UndoLedger>(
        dir.path().toStdString() + "/support/ledger.json", 604800, [] { return Date::fromUnix(1'750'000'000); }, trash,
        home);

    QuillmoorSession::Deps d;
    d.scan = [this](QualityOfService, const RuleBook&) {
        auto [stream, feed] = AsyncStream<ScanEvent>::make();
        // A held feed leaves its stream open and empty; otherwise every event is in the stream
        // before the caller receives it.
        if (holdScans)
            heldScans.push_back(feed);
        else
            report(feed);
        // The move must be spelled out: a structured binding is not moved implicitly on return.
        return std::move(stream);
    };
    d.rules = [this] { return std::shared_ptr<const RuleBook>(book); };
    d.home = home;
    d.tagContext = TagContext{Date::fromUnix(1'750'000'000), 60, 90, {}, {}, {}, {}};
    // Fixed answers and folders under `dir` keep the applications and processes of the machine
    // running the test out of the result.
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
            // Read after the hold, so a change to `disk` made while the clean waits is what gets
            // returned.
            return disk.get().available;
        },
        trash);
    d.ledger = ledger;
    d.cache = std::make_shared<const ScanCache>(dir.path().toStdString() + "/support/scan-cache.json");
    d.disk = [this] { return disk.get(); };
    d.appRoots = {home + "/Applications"};
    d.now = [this] { return Date::fromUnix(1'750'000'000 + clockSeconds.load()); };
    d.defaults = platform::UserDefaults::inMemory();
    d.appCopies = [](const std::string&) { return std::vector<std::string>{}; };
    // Runs after every default is set, so it can replace any of them; an empty function is skipped
    // because calling one throws.
    if (adjust) adjust(d);
    session = std::make_unique<QuillmoorSession>(std::move(d));
    QCoro::waitFor(session->start(false));
}

// Members go in reverse order: `session`, declared last, is destroyed first, while the fields its
// closures read still exist.
TestSession::~TestSession() = default;

// Copies `hits` and `extras`, so a later scan reports the same again. The progress figures are
// constants and do not follow from the hits.
void TestSession::report(const AsyncStream<ScanEvent>::Continuation& feed) const {
    feed.yield(ScanBatch{hits, ScanProgress{1234, 10, 0}});
    feed.yield(ScanFinished{ScanSummary{1234, 10, 0, 1.0}, extras});
    feed.finish();
}

void TestSession::releaseScans() {
    // The list is emptied before any feed reports, so a scan that starts meanwhile is held in a
    // fresh list instead of growing the one being looped over. `holdScans` is left as it is.
    for (const auto& feed : std::exchange(heldScans, {})) report(feed);
}

Hit TestSession::hit(const std::string& ruleID, const std::string& relative, std::int64_t bytes) {
    const std::string path = home + "/" + relative;
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
    QFile file(QString::fromStdString(path));
    file.open(QIODevice::WriteOnly);
    file.write("x");
    file.close();
    struct stat st {};
    ::lstat(path.c_str(), &st);
    // The size is the one claimed, though the file holds one byte; inode and modification time are
    // the real ones, read after the file is closed.
    return Hit{ruleID, path, bytes, std::uint64_t(st.st_ino), Date::fromTimespec(st.st_mtim), false};
}

std::vector<Hit> TestSession::sampleHits() {
    return {hit("caches", ".cache/thumbnails", 3'400'000'000), hit("caches", ".cache/pip", 820'000'000),
            hit("downloads", "Downloads/Setup-2.4.deb", 1'250'000'000),
            hit("downloads", "Downloads/holiday.zip", 2'300'000'000), hit("tools", ".tools/node-v18", 640'000'000)};
}

// `hits` stays set, so rescans the session starts by itself report the same until a test changes
// it.
void TestSession::scan(std::vector<Hit> found) {
    hits = std::move(found);
    QCoro::waitFor(session->rescan(QualityOfService::userInitiated));
}

bool settled(TestSession& t) {
    // Idle is checked twice because the session can be idle between the end of a move and the
    // posted call that starts its rescan.
    const auto idle = [&t] { return !t.session->isBusy(); };
    return waitFor(idle) && postedCallsHandled() && waitFor(idle);
}

}  // namespace quillmoor::testing
