// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a disk card shows, for QML (`DiskCardModel`): the headline figures, the parts of the disk
// (bar and legend) and the health verdict, from one DiskInfo and an optional storage snapshot.
// The overview's disk card and the tray popover's each own one; the QML sets `total` and
// `available` only in the gallery and tests, view models call setDisk/setStorage.
//
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QVariantMap>
#include <optional>

#include "app/components/disk/disk_health.h"
#include "app/components/disk/disk_parts_model.h"

namespace quillmoor {

class DiskCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Doubles because QML cannot assign 64-bit integers; exact up to 2^53 bytes (9 PB).
    Q_PROPERTY(double total READ total WRITE setTotal NOTIFY changed)
    Q_PROPERTY(double available READ available WRITE setAvailable NOTIFY changed)
    Q_PROPERTY(quillmoor::DiskPartsModel* parts READ parts CONSTANT)
    Q_PROPERTY(QString freeText READ freeText NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(double freePercent READ freePercent NOTIFY changed)
    Q_PROPERTY(QString healthText READ healthText NOTIFY changed)
    Q_PROPERTY(QString compactHealthText READ compactHealthText NOTIFY changed)
    Q_PROPERTY(QString healthAccessibleName READ healthAccessibleName NOTIFY changed)
    Q_PROPERTY(QString compactHealthAccessibleName READ compactHealthAccessibleName NOTIFY changed)
    Q_PROPERTY(bool healthWarning READ healthWarning NOTIFY changed)

public:
    explicit DiskCardModel(QObject* parent = nullptr);

    void setDisk(const DiskInfo& disk);
    void setStorage(std::optional<StorageSnapshot> storage);
    // The label of the operating system's part (os-release NAME; "Linux" until set).
    void setSystemName(const QString& name);
    const DiskInfo& disk() const { return disk_; }

    double total() const { return double(disk_.total); }
    double available() const { return double(disk_.available); }
    void setTotal(double total);
    void setAvailable(double available);
    // A snapshot made of category totals by case name ({"documents": 1e9, ...}); an empty map
    // removes the snapshot. Unknown names are ignored. For the gallery and tests.
    Q_INVOKABLE void setCategoryBytes(const QVariantMap& bytesByCategory);

    DiskPartsModel* parts() { return &parts_; }
    QString freeText() const;
    QString totalText() const;
    double freePercent() const { return health_.percent; }
    QString healthText() const { return health_.text(false); }
    QString compactHealthText() const { return health_.text(true); }
    QString healthAccessibleName() const { return health_.accessibleName(false); }
    QString compactHealthAccessibleName() const { return health_.accessibleName(true); }
    bool healthWarning() const { return health_.tone == HealthTone::warning; }

signals:
    void changed();

private:
    void rebuild();

    DiskInfo disk_;
    std::optional<StorageSnapshot> storage_;
    QString systemName_ = QStringLiteral("Linux");
    DiskHealth health_;
    DiskPartsModel parts_;
};

}  // namespace quillmoor
