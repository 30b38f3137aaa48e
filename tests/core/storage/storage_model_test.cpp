// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/storage/storage_model.h"

#include <gtest/gtest.h>

#include <limits>

namespace quillmoor {
namespace {

// Checks how StorageModel splits a volume's used bytes into categories and System Data pieces, and
// how it assigns paths in the home folder to a category. The build tests fill a StorageInputs,
// call build and read single figures back through category and piece. The refresh tests pass a
// snapshot, either built or filled by hand with damaged figures, to refreshed together with new
// disk totals. The tree tests hand small SizeNode trees and path lists to the functions that
// subtract or classify folders. Each test makes its own values, so none depends on another having
// run.
constexpr std::int64_t maxBytes = std::numeric_limits<std::int64_t>::max();

// Returns the first entry with this id. A second one further on goes unseen, so a test about
// duplicates must also compare the size of the list.
std::int64_t category(const StorageSnapshot& s, CategoryID id) {
    for (const auto& c : s.categories)
        if (c.id == id) return c.bytes;
    // ADD_FAILURE records the failure but does not leave the function, so a value is still needed.
    // No test here expects -1, so the caller's comparison fails too.
    ADD_FAILURE() << "no category " << toString(id);
    return -1;
}

// A piece that is not listed and one listed without bytes both give nullopt. Compared with a
// number either one fails, and a measured 0 stays distinct from both.
std::optional<std::int64_t> piece(const StorageSnapshot& s, PieceID id) {
    for (const auto& p : s.pieces)
        if (p.id == id) return p.bytes;
    return std::nullopt;
}

// known = documents 100; measured pieces 30 (caches).
StorageInputs inputs(std::int64_t used) {
    StorageInputs in;
    in.volumeTotal = 1000;
    in.volumeUsed = used;
    in.documents = 100;
    in.appData = 0;
    // Sizes are set even where they are 0, which makes those pieces measured rather than
    // unmeasurable. The unexplained piece gets none because build derives it from the others.
    for (const PieceID id : allPieceIDs)
        if (id != PieceID::unexplained) in.pieceSizes[id] = id == PieceID::caches ? 30 : 0;
    return in;
}

TEST(StorageModelBuild, SystemDataIsTheRestButNeverBelowThePieces) {
    struct Case {
        std::int64_t used, systemData, unexplained;
    };
    // Used 200 less documents 100 leaves 100 for System Data, of which caches explain 30 and 70
    // stay unexplained. Used 120 leaves only 20 and used 90 leaves -10, so in both the 30 measured
    // bytes win and nothing is unexplained.
    for (const Case c : {Case{200, 100, 70}, Case{120, 30, 0}, Case{90, 30, 0}}) {
        const StorageSnapshot s = StorageModel::build(inputs(c.used));
        EXPECT_EQ(category(s, CategoryID::systemData), c.systemData) << c.used;
        EXPECT_EQ(piece(s, PieceID::unexplained), c.unexplained) << c.used;
        // Free comes from the totals alone. When the floor applies, the categories can add up to
        // more than the volume: for used 90 they give 100 + 30 + 910 = 1040.
        EXPECT_EQ(category(s, CategoryID::free), 1000 - c.used);
    }
}

// ext4 keeps free blocks for root that total − available counts as used: they are a measured
// piece, so they never read as unexplained, also after new volume totals.
TEST(StorageModelBuild, TheFileSystemsReserveIsAPieceNotTheUnexplainedRest) {
    StorageInputs in = inputs(200);
    // The measured pieces are now 30 + 50 = 80, so of the same 100 bytes of System Data only 20
    // remain unexplained.
    in.pieceSizes[PieceID::reserved] = 50;
    const StorageSnapshot s = StorageModel::build(in);
    EXPECT_EQ(category(s, CategoryID::systemData), 100);
    EXPECT_EQ(piece(s, PieceID::reserved), 50);
    EXPECT_EQ(piece(s, PieceID::unexplained), 20);
    // DiskInfo takes the total and then the available bytes, so used becomes 1000 - 790 = 210.
    // System Data grows to 110, and the whole increase of 10 goes to the unexplained piece.
    const StorageSnapshot later = StorageModel::refreshed(s, DiskInfo{1000, 790});
    EXPECT_EQ(piece(later, PieceID::reserved), 50);
    EXPECT_EQ(piece(later, PieceID::unexplained), 30);
    EXPECT_EQ(category(later, CategoryID::systemData), 110);
}

TEST(StorageModelBuild, ListsEveryCategoryAndPieceInOrder) {
    StorageInputs in;
    in.volumeTotal = 100;
    in.volumeUsed = 150;  // above the total: free is 0, not negative
    const StorageSnapshot s = StorageModel::build(in);
    // A fatal check, since the loop below indexes the list by position.
    ASSERT_EQ(s.categories.size(), allCategoryIDs.size());
    for (std::size_t i = 0; i < allCategoryIDs.size(); ++i) EXPECT_EQ(s.categories[i].id, allCategoryIDs[i]);
    ASSERT_EQ(s.pieces.size(), allPieceIDs.size());
    // Stops one short of the end because the last piece, unexplained, has bytes even when nothing
    // was measured. It is checked on its own after the loop.
    for (std::size_t i = 0; i + 1 < allPieceIDs.size(); ++i) {
        EXPECT_EQ(s.pieces[i].id, allPieceIDs[i]);
        EXPECT_FALSE(s.pieces[i].bytes);  // no sizes given: not measurable
        EXPECT_TRUE(s.pieces[i].needsAccess);
    }
    EXPECT_EQ(s.pieces.back(), (SystemPiece{PieceID::unexplained, 150, false}));
    // With no category figures given, all 150 used bytes fall to System Data, even though the
    // volume holds only 100.
    EXPECT_EQ(category(s, CategoryID::systemData), 150);
    EXPECT_EQ(category(s, CategoryID::free), 0);
    EXPECT_EQ(s.otherUsersUnread, true);
    EXPECT_TRUE(s.appDataUnread);
}

// Adding two of these figures as plain signed integers would overflow, which is undefined
// behaviour in C++, so sums must stop at the largest value and negative sizes must count as 0.
TEST(StorageModelBuild, HugeAndNegativeInputsSaturate) {
    StorageInputs in = inputs(maxBytes);
    in.volumeTotal = maxBytes;
    in.documents = maxBytes;
    in.system = maxBytes;
    in.developer = -5;
    in.pieceSizes[PieceID::caches] = maxBytes;
    in.pieceSizes[PieceID::dockerVMs] = maxBytes;
    in.pieceSizes[PieceID::wallpapers] = -7;
    const StorageSnapshot s = StorageModel::build(in);
    EXPECT_EQ(category(s, CategoryID::developer), 0);
    // Documents and system alone use up the volume, so the rest is 0 and the floor decides: two
    // pieces of maxBytes add up to maxBytes, not to a wrapped negative number. System Data equals
    // its pieces then, which leaves 0 unexplained.
    EXPECT_EQ(category(s, CategoryID::systemData), maxBytes);
    EXPECT_EQ(piece(s, PieceID::wallpapers), 0);
    EXPECT_EQ(piece(s, PieceID::unexplained), 0);
}

TEST(StorageModelRefresh, FreeingBytesMovesOnlySystemDataAndFree) {
    const StorageSnapshot before = StorageModel::build(inputs(200));
    // Used falls from 200 to 1000 - 850 = 150. Documents keep their 100, so System Data shrinks to
    // 50 and, with caches still at 30, unexplained to 20.
    const StorageSnapshot after = StorageModel::refreshed(before, DiskInfo{1000, 850});
    EXPECT_EQ(after.used, 150);
    EXPECT_EQ(category(after, CategoryID::systemData), 50);
    EXPECT_EQ(piece(after, PieceID::unexplained), 20);
    EXPECT_EQ(category(after, CategoryID::free), 850);
    EXPECT_EQ(category(after, CategoryID::documents), 100);
    EXPECT_EQ(piece(after, PieceID::caches), 30);
    // The same totals again change nothing.
    EXPECT_EQ(StorageModel::refreshed(after, DiskInfo{1000, 850}), after);
}

TEST(StorageModelRefresh, UnreadableTotalsKeepTheSnapshotAndAbsentFlagBecomesTrue) {
    StorageSnapshot stored = StorageModel::build(inputs(200));
    stored.otherUsersUnread.reset();
    // The comparison covers the reset flag too: with totals of 0 the snapshot comes back with the
    // flag still absent, not filled in.
    EXPECT_EQ(StorageModel::refreshed(stored, DiskInfo{0, 0}), stored);
    // A total of 1000 with 800 available repeats the old figures, so the changed flag comes from
    // the refresh itself and not from a change in size.
    EXPECT_EQ(StorageModel::refreshed(stored, DiskInfo{1000, 800}).otherUsersUnread, true);
}

TEST(StorageModelRefresh, CorruptStoredFiguresNeitherOverflowNorGoNegative) {
    // A cached snapshot with categories out of order, one twice, one missing, negative and huge values.
    StorageSnapshot stored;
    stored.categories = {{CategoryID::documents, maxBytes},
                         {CategoryID::documents, maxBytes},
                         {CategoryID::system, -9},
                         {CategoryID::free, -1}};
    stored.pieces = {{PieceID::caches, maxBytes, false},
                     {PieceID::dockerVMs, maxBytes, false},
                     {PieceID::mailMessages, -3, false},
                     {PieceID::unexplained, -4, false}};
    const StorageSnapshot s = StorageModel::refreshed(stored, DiskInfo{1000, 400});
    // Four stored entries with a duplicate become one entry per known category. The missing
    // developer category is added with 0.
    ASSERT_EQ(s.categories.size(), allCategoryIDs.size());
    EXPECT_EQ(category(s, CategoryID::documents), maxBytes);
    EXPECT_EQ(category(s, CategoryID::system), 0);
    EXPECT_EQ(category(s, CategoryID::developer), 0);
    EXPECT_EQ(category(s, CategoryID::systemData), maxBytes);  // the pieces, saturated
    // Free is worked out again from the new totals, so the stored -1 has no influence.
    EXPECT_EQ(category(s, CategoryID::free), 400);
    EXPECT_EQ(piece(s, PieceID::unexplained), 0);
    EXPECT_EQ(s.pieces.size(), 4u);  // three kept as stored, one new unexplained
}

// Takes the bytes as given and never compares them with the children, so a test can build a folder
// smaller than its own child.
SizeNode node(const std::string& path, std::int64_t bytes, std::vector<SizeNode> children = {}) {
    return SizeNode{path, bytes, std::move(children)};
}

TEST(StorageModelTree, DocumentsLeavesOutWhatOtherCategoriesClaim) {
    // Trash lies inside .local/share and Library/Developer inside Library, so their bytes leave
    // with the outer folder and must not be subtracted again. The unclaimed remainders, 50 in
    // .local and 15 in go, stay in Documents.
    const SizeNode tree =
        node("/h", 1000,
             {node("/h/Library", 300, {node("/h/Library/Developer", 50)}),
              node("/h/.local", 200, {node("/h/.local/share", 150, {node("/h/.local/share/Trash", 40)})}),
              node("/h/.cache", 100), node("/h/go", 60, {node("/h/go/pkg", 45)}), node("/h/Documents", 100)});
    // 1000 - Library 300 - .local/share 150 - .cache 100 - go/pkg 45
    EXPECT_EQ(StorageModel::documents(1000, tree), 405);
    // The first argument is the figure subtracted from, independent of the root's own bytes. Here
    // 200 - 595 would be negative, so the result stops at 0.
    EXPECT_EQ(StorageModel::documents(200, tree), 0);
    // A Trash outside the app-data folders is claimed on its own.
    const SizeNode withTrash = node("/h", 100, {node("/h/data", 60, {node("/h/data/Trash", 30)})});
    EXPECT_EQ(StorageModel::documents(100, withTrash, "data/Trash"), 70);
    EXPECT_EQ(StorageModel::documents(100, withTrash, ""), 100);
}

TEST(StorageModelTree, DeveloperLeavesOutTheSimulatorsOfEachFolder) {
    const SizeNode tree = node(
        "/h", 1000,
        {node("/h/Library", 300, {node("/h/Library/Developer", 50, {node("/h/Library/Developer/CoreSimulator", 80)})}),
         node("/h/.android", 70, {node("/h/.android/avd", 60)}), node("/h/.cargo", 25)});
    // Library/Developer is below its own simulators (0, not -30); .android 10; .cargo 25.
    EXPECT_EQ(StorageModel::developer(tree), 35);
    EXPECT_EQ(StorageModel::developer(node("/h", 5)), 0);
}

TEST(StorageModelTree, OutermostKeepsTheFirstOfNestedOrEqualPaths) {
    // Nesting goes by whole path components: .local/shared begins with the same letters as
    // .local/share but is no child of it, so it stays. The Trash is dropped although it comes
    // before its parent in the list.
    EXPECT_EQ(StorageModel::outermost({".local/share/Trash", ".local/share", ".local/shared", ".local/share", "a"}),
              (std::vector<std::string>{".local/share", ".local/shared", "a"}));
    // A path listed twice, or beside its own parent, would have the same bytes subtracted twice.
    const auto claimed = StorageModel::countedElsewhere();
    EXPECT_EQ(std::count(claimed.begin(), claimed.end(), ".local/share"), 1);
    EXPECT_EQ(std::count(claimed.begin(), claimed.end(), ".android/avd"), 0);
    EXPECT_EQ(std::count(claimed.begin(), claimed.end(), "Library"), 1);
}

// Each path lands in the one category whose figure holds its bytes; pieces nested in developer
// and app-data folders, and the home Trash wherever it is, go to System Data.
TEST(StorageModelTree, CategoryOfAPathIsTheOneThatCountsIt) {
    struct Case {
        const char* path;
        std::string_view trash;
        CategoryID category;
    };
    // The cases must agree with the figures tested above: .android/avd goes to System Data just as
    // developer leaves it out, and .local/share/Trash leaves the Applications share of
    // .local/share when it is the home Trash. The .cargos case guards against matching .cargo by
    // its first letters.
    const Case cases[] = {
        {".cache/pip", StorageModel::defaultHomeTrash, CategoryID::systemData},
        {"code/app/node_modules", StorageModel::defaultHomeTrash, CategoryID::documents},
        {".pnpm-store", StorageModel::defaultHomeTrash, CategoryID::documents},
        {"", StorageModel::defaultHomeTrash, CategoryID::documents},
        {".npm/_cacache", StorageModel::defaultHomeTrash, CategoryID::developer},
        {".cargo/registry", StorageModel::defaultHomeTrash, CategoryID::developer},
        {".cargos", StorageModel::defaultHomeTrash, CategoryID::documents},
        {".android/avd/pixel", StorageModel::defaultHomeTrash, CategoryID::systemData},
        {"Library/Developer/CoreSimulator", StorageModel::defaultHomeTrash, CategoryID::systemData},
        {"Library/Developer/Xcode", StorageModel::defaultHomeTrash, CategoryID::developer},
        {".local/share/pnpm/store", StorageModel::defaultHomeTrash, CategoryID::applications},
        {".local/share/backgrounds/a.jpg", StorageModel::defaultHomeTrash, CategoryID::systemData},
        {".local/share/Trash/files/x", StorageModel::defaultHomeTrash, CategoryID::systemData},
        {".local/share/Trash/files/x", "", CategoryID::applications},
        {"data/Trash/x", "data/Trash", CategoryID::systemData},
        {"Applications/Tool.app", StorageModel::defaultHomeTrash, CategoryID::applications},
        {"Library/Preferences", StorageModel::defaultHomeTrash, CategoryID::systemData},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StorageModel::categoryOf(c.path, c.trash), c.category) << c.path << " with Trash " << c.trash;
}

}  // namespace
}  // namespace quillmoor
