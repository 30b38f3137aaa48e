// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <thread>
#include <utility>

#include "core/rules/rules_feed.h"
#include "core/session/data_folder_failure.h"
#include "session_fixture.h"
#include "support/dispatch_queue.h"

namespace quillmoor::test {
namespace {

void setModified(const std::string& path, double unixSeconds) {
    timespec times[2];
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(unixSeconds);
    times[1].tv_nsec = 0;
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// Worker threads the queues asked for, started only by startHeldWorkers().
Locked<std::vector<std::function<void()>>> heldWorkers;

void holdWorker(std::function<void()> body) {
    heldWorkers.withLock([&](auto& held) { held.push_back(std::move(body)); });
}

void startHeldWorkers() {
    auto held = heldWorkers.withLock([](auto& h) { return std::exchange(h, {}); });
    for (auto& body : held) std::thread(std::move(body)).detach();
}

TEST(SessionDeps, OlderThanReadsTheItemItselfNeverWhatALinkPointsAt) {
    TempDir dir;
    const Date now = Date::fromUnix(1'750'000'000);
    const auto check = QuillmoorSession::Deps::filterCheck(
        [now] { return now; }, [](const std::string&) { return std::vector<std::string>(); },
        std::make_shared<GoneApps>(dir.path()));
    const std::string old = dir.write("old");
    const std::string young = dir.write("young");
    const std::string exact = dir.write("exact");
    setModified(old, now.unix() - 31 * 86'400);
    setModified(young, now.unix() - 29 * 86'400);
    setModified(exact, now.unix() - 30 * 86'400);
    // A fresh link to an old file is young; the link's own time decides.
    const std::string link = dir.path() + "/link";
    ::symlink(old.c_str(), link.c_str());
    setModified(link, now.unix() - 86'400);

    struct Case {
        std::string path;
        bool passes;
    };
    for (const auto& c : std::vector<Case>{
             {old, true}, {young, false}, {exact, false}, {link, false}, {dir.path() + "/missing", false}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(check(RuleFilter::olderThan(30), c.path), c.passes);
    }
    // An app data folder whose only copy lies outside any Trash belongs to an installed app.
    const auto installed = QuillmoorSession::Deps::filterCheck(
        [now] { return now; }, [](const std::string&) { return std::vector<std::string>{"/Applications/T.app"}; },
        std::make_shared<GoneApps>(dir.path()));
    EXPECT_FALSE(installed(RuleFilter::uninstalledApp(), dir.path() + "/tld.maker.tool"));
    EXPECT_TRUE(check(RuleFilter::uninstalledApp(), dir.path() + "/tld.maker.tool"));
}

TEST(SessionDeps, AppRootsListTheSystemFolderFirst) {
    EXPECT_EQ(QuillmoorSession::Deps::defaultAppRoots("/home/u", false),
              (std::vector<std::string>{"/Applications", "/home/u/Applications"}));
    EXPECT_EQ(QuillmoorSession::Deps::defaultAppRoots("/home/u", true),
              std::vector<std::string>{"/home/u/Applications"});
    EXPECT_FALSE(QuillmoorSession::Deps::devHome());
}

// The loader builds the record on a worker thread; the feed's first check must still start on
// the GUI thread, whose event loop its network replies need.
TEST(SessionDeps, LiveBuildsOffTheGuiThreadAndChecksTheFeedOnIt) {
    TempDir dir;
    const std::string home = dir.mkdir("home");
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::unsetenv("XDG_CACHE_HOME");
    // Our own caches beside another program's.
    dir.write("home/.cache/Quillmoor/Quillmoor/qmlcache/main.qmlc", "q");
    dir.write("home/.cache/org.example.Other/blob", "b");
    // Settings of an app the session will know is gone, and of one it does not.
    dir.write("home/.config/gonetool/settings", "s");
    dir.write("home/.config/keptool/settings", "s");

    // A feed with a check due; its transport notes the thread it is asked on.
    auto askedOnGui = std::make_shared<std::atomic<int>>(-1);
    auto* gui = QThread::currentThread();
    HttpTransport transport;
    transport.send = [askedOnGui, gui](HttpRequest) -> QCoro::Task<HttpResult> {
        askedOnGui->store(QThread::currentThread() == gui ? 1 : 0);
        co_return HttpResult(HttpFailure{HttpFailure::Kind::network, "offline"});
    };
    const auto makeFeed = [transport](const std::string& folder, const RuleBook& bundled) {
        return std::make_shared<RulesFeed>(folder, bundled, "a2V5", "https://feed.invalid/rules/v1/", &Date::now,
                                           transport);
    };
    std::optional<QuillmoorSession::Deps> built;
    const auto scanQueues = std::make_shared<ScanQueues>();
    std::thread worker(
        [&] { built = QuillmoorSession::Deps::live(platform::UserDefaults::inMemory(), makeFeed, scanQueues); });
    worker.join();
    ASSERT_TRUE(waitUntil([&] { return askedOnGui->load() != -1; }));
    EXPECT_EQ(askedOnGui->load(), 1);
    ::setenv("HOME", savedHome.c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");

    ASSERT_TRUE(built);
    EXPECT_TRUE(exists(home + "/.local/share/Quillmoor"));
    EXPECT_FALSE(exists(home + "/.local/share/Quillmoor/rules"));  // made only when the feed first saves
    EXPECT_EQ(built->home, home);
    EXPECT_EQ(built->appRoots, (std::vector<std::string>{"/Applications", home + "/Applications"}));
    ASSERT_TRUE(built->rules && built->rules());
    EXPECT_EQ(built->rules()->version, RuleBook::bundled().version);
    EXPECT_TRUE(built->measure && built->recordHistory && built->inventory);
    EXPECT_EQ(built->disk().total > 0, true);

    // Its scans run on the queues it was given, which the session shares and quitting cancels. No
    // worker of the queues (none runs yet) starts until they are cancelled, so the scan cannot
    // have counted anything first however slow this thread is.
    EXPECT_EQ(built->scanQueues, scanQueues);
    DispatchQueue::setThreadStarter(&holdWorker);
    auto cancelled = built->scan(QualityOfService::utility, RuleBook::bundled());
    scanQueues->cancelAll();
    DispatchQueue::setThreadStarter(nullptr);
    startHeldWorkers();
    std::optional<ScanFinished> finished;
    while (auto event = cancelled.nextBlocking()) {
        if (auto* end = std::get_if<ScanFinished>(&*event)) finished = std::move(*end);
    }
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->summary.files, 0);

    // The scan finds the other program's cache, never ours, and the settings of the app the
    // session's record of gone apps names.
    ASSERT_TRUE(built->goneApps);
    built->goneApps->remember({"gonetool"});
    auto stream = built->scan(QualityOfService::utility, RuleBook::bundled());
    std::vector<std::string> found;
    while (auto event = stream.nextBlocking()) {
        if (const auto* batch = std::get_if<ScanBatch>(&*event)) {
            for (const auto& hit : batch->hits) found.push_back(hit.path);
        }
    }
    EXPECT_NE(std::find(found.begin(), found.end(), home + "/.cache/org.example.Other"), found.end());
    for (const auto& path : found) EXPECT_EQ(path.find("/.cache/Quillmoor"), std::string::npos) << path;
    EXPECT_NE(std::find(found.begin(), found.end(), home + "/.config/gonetool"), found.end());
    EXPECT_EQ(std::find(found.begin(), found.end(), home + "/.config/keptool"), found.end());
}

// A data folder that cannot be made says so in one sentence, with the folder as the user writes it
// and what to do; the system's wording stays in the log.
TEST(SessionDeps, AFolderThatCannotBeMadeIsSaidInPlainWords) {
    const std::string folder = "/home/ana/.local/share/Quillmoor";
    const struct {
        std::errc error;
        const char* said;
    } cases[] = {
        {std::errc::permission_denied,
         "Quillmoor can't create its data folder ~/.local/share/Quillmoor because you aren't allowed to write in "
         "~/.local/share; give your account write access to it, then open Quillmoor again."},
        {std::errc::read_only_file_system,
         "Quillmoor can't create its data folder ~/.local/share/Quillmoor because its disk is read-only; make the "
         "disk writable, then open Quillmoor again."},
        {std::errc::no_space_on_device,
         "Quillmoor can't create its data folder ~/.local/share/Quillmoor because the disk is full; free some space, "
         "then open Quillmoor again."},
        {std::errc::not_a_directory,
         "Quillmoor can't create its data folder ~/.local/share/Quillmoor because a file is in the way where a "
         "folder should be; move that file elsewhere, then open Quillmoor again."},
        {std::errc::io_error,
         "Quillmoor can't create its data folder ~/.local/share/Quillmoor; check that you can write in "
         "~/.local/share, then open Quillmoor again."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dataFolderFailure(folder, "/home/ana", std::make_error_code(c.error)), c.said);
    EXPECT_EQ(dataFolderFailure("/srv/data/Quillmoor", "/home/ana", std::make_error_code(std::errc::io_error)),
              "Quillmoor can't create its data folder /srv/data/Quillmoor; check that you can write in /srv/data, "
              "then open Quillmoor again.");

    // Building the session's record in a home whose data folder is taken by a file.
    TempDir dir;
    const std::string home = dir.mkdir("home");
    dir.write("home/.local/share", "not a folder");
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    std::string said;
    try {
        QuillmoorSession::Deps::live(platform::UserDefaults::inMemory());
    } catch (const std::exception& e) {
        said = e.what();
    }
    ::setenv("HOME", savedHome.c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(said,
              "Quillmoor can't create its data folder ~/.local/share/Quillmoor because a file is in the way where a "
              "folder should be; move that file elsewhere, then open Quillmoor again.");
}

}  // namespace
}  // namespace quillmoor::test
