// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/clean/cleaner.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>

#include "core/rules/rule_book.h"
#include "gate_fixture.h"
#include "platform/tree_size.h"
#include "support/path_text.h"
#include "test_support/ci.h"
#include "test_support/listening_socket.h"
#include "test_support/log_capture.h"
#include "test_support/remove_tree.h"

namespace quillmoor {
namespace {

namespace fs = std::filesystem;
using test::makeRule;

class CleanerTest : public ::testing::Test {
protected:
    Cleaner cleaner(CleanerActions actions = {}) {
        return Cleaner(
            f.gate(), ledger, [this] { return available.load(); }, trash, std::move(actions));
    }
    CleanItem entry(const std::string& relative, Rule rule) { return {f.item(relative), std::move(rule)}; }

    test::GateFixture f;
    platform::Trash trash{f.home + "/.local/share/Trash"};
    std::shared_ptr<UndoLedger> ledger =
        std::make_shared<UndoLedger>(f.dir / "support/ledger.json", 604800, &Date::now, trash, f.home);
    std::atomic<std::int64_t> available{1000};
};

// The progress a receiver is told, and a bounded wait for what it shows: a delete that waits for
// the progress to show its step is a slow delete seen while it goes. A wait the progress never
// answers gives up, and so does every wait after it.
class Watch {
public:
    Cleaner::Progress receiver() {
        return [this](const CleanProgress& p) {
            std::lock_guard lock(mutex_);
            seen_.push_back(p);
            told_.notify_all();
        };
    }
    template <typename Shown>
    bool waitUntil(Shown shown) {
        std::unique_lock lock(mutex_);
        if (gaveUp_) return false;
        gaveUp_ = !told_.wait_for(lock, std::chrono::seconds(20), [&] { return shown(seen_); });
        return !gaveUp_;
    }
    std::vector<CleanProgress> seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    bool gaveUp() {
        std::lock_guard lock(mutex_);
        return gaveUp_;
    }

private:
    std::mutex mutex_;
    std::condition_variable told_;
    std::vector<CleanProgress> seen_;
    bool gaveUp_ = false;
};

// True when the label named `name` before any item had ended.
bool namedWhileAllRun(const std::vector<CleanProgress>& seen, const std::string& name) {
    return std::any_of(seen.begin(), seen.end(),
                       [&](const CleanProgress& p) { return p.done == 0 && p.current == name; });
}

// True when neither figure ever goes back.
bool onlyGrows(const std::vector<CleanProgress>& seen) {
    for (std::size_t i = 1; i < seen.size(); ++i) {
        if (seen[i].bytesCleaned < seen[i - 1].bytesCleaned || seen[i].bytesRemoved < seen[i - 1].bytesRemoved)
            return false;
    }
    return true;
}

TEST_F(CleanerTest, DeletesMovesEmptiesAndRefusesInOneBatch) {
    f.dir.write("home/.cache/app/blob", std::string(5000, 'c'));
    f.dir.write("home/Downloads/old.iso", "iso");
    f.dir.write("home/.local/share/Trash/files/junk", "j");
    f.dir.write("home/.local/share/Trash/info/junk.trashinfo", "[Trash Info]\n");
    f.dir.write("home/Documents/Old", "d");
    f.dir.write("home/notes.txt", "n");
    std::vector<CleanItem> items{
        entry(".cache/app", makeRule({".cache/*"})),
        entry("Downloads/old.iso", makeRule({"Downloads/*.iso"}, CleanAction::trash)),
        entry(".local/share/Trash/files/junk", makeRule({".local/share/Trash/files/*"}, CleanAction::emptyTrash)),
        entry("Documents/Old", makeRule({"Documents/*"})),
        entry("notes.txt", makeRule({"*.txt"}, CleanAction::none)),
        entry("vanished", makeRule({"*"})),
    };
    items[0].item.bytes = 100;
    items[1].item.bytes = 20;
    items[2].item.bytes = 3;

    std::vector<CleanProgress> seen;
    std::mutex mutex;
    available = 1000;
    auto task = cleaner().clean(items, [&](const CleanProgress& p) {
        std::lock_guard lock(mutex);
        seen.push_back(p);
        available = 1200;
    });
    const CleanReport report = QCoro::waitFor(task);

    EXPECT_EQ(report.deletedBytes, 100);
    EXPECT_EQ(report.trashedBytes, 20);
    EXPECT_EQ(report.emptiedBytes, 3);
    EXPECT_EQ(report.measuredFreed, 200);
    EXPECT_EQ(report.cleanedIDs, (std::set<std::string>{items[0].item.path, items[1].item.path, items[2].item.path}));
    EXPECT_EQ(report.failures, (std::map<std::string, std::string>{
                                   {items[3].item.path, "Protected location"},
                                   {items[4].item.path, "Not something Quillmoor cleans"},
                                   {items[5].item.path, "Changed since the scan \u2014 skipped"},
                               }));
    EXPECT_TRUE(report.permissionDenied.empty());
    EXPECT_FALSE(fs::exists(f.home + "/.cache/app"));
    EXPECT_FALSE(fs::exists(f.home + "/.local/share/Trash/info/junk.trashinfo"));
    EXPECT_TRUE(fs::exists(f.home + "/Documents/Old"));

    const auto entries = QCoro::waitFor(ledger->entries(report.batch));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].original, items[1].item.path);
    EXPECT_EQ(entries[0].trashed, f.home + "/.local/share/Trash/files/old.iso");
    EXPECT_EQ(entries[0].inode, LedgerEntry::inodeAt(entries[0].trashed));
    EXPECT_EQ(entries[0].bytes, 20);

    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().done, 0);
    EXPECT_EQ(seen.back().done, 6);
    EXPECT_EQ(seen.back().total, 6);
    EXPECT_FALSE(seen.back().current);
    EXPECT_EQ(seen.back().bytesCleaned, 123);
    EXPECT_EQ(seen.back().bytesRemoved, 103);
    // Each report tells the paths cleaned since the one before: together every path, each once.
    std::multiset<std::string> told;
    for (const auto& progress : seen) told.insert(progress.cleaned.begin(), progress.cleaned.end());
    EXPECT_EQ(std::set<std::string>(told.begin(), told.end()), report.cleanedIDs);
    EXPECT_EQ(told.size(), report.cleanedIDs.size());

    // Undo puts the moved item back.
    const auto restored = QCoro::waitFor(ledger->restore(report.batch));
    EXPECT_EQ(restored.restored.size(), 1u);
    EXPECT_TRUE(fs::exists(items[1].item.path));
}

