#include "core/storage/storage_model.h"

#include <gtest/gtest.h>

namespace quillmoor {
namespace {

StorageSnapshot snapshot() {
    StorageSnapshot s;
    s.total = 1000;
    s.used = 200;
    s.categories = {{CategoryID::documents, 60}, {CategoryID::applications, 20}, {CategoryID::systemData, 100},
                    {CategoryID::macOS, 10},     {CategoryID::developer, 10},    {CategoryID::otherUsers, 0},
                    {CategoryID::free, 800}};
    s.pieces = {
        {PieceID::caches, 30, false}, {PieceID::mailMessages, std::nullopt, true}, {PieceID::unexplained, 70, false}};
    s.localSnapshots = 2;
    return s;
}

std::int64_t category(const StorageSnapshot& s, CategoryID id) {
    for (const auto& c : s.categories)
        if (c.id == id) return c.bytes;
    return -1;
}

TEST(StorageModel, RefreshMovesOnlySystemDataAndFree) {
    // 50 bytes freed: System Data and its unexplained part shrink by 50, free grows by 50.
    const auto refreshed = StorageModel::refreshed(snapshot(), DiskInfo{1000, 850});
    EXPECT_EQ(refreshed.used, 150);
    EXPECT_EQ(category(refreshed, CategoryID::systemData), 50);
    EXPECT_EQ(category(refreshed, CategoryID::free), 850);
    EXPECT_EQ(category(refreshed, CategoryID::documents), 60);
    ASSERT_EQ(refreshed.pieces.size(), 3u);
    EXPECT_EQ(refreshed.pieces.back(), (SystemPiece{PieceID::unexplained, 20, false}));
    EXPECT_EQ(refreshed.otherUsersUnread, true);  // an absent flag becomes true
    EXPECT_EQ(refreshed.localSnapshots, 2);

    // Less used than known: System Data is the measured pieces, nothing unexplained.
    const auto tight = StorageModel::refreshed(snapshot(), DiskInfo{1000, 910});
    EXPECT_EQ(category(tight, CategoryID::systemData), 30);
    EXPECT_EQ(tight.pieces.back().bytes, 0);
}

TEST(StorageModel, AReadingWithoutATotalChangesNothing) {
    const auto s = snapshot();
    EXPECT_EQ(StorageModel::refreshed(s, DiskInfo{0, 0}), s);
    // More available than total: nothing used.
    EXPECT_EQ(StorageModel::refreshed(s, DiskInfo{1000, 2000}).used, 0);
}

}  // namespace
}  // namespace quillmoor
