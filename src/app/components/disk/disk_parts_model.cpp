// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/disk/disk_parts_model.h"

#include "app/components/text/formatters.h"

namespace quillmoor {

// Turns disk parts into the rows QML draws. setParts keeps the parts themselves, for the
// accessible text and for painting, and builds from them one keyed row each, with sizes and fill
// already written as text. The names given to fill kinds are also what the painter matches to get
// back from a name to a kind.
QString fillKindName(FillKind kind) {
    switch (kind) {
        case FillKind::color:
            return QStringLiteral("color");
        case FillKind::striped:
            return QStringLiteral("striped");
        case FillKind::stripedLight:
            return QStringLiteral("stripedLight");
        case FillKind::free:
            return QStringLiteral("free");
    }
    // Reached only by a value outside the enumeration.
    return QStringLiteral("free");
}

DiskPartsModel::DiskPartsModel(QObject* parent)
    : KeyedListModel({"label", "size", "legendSize", "fill", "color"}, parent) {}

void DiskPartsModel::setParts(std::vector<DiskPart> parts) {
    if (parts == parts_) return;
    parts_ = std::move(parts);
    QList<Row> rows;
    for (const auto& part : parts_)
        rows.append({part.id,
                     {part.label, formatBytes(part.bytes), legendSizeText(part), fillKindName(part.fill.kind),
                      QString::fromLatin1(part.fill.color ? part.fill.color : "")}});
    setRows(std::move(rows));
    // Last, so that listeners find both the stored parts and the rows up to date.
    emit partsChanged();
}

}  // namespace quillmoor
