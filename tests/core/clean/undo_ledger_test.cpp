// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/clean/undo_ledger.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLoggingCategory>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "support/atomic_file.h"
#include "support/error_text.h"
#include "test_support/remove_tree.h"
#include "test_support/temp_dir.h"

namespace quillmoor {
namespace {

namespace fs = std::filesystem;

using test::exists;
using test::slurp;

class UndoLedgerTest : public ::testing::Test {
protected:
    std::unique_ptr<UndoLedger> open() {
        return std::make_unique<UndoLedger>(
            file, 604800, [this] { return now; }, trash, home);
    }

    // Puts a different file (a new inode: it is made while the old one still exists, so the
    // file system cannot hand the freed inode number straight back) in place of `path`.
    void replaceWithNewFile(const std::string& path, const std::string& contents) {
        const std::string temp = path + ".new";
        std::ofstream(temp) << contents;
        fs::rename(temp, path);
    }

    // Moves a fresh file at `relative` to the Trash and returns its entry.
    LedgerEntry trashed(const std::string& relative, std::int64_t bytes = 10, const QUuid& b = QUuid()) {
        const auto path = dir.write("home/" + relative, relative);
        const auto moved = trash.moveToTrash(path);
        EXPECT_FALSE(moved.error);
        LedgerEntry e;
        e.id = QUuid::createUuid();
        e.batch = b.isNull() ? batch : b;
        e.original = path;
        e.trashed = moved.trashed;
        e.bytes = bytes;
        e.date = now;
        e.setIdentity(LedgerEntry::identityAt(moved.trashed));
        e.isDirectory = false;
        return e;
    }

    test::TempDir dir;
    std::string home = dir.mkdir("home");
    std::string file = dir / "support/ledger.json";
    platform::Trash trash{home + "/.local/share/Trash"};
    Date now = Date::fromReference(700'000'000);
    QUuid batch = QUuid::createUuid();
};

TEST_F(UndoLedgerTest, RecordsAndReadsBackTheFile) {
    auto ledger = open();
    EXPECT_TRUE(QCoro::waitFor(ledger->all()).empty());
    LedgerEntry e = trashed("a");
    LedgerEntry bare = e;
    bare.id = QUuid::createUuid();
    bare.inode.reset();
    bare.isDirectory.reset();
    EXPECT_FALSE(QCoro::waitFor(ledger->record({e, bare})));
    const auto text = slurp(file);
    EXPECT_TRUE(text.starts_with("[{\"id\":\"" + uuidText(e.id) + "\",\"batch\":\"")) << text;
    EXPECT_NE(text.find("\"bytes\":10,\"date\":700000000.0,\"inode\":"), std::string::npos) << text;
    EXPECT_EQ(uuidText(e.id).size(), 36u);
    EXPECT_EQ(QCoro::waitFor(open()->all()), (std::vector<LedgerEntry>{e, bare}));
}

TEST_F(UndoLedgerTest, UnreadableFilesAreMovedAsideUniquely) {
    fs::create_directories(dir / "support");
    const std::string good = json::dump(toJson(trashed("a")));
    const std::string documents[] = {
        "{\"not\":\"an array\"}",
        // Nested deeper than the parser's stack allows, before a good entry.
        R"([{"k": {"array": )" + std::string(100'000, '[') + std::string(100'000, ']') + "}}, " + good + "]",
        "[{\"id\":\"" + uuidText(QUuid::createUuid()) + "\",\"batch\":\"" + uuidText(batch) +
            "\",\"original\":\"/a\",\"bytes\":1,\"date\":1}]"};
    const std::string aside = file + ".corrupt-" + std::to_string(static_cast<std::int64_t>(now.unix()));
    // Not an array or not JSON: the file goes aside. An array whose only entry is bad: a copy goes aside.
    for (const auto& text : documents) {
        std::ofstream(file, std::ios::trunc) << text;
        EXPECT_TRUE(QCoro::waitFor(open()->all()).empty());
    }
    EXPECT_EQ(slurp(aside), documents[0]);
    EXPECT_EQ(slurp(aside + "-2"), documents[1]);
    EXPECT_EQ(slurp(aside + "-3"), documents[2]);
    EXPECT_EQ(slurp(file), documents[2]);
}

// Only a file read whole that does not parse goes aside. One that cannot be read just now (every
// descriptor in use) is left alone, the operation says so, and the next one reads it.
TEST_F(UndoLedgerTest, AReadErrorLeavesTheFileAloneAndIsToldAsSuch) {
    const LedgerEntry e = trashed("a");
    QCoro::waitFor(open()->record({e}));
    const std::string text = slurp(file);
    auto ledger = open();

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 1024);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    // The sanitizers' runtime needs a descriptor of its own to check a logged object, so the
    // ledger's warnings stay quiet while none is free.
    QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false"));
    std::vector<int> used;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) used.push_back(fd);
    const RestoreReport refused = QCoro::waitFor(ledger->restore(batch));
    const auto recordError = QCoro::waitFor(ledger->record({}));
    for (const int fd : used) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    QLoggingCategory::setFilterRules(QString());