TEST_F(CleanerTest, EmptyBatchDeliversOneProgress) {
    int calls = 0;
    CleanProgress last(99);
    available = 50;
    const auto report = QCoro::waitFor(cleaner().clean({}, [&](const CleanProgress& p) {
        ++calls;
        last = p;
    }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(last, CleanProgress(0));
    EXPECT_EQ(report.cleanedBytes(), 0);
    EXPECT_EQ(report.measuredFreed, 0);
    EXPECT_TRUE(report.failures.empty() && report.cleanedIDs.empty());
}

TEST_F(CleanerTest, AtMostFourDeletionsAtOnceAndMovesAfterAll) {
    std::vector<CleanItem> items;
    for (int i = 0; i < 5; ++i) {
        f.dir.write("home/c/" + std::to_string(i), "x");
        items.push_back(entry("c/" + std::to_string(i), makeRule({"c/*"})));
    }
    f.dir.write("home/t", "x");
    items.insert(items.begin() + 2, entry("t", makeRule({"t"}, CleanAction::trash)));

    std::atomic<int> running{0};
    std::atomic<int> peak{0};
    std::atomic<int> finished{0};
    std::atomic<int> finishedAtMove{-1};
    CleanerActions actions;
    actions.remove = [&](const GateTarget&, const platform::RemovedBytes&) -> std::optional<platform::FileError> {
        const int now = ++running;
        int expected = peak.load();
        while (now > expected && !peak.compare_exchange_weak(expected, now)) {
        }
        // The first deletions wait for each other (the patient bound at most), so that a slow start
        // of one of them on a loaded machine cannot hide the limit.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::patientWaitMs);
        while (peak.load() < 4 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        --running;
        ++finished;
        return std::nullopt;
    };
    actions.moveToTrash = [&](const GateTarget&, const platform::Trash::BeforeMove&) {
        finishedAtMove = finished.load();
        return platform::Trash::Moved{};  // moved, destination unknown
    };
    const auto report = QCoro::waitFor(cleaner(actions).clean(items));
    EXPECT_EQ(peak.load(), 4);
    EXPECT_EQ(finishedAtMove.load(), 5);
    EXPECT_EQ(report.cleanedIDs.size(), 6u);
    // A move without a known destination counts but cannot be undone.
    EXPECT_EQ(report.trashedBytes, items[2].item.bytes);
    EXPECT_TRUE(QCoro::waitFor(ledger->all()).empty());
}

// A folder of many small files deleted slowly: its bytes are told as its files go, not only at
// its end, the label names it while it runs (not an item already done), and the last value is
// the exact total.
TEST_F(CleanerTest, ProgressFollowsTheBytesOfAFolderWhileItIsDeleted) {
    std::int64_t folderBytes = 0;
    for (int i = 0; i < 40; ++i) {
        const auto file = f.dir.write("home/.cache/big/f" + std::to_string(i), std::string(1000 + 75 * i, 'x'));
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        folderBytes += std::int64_t(st.st_blocks) * 512;
    }
    f.dir.write("home/.cache/first", "1");
    f.dir.write("home/.cache/last", "2");
    std::vector<CleanItem> items{entry(".cache/first", makeRule({".cache/*"})),
                                 entry(".cache/big", makeRule({".cache/*"})),
                                 entry(".cache/last", makeRule({".cache/*"}))};
    items[0].item.bytes = 100;
    items[1].item.bytes = folderBytes;
    items[2].item.bytes = 100;

    std::mutex mutex;
    std::condition_variable told;
    std::vector<CleanProgress> seen;
    std::int64_t newest = 0;
    int newestDone = 0;
    bool stalled = false;
    CleanerActions actions;
    actions.remove = [&](const GateTarget& t, const platform::RemovedBytes& removed) {
        if (!t.path.ends_with("/big")) return platform::removeItem(t.path, {t.device, t.inode}, false, removed);
        // Each file waits until the progress shows it, with the two small items done: a slow
        // delete, seen while it goes. A progress that never shows it ends the waits.
        std::int64_t gone = 0;
        return platform::removeItem(t.path, {t.device, t.inode}, false, [&](std::int64_t bytes) {
            removed(bytes);
            gone += bytes;
            std::unique_lock lock(mutex);
            if (stalled) return;
            stalled = !told.wait_for(lock, std::chrono::seconds(20),
                                     [&] { return newestDone == 2 && newest >= 200 + std::min(gone, folderBytes); });
        });
    };
    const auto report = QCoro::waitFor(cleaner(actions).clean(items, [&](const CleanProgress& p) {
        std::lock_guard lock(mutex);
        seen.push_back(p);
        newest = p.bytesCleaned;
        newestDone = p.done;
        told.notify_all();
    }));

    EXPECT_EQ(report.cleanedIDs.size(), 3u);
    EXPECT_FALSE(stalled);
    EXPECT_FALSE(fs::exists(f.home + "/.cache/big"));
    const std::string big = CleanProgress::displayName(items[1].item);
    int midway = 0;
    for (const auto& p : seen) {
        if (p.done != 2) continue;
        EXPECT_EQ(p.current, big) << p.bytesCleaned;
        EXPECT_LE(p.bytesCleaned, 200 + folderBytes);
        if (p.bytesCleaned > 200 && p.bytesCleaned < 200 + folderBytes) ++midway;
    }
    EXPECT_GE(midway, 10);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().bytesCleaned, 200 + folderBytes);
    EXPECT_EQ(seen.back().bytesRemoved, 200 + folderBytes);
    EXPECT_EQ(seen.back().done, 3);
    EXPECT_FALSE(seen.back().current);
}

// Two caches deleted side by side: the label names each while both run, not only the first.
TEST_F(CleanerTest, ItemsCleanedAtOnceAreEachNamed) {
    f.dir.write("home/.cache/bigapp/blob", "b");
    f.dir.write("home/.cache/second-app/blob", "s");
    const std::vector<CleanItem> items{entry(".cache/bigapp", makeRule({".cache/*"})),
                                       entry(".cache/second-app", makeRule({".cache/*"}))};
    Watch watch;
    CleanerActions actions;
    actions.remove = [&](const GateTarget& t, const platform::RemovedBytes& removed) {
        watch.waitUntil([](const std::vector<CleanProgress>& seen) {
            return namedWhileAllRun(seen, "bigapp") && namedWhileAllRun(seen, "second-app");
        });
        return platform::removeItem(t.path, {t.device, t.inode}, false, removed);
    };
    const auto report = QCoro::waitFor(cleaner(actions).clean(items, watch.receiver()));

    EXPECT_EQ(report.cleanedIDs.size(), 2u);
    EXPECT_FALSE(watch.gaveUp());
    const auto seen = watch.seen();
    for (const char* name : {"bigapp", "second-app"}) EXPECT_TRUE(namedWhileAllRun(seen, name)) << name;
    ASSERT_FALSE(seen.empty());
    EXPECT_FALSE(seen.back().current);
}

// A tree of folders without a file (a package manager's folders): its figure grows as its folders
// go, instead of waiting at nothing and jumping at the end.
TEST_F(CleanerTest, ProgressGrowsWithTheFoldersOfATree) {
    const std::string tree = f.home + "/.cache/tree";
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 3; ++j)
            fs::create_directories(tree + "/p" + std::to_string(i) + "/lib/d" + std::to_string(j));
    }
    std::int64_t treeBytes = 0;
    const auto blocks = [](const fs::path& p) {
        struct stat st {};
        return ::lstat(p.c_str(), &st) == 0 ? std::int64_t(st.st_blocks) * 512 : 0;
    };
    treeBytes += blocks(tree);
    for (const auto& e : fs::recursive_directory_iterator(tree)) treeBytes += blocks(e.path());
    if (treeBytes == 0) GTEST_SKIP() << "this file system gives folders no blocks of their own";
    std::vector<CleanItem> items{entry(".cache/tree", makeRule({".cache/*"}))};
    items[0].item.bytes = treeBytes;

    Watch watch;
    CleanerActions actions;
    actions.remove = [&](const GateTarget& t, const platform::RemovedBytes& removed) {
        std::int64_t gone = 0;
        return platform::removeItem(t.path, {t.device, t.inode}, false, [&](std::int64_t bytes) {
            removed(bytes);
            gone += bytes;
            watch.waitUntil([&](const std::vector<CleanProgress>& seen) {
                return !seen.empty() && seen.back().bytesCleaned >= std::min(gone, treeBytes);
            });
        });
    };
    const auto report = QCoro::waitFor(cleaner(actions).clean(items, watch.receiver()));

    EXPECT_EQ(report.cleanedIDs.size(), 1u);
    EXPECT_FALSE(watch.gaveUp());
    EXPECT_FALSE(fs::exists(tree));
    const auto seen = watch.seen();
    const auto midway = std::count_if(seen.begin(), seen.end(), [&](const CleanProgress& p) {
        return p.done == 0 && p.bytesCleaned > 0 && p.bytesCleaned < treeBytes;
    });
    EXPECT_GE(midway, 10);
    EXPECT_TRUE(onlyGrows(seen));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().bytesCleaned, treeBytes);
}

