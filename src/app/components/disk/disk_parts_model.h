// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A list of disk parts for QML: the rows a parts bar and a legend draw (`DiskPartsModel`, a keyed
// list with the roles label, size, legendSize, fill ("color", "striped", "stripedLight", "free")
// and color (the palette entry of a colour fill)), and the bar's accessible text.
//
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <vector>

#include "app/components/disk/disk_parts.h"
#include "app/components/lists/keyed_list_model.h"

namespace quillmoor {

class DiskPartsModel : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Parts come from view models")
    Q_PROPERTY(QString accessibleText READ accessibleText NOTIFY partsChanged)

public:
    explicit DiskPartsModel(QObject* parent = nullptr);

    void setParts(std::vector<DiskPart> parts);
    const std::vector<DiskPart>& parts() const { return parts_; }
    QString accessibleText() const { return partsAccessibleText(parts_); }

signals:
    void partsChanged();

private:
    std::vector<DiskPart> parts_;
};

// The QML name of a fill kind ("color", "striped", "stripedLight", "free").
QString fillKindName(FillKind kind);

}  // namespace quillmoor
