#include "core/clean/undo_ledger.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "support/atomic_file.h"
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
        e.inode = LedgerEntry::inodeAt(moved.trashed);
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
    const std::string documents[] = {"{\"not\":\"an array\"}", "[{\"id\":\"" + uuidText(QUuid::createUuid()) +
                                                                   "\",\"batch\":\"" + uuidText(batch) +
                                                                   "\",\"original\":\"/a\",\"bytes\":1,\"date\":1}]"};
    const std::string aside = file + ".corrupt-" + std::to_string(static_cast<std::int64_t>(now.unix()));
    for (const auto& text : documents) {
        std::ofstream(file) << text;
        EXPECT_TRUE(QCoro::waitFor(open()->all()).empty());
        EXPECT_FALSE(exists(file));
    }
    EXPECT_EQ(slurp(aside), documents[0]);
    EXPECT_EQ(slurp(aside + "-2"), documents[1]);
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
    EXPECT_EQ(QCoro::waitFor(ledger->emptyFromTrash(batch)), tooOld.bytes);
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

    EXPECT_EQ(QCoro::waitFor(ledger->emptyFromTrash(batch)), 5);
    EXPECT_FALSE(exists(kept.trashed));
    EXPECT_EQ(slurp(swapped.trashed), "not ours");
    EXPECT_TRUE(exists(other.trashed));
    EXPECT_EQ(QCoro::waitFor(ledger->all()), (std::vector<LedgerEntry>{swapped, other}));

    fs::remove(file);
    EXPECT_EQ(QCoro::waitFor(ledger->emptyFromTrash(QUuid::createUuid())), 0);
    EXPECT_TRUE(exists(file));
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

}  // namespace
}  // namespace quillmoor