// An item that fails after part of it was deleted keeps those bytes in the figures and in the
// report's freed bytes (they are free now): the figures never go back, and the report says what
// failed.
TEST_F(CleanerTest, AnItemFailingMidwayKeepsWhatItDeleted) {
    f.dir.write("home/.cache/half/blob", "h");
    f.dir.write("home/.cache/whole", "w");
    std::vector<CleanItem> items{entry(".cache/half", makeRule({".cache/*"})),
                                 entry(".cache/whole", makeRule({".cache/*"}))};
    items[0].item.bytes = 1000;
    items[1].item.bytes = 100;
    Watch watch;
    CleanerActions actions;
    actions.remove = [&](const GateTarget& t,
                         const platform::RemovedBytes& removed) -> std::optional<platform::FileError> {
        if (!t.path.ends_with("/half")) return platform::removeItem(t.path, {t.device, t.inode}, false, removed);
        removed(400);
        watch.waitUntil(
            [](const std::vector<CleanProgress>& seen) { return !seen.empty() && seen.back().bytesCleaned >= 400; });
        return platform::FileError::posix(EIO, "delete", t.path);
    };
    const auto report = QCoro::waitFor(cleaner(actions).clean(items, watch.receiver()));

    EXPECT_TRUE(report.failures.contains(f.home + "/.cache/half"));
    EXPECT_EQ(report.cleanedIDs, std::set<std::string>{f.home + "/.cache/whole"});
    EXPECT_FALSE(watch.gaveUp());
    const auto seen = watch.seen();
    EXPECT_TRUE(onlyGrows(seen));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().bytesCleaned, 500);
    EXPECT_EQ(seen.back().bytesRemoved, 500);
    EXPECT_EQ(seen.back().done, 2);
    // The report agrees: what went of the failed item is freed too, and it says of which item.
    EXPECT_EQ(report.deletedBytes, 500);
    EXPECT_EQ(report.partlyRemoved, (std::map<std::string, std::int64_t>{{f.home + "/.cache/half", 400}}));
}