    EXPECT_TRUE(refused.restored.empty());
    EXPECT_EQ(refused.saveError, "The undo ledger could not be read: " + errorText(EMFILE) + ".");
    EXPECT_EQ(recordError, refused.saveError);
    EXPECT_EQ(slurp(file), text);
    for (const auto& entry : fs::directory_iterator(dir / "support"))
        EXPECT_FALSE(entry.path().filename().string().starts_with("ledger.json.corrupt-")) << entry.path();
    EXPECT_EQ(QCoro::waitFor(ledger->restore(batch)).restored, std::vector<LedgerEntry>{e});
}

TEST_F(UndoLedgerTest, OneBadEntryLosesOnlyItself) {
    auto ledger = open();
    const LedgerEntry first = trashed("first");
    const LedgerEntry second = trashed("second");
    QCoro::waitFor(ledger->record({first, second}));
    Json document = json::parse(slurp(file));
    document.insert(document.begin() + 1, Json::parse(R"({"id":"not a uuid","batch":1})"));
    const std::string text = json::dump(document);
    std::ofstream(file, std::ios::trunc) << text;

    auto reopened = open();
    EXPECT_EQ(QCoro::waitFor(reopened->all()), (std::vector<LedgerEntry>{first, second}));
    EXPECT_EQ(slurp(file + ".corrupt-" + std::to_string(static_cast<std::int64_t>(now.unix()))), text);
    // The good entries still act: undo puts them back.
    EXPECT_EQ(QCoro::waitFor(reopened->restore(batch)).restored.size(), 2u);
}

TEST_F(UndoLedgerTest, TheFileIsReadInTheFirstTurnNotByTheConstructor) {
    fs::create_directories(dir / "support");
    std::ofstream(file) << "{broken";
    auto ledger = open();
    // Nothing looked at the file yet: it is neither read nor moved aside on the caller's thread.
    EXPECT_EQ(slurp(file), "{broken");
    EXPECT_TRUE(QCoro::waitFor(ledger->all()).empty());
    EXPECT_FALSE(exists(file));
}

TEST_F(UndoLedgerTest, DecodesTheGoodEntriesOfADocument) {
    const LedgerEntry e = trashed("a");
    const std::string good = json::dump(toJson(e));
    const auto mixed = decodeLedger("[" + good + ",{\"id\":1}," + good + ",[]]");
    EXPECT_EQ(mixed.entries, (std::vector<LedgerEntry>{e, e}));
    EXPECT_EQ(mixed.dropped, 2u);
    for (const std::string bad : {"", "{}", "[", "null", "\"[]\""}) {
        EXPECT_THROW(decodeLedger(bad), DecodingError) << bad;
    }
}

TEST_F(UndoLedgerTest, EntriesStayInsideTheWindow) {
    auto ledger = open();
    LedgerEntry atEdge = trashed("a");
    atEdge.date = now.adding(-604800);
    LedgerEntry tooOld = trashed("b");
    tooOld.date = now.adding(-604801);
    QCoro::waitFor(ledger->record({atEdge, tooOld}));
    EXPECT_EQ(QCoro::waitFor(ledger->entries(batch)), std::vector<LedgerEntry>{atEdge});

    // Restoring leaves old entries alone; emptying takes them too.
    const auto report = QCoro::waitFor(ledger->restore(batch));
    EXPECT_EQ(report.restored, std::vector<LedgerEntry>{atEdge});
    EXPECT_TRUE(exists(atEdge.original));
    EXPECT_EQ(QCoro::waitFor(ledger->emptyFromTrash(batch)).bytes, tooOld.bytes);
    EXPECT_FALSE(exists(tooOld.trashed));
    EXPECT_TRUE(QCoro::waitFor(ledger->all()).empty());
}

TEST_F(UndoLedgerTest, RestoreSkipsWhatIsGoneOrOccupiedAndKeepsTryingLater) {
    auto ledger = open();
    const LedgerEntry emptied = trashed("emptied");
    const LedgerEntry occupied = trashed("occupied");
    const LedgerEntry movedAway = trashed("deep/folder/file");
    const LedgerEntry replaced = trashed("replaced");
    LedgerEntry dotted = trashed("dotted");
    dotted.trashed = home + "/.local/share/Trash/files/../files/dotted";
    QCoro::waitFor(ledger->record({emptied, occupied, movedAway, replaced, dotted}));

    ASSERT_FALSE(trash.deleteFromTrash(emptied.trashed));
    dir.write("home/occupied", "new");
    fs::remove_all(home + "/deep");
    replaceWithNewFile(replaced.trashed, "another");

    const auto first = QCoro::waitFor(ledger->restore(batch));
    EXPECT_EQ(first.restored, std::vector<LedgerEntry>{movedAway});
    EXPECT_EQ(slurp(movedAway.original), "deep/folder/file");
    EXPECT_EQ(first.skipped, (std::map<std::string, RestoreSkip>{{emptied.original, RestoreSkip::alreadyEmptied},
                                                                 {occupied.original, RestoreSkip::originalExists},
                                                                 {replaced.original, RestoreSkip::alreadyEmptied},
                                                                 {dotted.original, RestoreSkip::alreadyEmptied}}));
    EXPECT_EQ(slurp(occupied.original), "new");
    EXPECT_TRUE(exists(occupied.trashed));
    EXPECT_EQ(slurp(replaced.trashed), "another");

    fs::remove(occupied.original);
    const auto second = QCoro::waitFor(ledger->restore(batch));
    EXPECT_EQ(second.restored, std::vector<LedgerEntry>{occupied});
    EXPECT_TRUE(second.skipped.empty());
    EXPECT_EQ(slurp(occupied.original), "occupied");
    EXPECT_TRUE(QCoro::waitFor(open()->all()).empty());
}

TEST_F(UndoLedgerTest, EmptyDeletesOnlyWhatItRecorded) {
    auto ledger = open();
    const LedgerEntry kept = trashed("kept", 5);
    const LedgerEntry gone = trashed("gone", 7);
    const LedgerEntry swapped = trashed("swapped", 11);
    const LedgerEntry other = trashed("other", 13, QUuid::createUuid());
    QCoro::waitFor(ledger->record({kept, gone, swapped, other}));
    fs::remove(gone.trashed);
    replaceWithNewFile(swapped.trashed, "not ours");

    EmptyReport onlyKept;
    onlyKept.bytes = 5;
    EXPECT_EQ(QCoro::waitFor(ledger->emptyFromTrash(batch)), onlyKept);
    EXPECT_FALSE(exists(kept.trashed));
    EXPECT_EQ(slurp(swapped.trashed), "not ours");
    EXPECT_TRUE(exists(other.trashed));
    // The swapped item is not ours any more: its entry is dropped as emptied.
    EXPECT_EQ(QCoro::waitFor(ledger->all()), (std::vector<LedgerEntry>{other}));

    fs::remove(file);
    EXPECT_EQ(QCoro::waitFor(ledger->emptyFromTrash(QUuid::createUuid())), EmptyReport{});
    EXPECT_TRUE(exists(file));
}

// A named pipe a program made inside a trashed folder stays, with the folders that hold it; the
// rest is deleted and counts as freed, and the entry keeps what is left, so Undo puts it back.
TEST_F(UndoLedgerTest, AnEmptyLeavesAPipeAndUndoPutsBackTheRest) {
    auto ledger = open();
    const std::string jar = dir.write("home/jars/top.jar", std::string(40'000, 'j'));
    dir.write("home/jars/org/lib.jar", std::string(40'000, 'l'));
    const auto allocated = [](const std::string& path) {
        struct stat st {};
        ::lstat(path.c_str(), &st);
        return std::int64_t(st.st_blocks) * 512;
    };
    const std::int64_t jarBytes = allocated(jar) + allocated(home + "/jars/org/lib.jar");
    const auto moved = trash.moveToTrash(home + "/jars");
    ASSERT_FALSE(moved.error);
    LedgerEntry e;
    e.id = QUuid::createUuid();
    e.batch = batch;
    e.original = home + "/jars";
    e.trashed = moved.trashed;
    e.bytes = 1'000'000;
    e.date = now;
    e.isDirectory = true;
    e.setIdentity(LedgerEntry::identityAt(moved.trashed));
    QCoro::waitFor(ledger->record({e}));
    const std::string pipe = moved.trashed + "/org/pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    const EmptyReport emptied = QCoro::waitFor(ledger->emptyFromTrash(batch));
    EXPECT_EQ(emptied.bytes, jarBytes);
    EXPECT_EQ(emptied.stayedBytes, 1'000'000 - jarBytes);
    EXPECT_EQ(emptied.stayed,
              (std::map<std::string, std::string>{
                  {e.original,
                   "\u201corg/pipe\u201d inside is a named pipe a program may be using \u2014 it stays, with the "
                   "folders that hold it"}}));
    struct stat st {};
    ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    const auto left = QCoro::waitFor(ledger->entries(batch));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front().bytes, 1'000'000 - jarBytes);

    const RestoreReport undone = QCoro::waitFor(ledger->restore(batch));
    EXPECT_TRUE(undone.skipped.empty());
    ASSERT_EQ(undone.restored.size(), 1u);
    ASSERT_EQ(::lstat((e.original + "/org/pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_FALSE(exists(jar));
    EXPECT_TRUE(QCoro::waitFor(ledger->all()).empty());
}

// Another tool emptied the Trash and trashed a new file under the same name, which got the freed
// inode number (ext4 hands it out again soon). Neither empty nor undo may touch the new file.
TEST_F(UndoLedgerTest, ANewItemWithTheSameNameAndInodeIsNotOurs) {
    auto ledger = open();
    LedgerEntry old = trashed("report.txt");
    ASSERT_FALSE(trash.deleteFromTrash(old.trashed));
    const auto moved = trash.moveToTrash(dir.write("home/elsewhere/report.txt", "their new report"));
    ASSERT_EQ(moved.trashed, old.trashed);
    old.inode = LedgerEntry::inodeAt(moved.trashed);  // as if the kernel had reused the number
    QCoro::waitFor(ledger->record({old}));

    const auto report = QCoro::waitFor(ledger->restore(batch));
    EXPECT_TRUE(report.restored.empty());
    EXPECT_EQ(report.skipped.at(old.original), RestoreSkip::alreadyEmptied);
    EXPECT_FALSE(exists(old.original));
    QCoro::waitFor(ledger->record({old}));
    EXPECT_EQ(QCoro::waitFor(ledger->emptyFromTrash(batch)), EmptyReport{});
    EXPECT_EQ(slurp(moved.trashed), "their new report");
    EXPECT_TRUE(QCoro::waitFor(ledger->all()).empty());
}

// Each recorded part of the identity counts on its own.
TEST_F(UndoLedgerTest, EveryIdentityFieldMustStillMatch) {
    const std::vector<std::pair<const char*, std::function<void(LedgerEntry&)>>> changes{
        {"device", [](LedgerEntry& e) { e.device = *e.device + 1; }},
        {"size", [](LedgerEntry& e) { e.size = *e.size + 1; }},
        {"changeTime", [](LedgerEntry& e) { e.changeTime = *e.changeTime - 1; }},
        {"deletionDate", [](LedgerEntry& e) { e.deletionDate = "2001-01-01T00:00:00"; }},
    };
    for (const auto& [name, change] : changes) {
        auto ledger = open();
        LedgerEntry e = trashed(std::string("item-") + name);
        ASSERT_TRUE(e.device && e.size && e.changeTime && e.deletionDate) << name;
        change(e);
        QCoro::waitFor(ledger->record({e}));
        EXPECT_EQ(QCoro::waitFor(ledger->emptyFromTrash(batch)).bytes, 0) << name;
        EXPECT_TRUE(exists(e.trashed)) << name;
        EXPECT_TRUE(QCoro::waitFor(ledger->all()).empty()) << name;
    }
    // An entry written before these fields existed still acts on its inode alone.
    auto ledger = open();
    LedgerEntry bare = trashed("bare");
    bare.device.reset();
    bare.size.reset();
    bare.changeTime.reset();
    bare.deletionDate.reset();
    QCoro::waitFor(ledger->record({bare}));
    EXPECT_EQ(QCoro::waitFor(ledger->restore(batch)).restored, std::vector<LedgerEntry>{bare});
}

TEST_F(UndoLedgerTest, RestoreTellsWhyAMoveBackFailedAndWhenTheLedgerWasNotSaved) {
    auto ledger = open();
    const LedgerEntry blocked = trashed("blocked/inside");
    fs::remove_all(home + "/blocked");
    dir.write("home/blocked", "a file where the folder was");
    QCoro::waitFor(ledger->record({blocked}));

    const auto report = QCoro::waitFor(ledger->restore(batch));
    EXPECT_EQ(report.skipped.at(blocked.original), RestoreSkip::moveFailed);
    EXPECT_NE(report.reasons.at(blocked.original).find("Not a directory"), std::string::npos)
        << report.reasons.at(blocked.original);
    EXPECT_FALSE(report.saveError);
    EXPECT_EQ(QCoro::waitFor(ledger->all()), std::vector<LedgerEntry>{blocked});

    // The file cannot be replaced any more: restore and empty still run and say so.
    fs::remove(file);
    fs::create_directories(file + "/occupied");
    fs::remove(home + "/blocked");
    const auto restored = QCoro::waitFor(ledger->restore(batch));
    EXPECT_EQ(restored.restored, std::vector<LedgerEntry>{blocked});
    EXPECT_TRUE(restored.saveError);
    EXPECT_TRUE(QCoro::waitFor(ledger->emptyFromTrash(batch)).saveError);
}

TEST_F(UndoLedgerTest, ForgetsItemsDeletedFromTheTrashByOtherMeans) {
    auto ledger = open();
    const LedgerEntry a = trashed("a");
    const LedgerEntry b = trashed("b");
    const LedgerEntry c = trashed("c");
    QCoro::waitFor(ledger->record({a, b, c}));
    EXPECT_FALSE(QCoro::waitFor(ledger->forget({a.trashed, home + "/.local/share/Trash/files/b/.."})));
    EXPECT_EQ(QCoro::waitFor(ledger->all()), (std::vector<LedgerEntry>{b, c}));
    EXPECT_FALSE(QCoro::waitFor(ledger->forget({home + "/.local/share/Trash/files"})));
    EXPECT_TRUE(QCoro::waitFor(open()->all()).empty());
}

TEST_F(UndoLedgerTest, PruneDropsExpiredAndReportsSaveErrors) {
    auto ledger = open();
    LedgerEntry old = trashed("old");
    old.date = now.adding(-700000);
    const LedgerEntry fresh = trashed("fresh");
    QCoro::waitFor(ledger->record({old, fresh}));
    EXPECT_FALSE(QCoro::waitFor(ledger->pruneExpired()));
    EXPECT_EQ(QCoro::waitFor(ledger->all()), std::vector<LedgerEntry>{fresh});
    const auto before = slurp(file);
    EXPECT_FALSE(QCoro::waitFor(ledger->pruneExpired()));
    EXPECT_EQ(slurp(file), before);

    // A ledger whose folder cannot exist reports the save error and keeps the entries.
    dir.write("blocker", "file");
    UndoLedger broken(
        dir / "blocker/ledger.json", 604800, [this] { return now; }, trash, home);
    EXPECT_TRUE(QCoro::waitFor(broken.record({fresh})));
    EXPECT_EQ(QCoro::waitFor(broken.all()), std::vector<LedgerEntry>{fresh});
}

// Quitting never waits for a turn blocked in the kernel (a restore from a hung mount): the ledger
// goes after a short wait and the process exits. Runs in a child process that exits.
TEST_F(UndoLedgerTest, ALedgerWithARestoreBlockedInTheKernelGoesWithoutWaitingForIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const LedgerEntry e = trashed("a");
    std::atomic<bool> stall{false};
    std::atomic<bool> stalled{false};
    EXPECT_EXIT(
        {
            ::alarm(2 * test::patientWaitMs / 1000);  // a hang ends here, as a failure
            auto ledger = std::make_shared<UndoLedger>(
                file, 604800,
                [&] {
                    // The restore's turn reads the clock first: from then on it stays parked.
                    if (stall.load()) {
                        stalled = true;
                        for (;;) ::pause();
                    }
                    return now;
                },
                trash, home);
            // This child's own fixture, which std::exit leaves behind.
            const auto leave = [&](int code) {
                test::removeTree(dir.path());
                std::exit(code);
            };
            if (QCoro::waitFor(ledger->record({e}))) leave(2);
            stall = true;
            auto restoring = ledger->restore(batch);
            while (!stalled.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Waiting for the parked restore would be waiting for ever; the bound is the patient
            // one, which no stall of a busy machine reaches.
            const auto start = std::chrono::steady_clock::now();
            ledger.reset();
            const bool prompt =
                std::chrono::steady_clock::now() - start < std::chrono::milliseconds(test::patientWaitMs);
            leave(prompt ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quillmoor
