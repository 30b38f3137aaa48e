// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/disk/disk_card_model.h"

#include <algorithm>

#include "app/components/text/formatters.h"

namespace quillmoor {

// Keeps the disk figures, the optional snapshot and the system name, and derives the health
// verdict and the parts list from them. Every setter ends in setDisk, setStorage or setSystemName,
// which return early on an equal value and otherwise call rebuild(), the one place that refreshes
// the derived state and emits changed().
DiskCardModel::DiskCardModel(QObject* parent) : QObject(parent) {
    // Fills the verdict and the parts from the default figures, so QML has something to read
    // before any setter runs.
    rebuild();
}

void DiskCardModel::setDisk(const DiskInfo& disk) {
    if (disk == disk_) return;
    disk_ = disk;
    rebuild();
}

void DiskCardModel::setStorage(std::optional<StorageSnapshot> storage) {
    if (storage == storage_) return;
    storage_ = std::move(storage);
    rebuild();
}

void DiskCardModel::setSystemName(const QString& name) {
    if (name == systemName_) return;
    systemName_ = name;
    rebuild();
}

namespace {
// A QML number as a byte count; out-of-range and NaN values hold at the ends (0 for NaN).
std::int64_t byteCount(double value) {
    // NaN alone differs from itself; clamp would let it through, and converting it to an integer
    // is undefined.
    if (!(value == value)) return 0;
    // 9.2e18 lies just below 2^63 (about 9.22e18), so the conversion can't overflow.
    return std::int64_t(std::clamp(value, -9.2e18, 9.2e18));
}
}  // namespace

void DiskCardModel::setTotal(double total) {
    setDisk({byteCount(total), disk_.available});
}

void DiskCardModel::setAvailable(double available) {
    setDisk({disk_.total, byteCount(available)});
}

void DiskCardModel::setCategoryBytes(const QVariantMap& bytesByCategory) {
    // A map with only unknown names is not empty: it gives a snapshot without categories, so the
    // Free part stands alone instead of Used and Free.
    if (bytesByCategory.isEmpty()) {
        setStorage(std::nullopt);
        return;
    }
    StorageSnapshot snapshot;
    for (const auto id : allCategoryIDs) {
        const auto name = EnumNames<CategoryID>::names[std::size_t(id)];
        const auto value = bytesByCategory.value(QString::fromLatin1(name.data(), qsizetype(name.size())));
        if (value.isValid()) snapshot.categories.push_back({id, byteCount(value.toDouble())});
    }
    setStorage(std::move(snapshot));
}

QString DiskCardModel::freeText() const {
    return formatBytes(disk_.available) + QStringLiteral(" free");
}

QString DiskCardModel::totalText() const {
    return QStringLiteral("  of ") + formatBytes(disk_.total);
}

void DiskCardModel::rebuild() {
    // Verdict and parts come before changed(), as its handlers read them back at once.
    health_ = diskHealth(disk_);
    parts_.setParts(diskParts(disk_, storage_, systemName_));
    emit changed();
}

}  // namespace quillmoor