// A deletion that a folder keeps from finishing counts what stayed (files and bytes) and names the
// folder that can't be changed, whether it is the item or a folder inside it; the rest of the item
// goes. With the shipped caches rule, as the home's owner: as root the case runs as nobody.
TEST(CleanerAsUser, WhatAFolderKeepsIsCountedAndTheFolderNamed) {
    if (const auto status = test::rerunAsNobody()) {
        EXPECT_EQ(*status, 0);
        return;
    }
    if (::geteuid() == 0) QUILLMOOR_SKIP_OUTSIDE_CI("root deletes in every folder, and there is no user nobody");
    test::GateFixture f;
    const Rule caches = *RuleBook::bundled().rule("userCaches");
    f.dir.write("home/.cache/appx/sub/locked1.bin", std::string(8000, 'a'));
    f.dir.write("home/.cache/appx/sub/locked2.bin", std::string(20000, 'b'));
    f.dir.write("home/.cache/flat/f.bin", std::string(3000, 'f'));
    f.dir.write("home/.cache/mixed/free.bin", std::string(9000, 'm'));
    f.dir.write("home/.cache/mixed/kept/k.bin", std::string(5000, 'k'));
    const auto blocks = [&](const std::string& relative) {
        struct stat st {};
        ::lstat((f.home + "/" + relative).c_str(), &st);
        return std::int64_t(st.st_blocks) * 512;
    };
    const std::vector<std::string> locked{".cache/appx/sub", ".cache/flat", ".cache/mixed/kept"};
    for (const auto& folder : locked) ::chmod((f.home + "/" + folder).c_str(), 0555);
    std::vector<CleanItem> items;
    for (const char* name : {".cache/appx", ".cache/flat", ".cache/mixed"}) items.push_back({f.item(name), caches});
    platform::Trash trash(f.home + "/.local/share/Trash");
    auto ledger = std::make_shared<UndoLedger>(f.dir / "support/ledger.json", 604800, &Date::now, trash, f.home);
    const auto report = QCoro::waitFor(Cleaner(
                                           f.gate(), ledger, [] { return std::int64_t{0}; }, trash)
                                           .clean(items));
    for (const auto& folder : locked) ::chmod((f.home + "/" + folder).c_str(), 0755);

    const std::string appx = f.home + "/.cache/appx";
    const std::string flat = f.home + "/.cache/flat";
    const std::string mixed = f.home + "/.cache/mixed";
    EXPECT_TRUE(report.cleanedIDs.empty());
    EXPECT_EQ(report.failures,
              (std::map<std::string, std::string>{{appx, "\u201csub\u201d inside can't be changed"},
                                                  {flat, "\u201cflat\u201d can't be changed"},
                                                  {mixed, "\u201ckept\u201d inside can't be changed"}}));
    EXPECT_EQ(report.stayed,
              (std::map<std::string, CleanReport::Stayed>{
                  {appx, {2, blocks(".cache/appx/sub/locked1.bin") + blocks(".cache/appx/sub/locked2.bin")}},
                  {flat, {1, blocks(".cache/flat/f.bin")}},
                  {mixed, {1, blocks(".cache/mixed/kept/k.bin")}}}));
    EXPECT_FALSE(fs::exists(mixed + "/free.bin"));  // the rest of the item went
    const auto format = [](std::int64_t bytes) { return std::to_string(bytes) + " B"; };
    EXPECT_EQ(CleanCopy::skipReason(report, appx, format),
              std::to_string(report.stayed.at(appx).files) + " files (" + format(report.stayed.at(appx).bytes) +
                  ") stayed \u2014 \u201csub\u201d inside can't be changed");
    EXPECT_EQ(CleanCopy::skipReason(report, flat, format),
              "1 file (" + format(report.stayed.at(flat).bytes) + ") stayed \u2014 \u201cflat\u201d can't be changed");
}

// A delete of an item whose socket the scan already left out of the offer takes what was offered
// and is done: the socket stays, and the bytes told are the bytes that went.
TEST_F(CleanerTest, ADeleteThatLeavesOnlyWhatTheScanKeptIsDone) {
    f.dir.write("home/.cache/mixed/data/free.bin", std::string(20000, 'm'));
    const std::string sock = f.dir.mkdir("home/.cache/mixed/run") + "/bus";
    const test::ListeningSocket listening(sock);
    ASSERT_TRUE(listening.listening());
    const platform::TreeSize size = platform::measuredTree(f.home + "/.cache/mixed");
    ASSERT_GT(size.unremovable, 0);
    CleanItem mixed = entry(".cache/mixed", makeRule({".cache/*"}));
    mixed.item.bytes = size.bytes - size.unremovable;
    mixed.item.unremovableBytes = size.unremovable;
    mixed.item.hold = size.hold;
    const auto report = QCoro::waitFor(cleaner().clean({mixed}));
    EXPECT_EQ(report.cleanedIDs, std::set<std::string>{f.home + "/.cache/mixed"});
    EXPECT_TRUE(report.failures.empty());
    EXPECT_EQ(report.deletedBytes, mixed.item.bytes);
    EXPECT_TRUE(test::ListeningSocket::accepts(sock));
    EXPECT_FALSE(fs::exists(f.home + "/.cache/mixed/data"));
}

// A delete that meets something held the scan did not see (a named pipe made since, in a folder
// the scan offered whole) is no success: the item is partly cleaned, what went counts as freed,
// and the reason names the pipe. With the shipped caches rule.
TEST_F(CleanerTest, ADeleteThatLeavesMoreThanTheScanKeptIsPartlyCleanedAndNamesWhatStayed) {
    const Rule caches = *RuleBook::bundled().rule("userCaches");
    f.dir.write("home/.cache/mixed/data/free.bin", std::string(20000, 'm'));
    f.dir.write("home/.cache/mixed/late/old.bin", std::string(9000, 'o'));
    const std::string sock = f.dir.mkdir("home/.cache/mixed/run") + "/bus";
    const test::ListeningSocket listening(sock);
    ASSERT_TRUE(listening.listening());
    const platform::TreeSize size = platform::measuredTree(f.home + "/.cache/mixed");
    ASSERT_GT(size.unremovable, 0);
    CleanItem mixed = entry(".cache/mixed", caches);
    mixed.item.bytes = size.bytes - size.unremovable;
    mixed.item.unremovableBytes = size.unremovable;
    mixed.item.hold = size.hold;
    // After the scan: a pipe where the scan saw only what could go.
    const std::string pipe = f.home + "/.cache/mixed/late/pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    const auto report = QCoro::waitFor(cleaner().clean({mixed}));
    const std::string path = f.home + "/.cache/mixed";
    EXPECT_TRUE(report.cleanedIDs.empty());
    EXPECT_EQ(report.failures,
              (std::map<std::string, std::string>{
                  {path, "2 sockets, pipes or device nodes inside may be in use, \u201clate/pipe\u201d among them"}}));
    ASSERT_TRUE(report.partlyRemoved.contains(path));
    EXPECT_GT(report.partlyRemoved.at(path), 0);
    EXPECT_EQ(report.deletedBytes, report.partlyRemoved.at(path));
    const auto format = [](std::int64_t bytes) { return std::to_string(bytes) + " B"; };
    EXPECT_EQ(CleanCopy::skipReason(report, path, format), report.failures.at(path));
    EXPECT_FALSE(fs::exists(path + "/data") || fs::exists(path + "/late/old.bin"));
    EXPECT_TRUE(test::ListeningSocket::accepts(sock));
    EXPECT_TRUE(fs::exists(pipe));
}

