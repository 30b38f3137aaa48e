#include "core/storage/storage_model.h"

#include <algorithm>
#include <map>

namespace quillmoor {

namespace {

std::int64_t plus(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

std::int64_t minusFloored(std::int64_t a, std::int64_t b) {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference)) return b < 0 ? INT64_MAX : 0;
    return std::max<std::int64_t>(difference, 0);
}

}  // namespace

StorageSnapshot StorageModel::refreshed(const StorageSnapshot& snapshot, const DiskInfo& disk) {
    if (disk.total < 1) return snapshot;
    const std::int64_t used = minusFloored(disk.total, disk.available);

    std::map<CategoryID, std::int64_t> bytes;
    std::int64_t known = 0;
    for (const auto& category : snapshot.categories) {
        if (category.id == CategoryID::systemData || category.id == CategoryID::free) continue;
        bytes[category.id] = plus(bytes[category.id], category.bytes);
        known = plus(known, category.bytes);
    }

    StorageSnapshot result = snapshot;
    result.pieces.clear();
    std::int64_t measured = 0;
    for (const auto& piece : snapshot.pieces) {
        if (piece.id == PieceID::unexplained) continue;
        result.pieces.push_back(piece);
        measured = plus(measured, piece.bytes.value_or(0));
    }
    const std::int64_t rest = minusFloored(used, known);
    bytes[CategoryID::systemData] = std::max(rest, measured);
    bytes[CategoryID::free] = minusFloored(disk.total, used);
    result.pieces.push_back(SystemPiece{PieceID::unexplained, minusFloored(rest, measured), false});

    result.categories.clear();
    for (const CategoryID id : allCategoryIDs) result.categories.push_back(CategoryTotal{id, bytes[id]});
    result.total = disk.total;
    result.used = used;
    if (!result.otherUsersUnread) result.otherUsersUnread = true;
    return result;
}

}  // namespace quillmoor