// Nothing is moved to the Trash with a socket in it, nor a socket itself: a program listening on
// it would lose it. The sentence names what holds it back.
TEST_F(CleanerTest, ASocketAndAFolderHoldingOneStayOutOfTheTrash) {
    const std::string sock = f.dir.mkdir("home/Old/run") + "/app.sock";
    const test::ListeningSocket inFolder(sock);
    f.dir.write("home/Old/notes.txt", "n");
    const std::string lone = f.home + "/lone.sock";
    const test::ListeningSocket alone(lone);
    ASSERT_TRUE(inFolder.listening() && alone.listening());
    f.dir.write("home/Fine/a.txt", "a");
    const auto report = QCoro::waitFor(cleaner().trashPicks({{f.item("Old"), PickKind::userFile},
                                                             {f.item("lone.sock"), PickKind::userFile},
                                                             {f.item("Fine"), PickKind::userFile}},
                                                            QUuid::createUuid()));
    EXPECT_EQ(report.cleanedIDs, std::set<std::string>{f.home + "/Fine"});
    EXPECT_EQ(report.failures,
              (std::map<std::string, std::string>{
                  {f.home + "/Old",
                   "Couldn't move \u201cOld\u201d to the Trash: \u201crun/app.sock\u201d inside is a socket a program "
                   "may be listening on \u2014 nothing was moved."},
                  {lone,
                   "Couldn't move \u201clone.sock\u201d to the Trash: \u201clone.sock\u201d is a socket a program may "
                   "be listening on \u2014 it stays where it is."}}));
    EXPECT_TRUE(report.permissionDenied.empty());
    EXPECT_TRUE(test::ListeningSocket::accepts(sock));
    EXPECT_TRUE(test::ListeningSocket::accepts(lone));
    EXPECT_TRUE(fs::exists(f.home + "/Old/notes.txt"));
}

TEST_F(CleanerTest, PermissionRefusalsOfMovesAreMarked) {
    f.dir.write("home/a", "a");
    f.dir.write("home/b", "b");
    CleanerActions actions;
    const auto refusal =
        platform::FileError::wrapping(EIO, "Couldn't move it.", platform::FileError::posix(EACCES, "move", "/x"));
    actions.moveToTrash = [&](const GateTarget&, const platform::Trash::BeforeMove&) {
        return platform::Trash::Moved{{}, refusal};
    };
    actions.remove = [&](const GateTarget&, const platform::RemovedBytes&) { return std::optional(refusal); };
    const auto report = QCoro::waitFor(
        cleaner(actions).clean({entry("a", makeRule({"a"}, CleanAction::trash)), entry("b", makeRule({"b"}))}));
    EXPECT_EQ(report.failures.size(), 2u);
    EXPECT_EQ(report.failures.at(f.home + "/a"), "Couldn't move it.");
    EXPECT_EQ(report.permissionDenied, std::set<std::string>{f.home + "/a"});
    EXPECT_FALSE(Cleaner::isPermissionDenied(platform::FileError::posix(EROFS, "move", "/x")));
}

// A move happens only once its journal line is written; a ledger that cannot be saved afterwards
// loses nothing: the item counts as cleaned, the report says the ledger was not saved, and the
// entry waits in the journal for the next save.
TEST_F(CleanerTest, LedgerErrorsAreToldAsTheyAre) {
    f.dir.write("blocker", "file");
    auto unjournaled = std::make_shared<UndoLedger>(f.dir / "blocker/ledger.json", 604800, &Date::now, trash, f.home);
    f.dir.write("home/a", "a");
    const auto refused = QCoro::waitFor(Cleaner(
                                            f.gate(), unjournaled, [] { return std::int64_t{0}; }, trash)
                                            .clean({entry("a", makeRule({"a"}, CleanAction::trash))}));
    EXPECT_TRUE(refused.cleanedIDs.empty());
    EXPECT_EQ(refused.failures.at(f.home + "/a"),
              "Couldn't move \u201ca\u201d to the Trash: its undo record could not be written.");
    EXPECT_TRUE(fs::exists(f.home + "/a")) << "nothing moved without its record";

    QCoro::waitFor(ledger->all());
    f.dir.write("support/ledger.json/occupied", "a folder where the file goes: every save fails");
    const auto report = QCoro::waitFor(cleaner().clean({entry("a", makeRule({"a"}, CleanAction::trash))}));
    EXPECT_EQ(report.cleanedIDs, std::set<std::string>{f.home + "/a"});
    EXPECT_TRUE(report.failures.empty());
    ASSERT_TRUE(report.ledgerError);
    EXPECT_EQ(report.ledgerFile, ledger->file());
    EXPECT_GT(report.trashedBytes, 0);

    fs::remove_all(f.dir / "support/ledger.json");
    const auto reopened =
        std::make_shared<UndoLedger>(f.dir / "support/ledger.json", 604800, &Date::now, trash, f.home);
    EXPECT_EQ(QCoro::waitFor(reopened->restore(report.batch)).restored.size(), 1u);
    EXPECT_TRUE(fs::exists(f.home + "/a"));
}

// The gate checked a path; a folder on it swapped for a link before the delete must not redirect it.
TEST_F(CleanerTest, AFolderSwappedForALinkAfterTheCheckIsNotFollowed) {
    f.dir.write("home/cache/sub/item", "x");
    const auto outside = f.dir.write("outside/sub/item", "precious");
    CleanerActions actions;
    actions.remove = [&](const GateTarget& target, const platform::RemovedBytes&) {
        fs::rename(f.home + "/cache", f.home + "/cache-old");
        fs::create_directory_symlink(f.dir / "outside", f.home + "/cache");
        return platform::removeItem(target.path, {target.device, target.inode});
    };
    const auto report = QCoro::waitFor(cleaner(actions).clean({entry("cache/sub/item", makeRule({"cache/**"}))}));
    EXPECT_EQ(report.failures.at(f.home + "/cache/sub/item"), "Changed since the scan \u2014 skipped");
    EXPECT_TRUE(fs::exists(outside));
}

TEST_F(CleanerTest, PicksGoToTheTrashUnderTheCallersBatch) {
    f.dir.write("home/Videos/clip.mkv", "v");
    f.dir.mkdir("home/Documents");
    const QUuid batch = QUuid::createUuid();
    std::vector<PickedItem> picks{{*pickItem(f.home + "/Videos/clip.mkv"), PickKind::userFile},
                                  {*pickItem(f.home + "/Documents"), PickKind::userFile}};
    const auto report = QCoro::waitFor(cleaner().trashPicks(picks, batch));
    EXPECT_EQ(report.batch, batch);
    EXPECT_EQ(report.cleanedIDs, std::set<std::string>{f.home + "/Videos/clip.mkv"});
    EXPECT_EQ(report.failures.at(f.home + "/Documents"), "Protected location");
    EXPECT_EQ(QCoro::waitFor(ledger->entries(batch)).size(), 1u);
    EXPECT_EQ(Cleaner::reason(GateError::ownerRunning("org.x"), "Editor"), "Quit Editor first");
    EXPECT_EQ(Cleaner::reason(GateError::outsideHome(), "x"), "Outside your home folder");
}

// Moves to the Trash run one after another in batch order, whatever folders they lie in, so an item
// never races another inside or around it; each item's ".trashinfo" is written before it moves,
// and the ledger holds the batch in batch order.
TEST_F(CleanerTest, MovesRunOneAfterAnotherInBatchOrder) {
    std::vector<PickedItem> picks;
    for (int i = 0; i < 12; ++i) {
        const std::string relative = "stuff/f" + std::to_string(i % 4) + "/item" + std::to_string(i);
        f.dir.write("home/" + relative, relative);
        picks.push_back({*pickItem(f.home + "/" + relative), PickKind::userFile});
    }
    std::mutex mutex;
    int running = 0;
    int peak = 0;
    bool infoMissing = false;
    std::vector<std::string> order;  // of the moves as they started
    CleanerActions actions;
    actions.moveToTrash = [&](const GateTarget& t, const platform::Trash::BeforeMove& hook) {
        {
            std::lock_guard lock(mutex);
            peak = std::max(peak, ++running);
            order.push_back(t.path);
        }
        const auto checkInfo = [&](const std::string& trashed, const std::string& date) {
            const std::string info = trash.homeFolder() + "/info/" + std::string(lastComponent(trashed)) + ".trashinfo";
            if (!fs::exists(info)) {
                std::lock_guard lock(mutex);
                infoMissing = true;
            }
            return hook(trashed, date);
        };
        // Long enough that moves run side by side would meet even on a loaded machine.
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        auto moved = trash.moveToTrash(t.path, {t.device, t.inode}, checkInfo);
        std::lock_guard lock(mutex);
        --running;
        return moved;
    };
    const QUuid batch = QUuid::createUuid();
    const auto report = QCoro::waitFor(cleaner(actions).trashPicks(picks, batch));
    EXPECT_EQ(report.cleanedIDs.size(), picks.size());
    EXPECT_FALSE(infoMissing);
    EXPECT_EQ(peak, 1);
    std::vector<std::string> expected;
    for (const auto& pick : picks) expected.push_back(pick.item.path);
    EXPECT_EQ(order, expected);
    const auto entries = QCoro::waitFor(ledger->entries(batch));
    ASSERT_EQ(entries.size(), picks.size());
    for (std::size_t i = 0; i < picks.size(); ++i) {
        EXPECT_EQ(entries[i].original, picks[i].item.path) << i;
        EXPECT_TRUE(fs::exists(entries[i].trashed)) << i;
        EXPECT_FALSE(fs::exists(picks[i].item.path)) << i;
    }
    EXPECT_FALSE(fs::exists(ledger->journalFile()));  // folded into the saved ledger
}

// An item whose operation throws is a failed item with a reason; the rest of the batch is cleaned.
TEST_F(CleanerTest, AThrowingItemFailsAloneAndTheBatchGoesOn) {
    for (const char* name : {"a", "b", "c", "d"}) f.dir.write(std::string("home/") + name, name);
    CleanerActions actions;
    actions.remove = [](const GateTarget& t, const platform::RemovedBytes&) -> std::optional<platform::FileError> {
        if (t.path.ends_with("/a")) throw std::runtime_error("injected");
        return platform::removeItem(t.path, {t.device, t.inode});
    };
    actions.moveToTrash = [this](const GateTarget& t,
                                 const platform::Trash::BeforeMove& hook) -> platform::Trash::Moved {
        if (t.path.ends_with("/c")) throw 42;
        return trash.moveToTrash(t.path, {t.device, t.inode}, hook);
    };
    CleanProgress last(0);
    std::mutex mutex;
    const auto report = QCoro::waitFor(cleaner(actions).clean(
        {entry("a", makeRule({"a"})), entry("b", makeRule({"b"})), entry("c", makeRule({"c"}, CleanAction::trash)),
         entry("d", makeRule({"d"}, CleanAction::trash))},
        [&](const CleanProgress& p) {
            std::lock_guard lock(mutex);
            last = p;
        }));
    EXPECT_EQ(report.cleanedIDs, (std::set<std::string>{f.home + "/b", f.home + "/d"}));
    EXPECT_EQ(report.failures, (std::map<std::string, std::string>{
                                   {f.home + "/a", "Couldn't clean \u201ca\u201d: something unexpected went wrong."},
                                   {f.home + "/c", "Couldn't clean \u201cc\u201d: something unexpected went wrong."},
                               }));
    EXPECT_TRUE(fs::exists(f.home + "/a"));
    EXPECT_FALSE(fs::exists(f.home + "/b"));
    EXPECT_EQ(QCoro::waitFor(ledger->entries(report.batch)).size(), 1u);
    std::lock_guard lock(mutex);
    EXPECT_EQ(last.done, 4);
}

// Starting a batch returns at once, whatever the progress receiver does meanwhile.
TEST_F(CleanerTest, StartingABatchNeverWaitsForTheProgressReceiver) {
    f.dir.write("home/a", "a");
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> receiverReturned{false};
    auto task = cleaner().clean({entry("a", makeRule({"a"}))}, [&](const CleanProgress&) {
        released.wait_for(std::chrono::seconds(3));
        receiverReturned = true;
    });
    EXPECT_FALSE(receiverReturned.load());
    release.set_value();
    const auto report = QCoro::waitFor(task);
    EXPECT_EQ(report.cleanedIDs, std::set<std::string>{f.home + "/a"});
}

// Deleting, checking a pick and emptying the Trash walk without recursion: a tree 20,000 folders
// deep (paths ten times PATH_MAX) is handled whole, never a crash or a half-deleted tree.
TEST_F(CleanerTest, TreesOfAnyDepthAreDeletedPickedAndEmptied) {
    constexpr int depth = 20'000;
    ASSERT_TRUE(test::makeDeepTree(f.home + "/.cache/deep", depth));
    ASSERT_TRUE(test::makeDeepTree(f.home + "/Videos/deep", depth));
    ASSERT_TRUE(test::makeDeepTree(f.home + "/Videos/album", depth, "Old.photoslibrary"));

    const auto deleted = QCoro::waitFor(cleaner().clean({entry(".cache/deep", makeRule({".cache/*"}))}));
    EXPECT_EQ(deleted.cleanedIDs, std::set<std::string>{f.home + "/.cache/deep"});
    EXPECT_FALSE(fs::exists(fs::symlink_status(f.home + "/.cache/deep")));

    const QUuid batch = QUuid::createUuid();
    const auto picked = QCoro::waitFor(cleaner().trashPicks({{*pickItem(f.home + "/Videos/deep"), PickKind::userFile},
                                                             {*pickItem(f.home + "/Videos/album"), PickKind::userFile}},
                                                            batch));
    EXPECT_EQ(picked.cleanedIDs, std::set<std::string>{f.home + "/Videos/deep"});
    EXPECT_EQ(picked.failures.at(f.home + "/Videos/album"), "Protected location");
    ASSERT_EQ(QCoro::waitFor(ledger->entries(batch)).size(), 1u);

    QCoro::waitFor(ledger->emptyFromTrash(batch));
    EXPECT_TRUE(QCoro::waitFor(ledger->all()).empty());
    EXPECT_FALSE(fs::exists(fs::symlink_status(f.home + "/.local/share/Trash/files/deep")));
    EXPECT_FALSE(fs::exists(f.home + "/.local/share/Trash/info/deep.trashinfo"));
    EXPECT_FALSE(platform::removeItem(f.home + "/Videos/album", {}));
}

// When our own empty-Trash rule deletes an item we trashed, its undo entry goes with it.
TEST_F(CleanerTest, EmptyingTheTrashDropsTheUndoEntriesOfWhatItDeleted) {
    f.dir.write("home/old.log", "l");
    f.dir.write("home/keep.log", "k");
    const auto trashed = QCoro::waitFor(cleaner().clean({entry("old.log", makeRule({"*.log"}, CleanAction::trash)),
                                                         entry("keep.log", makeRule({"*.log"}, CleanAction::trash))}));
    ASSERT_EQ(QCoro::waitFor(ledger->entries(trashed.batch)).size(), 2u);

    const auto emptied = QCoro::waitFor(cleaner().clean({entry(
        ".local/share/Trash/files/old.log", makeRule({".local/share/Trash/files/*"}, CleanAction::emptyTrash))}));
    EXPECT_EQ(emptied.cleanedIDs.size(), 1u);
    const auto left = QCoro::waitFor(ledger->all());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].original, f.home + "/keep.log");
}

// A caller that drops the task does not stop the batch: it finishes and records its undo entries.
TEST_F(CleanerTest, ADroppedBatchStillFinishesAndRecordsItsEntries) {
    f.dir.write("home/a", "a");
    { auto dropped = cleaner().clean({entry("a", makeRule({"a"}, CleanAction::trash))}); }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::patientWaitMs);
    while (QCoro::waitFor(ledger->all()).empty() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(QCoro::waitFor(ledger->all()).size(), 1u);
}

// Quitting stops a batch before its next item, waits for the item in flight and its undo entry,
// and never waits for an item that stays blocked. Each case runs in a child process that exits.
TEST_F(CleanerTest, QuitStopsBeforeTheNextItemAndExitNeverWaitsForAStalledOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    f.dir.write("home/a", "a");
    f.dir.write("home/b", "b");
    std::atomic<int> started{0};
    const auto waitForStart = [&] {
        while (started.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };

    EXPECT_EXIT(
        {
            ::alarm(2 * test::patientWaitMs / 1000);  // a hang ends here, as a failure
            CleanerActions actions;
            actions.moveToTrash = [&](const GateTarget& t, const platform::Trash::BeforeMove& hook) {
                if (++started == 1) std::this_thread::sleep_for(std::chrono::milliseconds(300));
                return trash.moveToTrash(t.path, {t.device, t.inode}, hook);
            };
            const Cleaner quitting = cleaner(actions);
            auto task = quitting.clean(
                {entry("a", makeRule({"a"}, CleanAction::trash)), entry("b", makeRule({"b"}, CleanAction::trash))});
            const test::LogCapture log("quillmoor.clean");
            waitForStart();
            // The item in flight ends on its own: a limit no stall of a busy machine reaches.
            const bool finished = QCoro::waitFor(quitting.shutdown(std::chrono::milliseconds(test::patientWaitMs)));
            const CleanReport report = QCoro::waitFor(task);
            // The log line says "Not cleaned" once, before the reason.
            const bool sound =
                finished && started.load() == 1 && report.cleanedIDs == std::set<std::string>{f.home + "/a"} &&
                report.failures.at(f.home + "/b") == "Quillmoor was quitting" &&
                log.count("Not cleaned: Quillmoor was quitting") == 1 && log.count("Not cleaned: Not cleaned") == 0 &&
                QCoro::waitFor(ledger->entries(report.batch)).size() == 1;
            test::removeTree(f.dir.path());  // this child's own fixture, which std::exit leaves
            std::exit(sound ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");

    EXPECT_EXIT(
        {
            ::alarm(2 * test::patientWaitMs / 1000);  // a hang ends here, as a failure
            CleanerActions actions;
            actions.moveToTrash = [&](const GateTarget&, const platform::Trash::BeforeMove&) -> platform::Trash::Moved {
                ++started;
                ::pause();  // as if blocked in the kernel on a hung mount
                return {};
            };
            const Cleaner stalled = cleaner(actions);
            auto task = stalled.clean({entry("a", makeRule({"a"}, CleanAction::trash))});
            waitForStart();
            const bool finished = QCoro::waitFor(stalled.shutdown(std::chrono::milliseconds(200)));
            test::removeTree(f.dir.path());
            std::exit(finished ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Two cleaners in one process (two sessions, or a test beside the app): one quitting neither waits
// for the other's batch nor stops it, and the other's picked folders are still walked.
TEST_F(CleanerTest, OneCleanerQuittingLeavesAnotherGoingOn) {
    f.dir.write("home/Videos/clip.mkv", "clip");
    f.dir.write("home/Videos/Old/inner/take.mkv", "take");
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<int> started{0};
    CleanerActions actions;
    actions.moveToTrash = [&, released](const GateTarget& t, const platform::Trash::BeforeMove& hook) {
        if (++started == 1) released.wait();
        return trash.moveToTrash(t.path, {t.device, t.inode}, hook);
    };
    const Cleaner quitting = cleaner();
    const Cleaner going = cleaner(actions);
    // One folder: the second pick moves after the first, so after the other cleaner's quit.
    std::vector<PickedItem> picks{{f.item("Videos/clip.mkv"), PickKind::userFile},
                                  {f.item("Videos/Old"), PickKind::userFile}};
    auto task = going.trashPicks(picks, QUuid::createUuid());
    while (started.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    EXPECT_TRUE(QCoro::waitFor(quitting.shutdown(std::chrono::seconds(5))));
    release.set_value();
    const CleanReport report = QCoro::waitFor(task);
    EXPECT_EQ(report.cleanedIDs, (std::set<std::string>{f.home + "/Videos/clip.mkv", f.home + "/Videos/Old"}));
    EXPECT_TRUE(report.failures.empty()) << report.failures.begin()->second;
}

// A process killed at any moment of a batch of moves leaves every item it moved to the Trash with
// its undo entry, and undo puts each back byte for byte. Each run is a child process that kills
// itself with SIGKILL at a random move: before its journal line, between that line and the move,
// right after the move, or at a random time.
TEST(CleanerKilled, EveryItemMovedHasItsUndoEntryWhenTheProcessDies) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr int items = 1000;
    constexpr int runs = 5;
    // The child re-runs this body: it finds the folder the parent made through the environment,
    // and only the parent prepares and checks.
    constexpr const char* sharedVariable = "QUILLMOOR_KILLED_BATCH_FOLDER";
    const bool child = std::getenv(sharedVariable) != nullptr;
    std::optional<test::TempDir> dir;
    if (!child) dir.emplace();
    const std::string root = child ? std::getenv(sharedVariable) : dir->path();
    if (!child) ::setenv(sharedVariable, root.c_str(), 1);
    std::mt19937 random(std::random_device{}());

    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE(run);
        const std::string home = root + "/run" + std::to_string(run) + "/home";
        const std::string ledgerFile = root + "/run" + std::to_string(run) + "/support/ledger.json";
        const platform::Trash trash(home + "/.local/share/Trash");
        const auto content = [](int i) {
            return "item " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), '.');
        };
        if (!child) {
            fs::create_directories(home + "/stuff");
            for (int i = 0; i < items; ++i) std::ofstream(home + "/stuff/" + std::to_string(i)) << content(i);
        }
        const int killAt = std::uniform_int_distribution<int>(1, items)(random);
        const int phase = run == runs - 1 ? 3 : run % 3;
        const int delayMs = std::uniform_int_distribution<int>(0, 3000)(random);
        EXPECT_EXIT(
            {
                ::alarm(120);
                GateEnvironment env;
                env.appRoots = std::vector<std::string>{home + "/Applications"};
                env.isReadOnly = [](const std::string&) { return false; };
                env.trash = trash;
                env.ownFolders = std::vector<std::string>{home + "/.local/share/Quillmoor"};
                auto ledger = std::make_shared<UndoLedger>(ledgerFile, 604800, &Date::now, trash, home);
                std::atomic<int> moves{0};
                CleanerActions actions;
                actions.moveToTrash = [&](const GateTarget& t, const platform::Trash::BeforeMove& hook) {
                    const bool last = ++moves == killAt;
                    const auto journalThenDie = [&](const std::string& trashed, const std::string& date) {
                        if (last && phase == 0) ::raise(SIGKILL);  // its info file written, nothing else
                        auto refused = hook(trashed, date);
                        if (last && phase == 1) ::raise(SIGKILL);
                        return refused;
                    };
                    auto moved = trash.moveToTrash(t.path, {t.device, t.inode}, journalThenDie);
                    if (last && phase == 2) ::raise(SIGKILL);
                    return moved;
                };
                if (phase == 3) {
                    std::thread([delayMs] {
                        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                        ::raise(SIGKILL);
                    }).detach();
                }
                std::vector<PickedItem> picks;
                for (int i = 0; i < items; ++i) {
                    picks.push_back({*pickItem(home + "/stuff/" + std::to_string(i)), PickKind::userFile});
                }
                const Cleaner cleaner(
                    SafetyGate(home, home, env), ledger, [] { return std::int64_t{0}; }, trash, actions);
                QCoro::waitFor(cleaner.trashPicks(std::move(picks), QUuid::createUuid()));
                ::raise(SIGKILL);  // the batch and its record were quicker than the random moment
            },
            ::testing::KilledBySignal(SIGKILL), "");
        if (child) continue;

        // Every item in the Trash has its entry; undo brings each back as it was.
        UndoLedger ledger(ledgerFile, 604800, &Date::now, trash, home);
        const auto entries = QCoro::waitFor(ledger.all());
        std::set<std::string> recorded;
        std::set<QUuid> batches;
        for (const auto& e : entries) {
            recorded.insert(e.trashed);
            batches.insert(e.batch);
        }
        // A kill before the first move leaves no Trash folder at all.
        const std::string trashFiles = home + "/.local/share/Trash/files";
        fs::create_directories(trashFiles);
        int inTrash = 0;
        for (const auto& item : fs::directory_iterator(trashFiles)) {
            ++inTrash;
            EXPECT_TRUE(recorded.contains(item.path().string())) << item.path() << " has no undo entry";
        }
        EXPECT_EQ(entries.size(), static_cast<std::size_t>(inTrash));
        for (const QUuid& batch : batches) {
            const auto report = QCoro::waitFor(ledger.restore(batch));
            EXPECT_TRUE(report.skipped.empty());
            EXPECT_FALSE(report.saveError);
        }
        EXPECT_TRUE(fs::is_empty(trashFiles));
        for (int i = 0; i < items; ++i) {
            ASSERT_EQ(test::slurp(home + "/stuff/" + std::to_string(i)), content(i)) << i;
        }
    }
    if (!child) ::unsetenv(sharedVariable);
}

}  // namespace
}  // namespace quillmoor
