// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/lists/read_last.h"

namespace quillmoor {

// Two connections do the work: the item's parentChanged moves the watch to the new parent, and
// that parent's childrenChanged restacks the item behind its last sibling.
ReadLast::ReadLast(QObject* parent) : QObject(parent) {}

void ReadLast::setItem(QQuickItem* item) {
    if (item == item_) return;
    disconnect(itemParent_);
    item_ = item;
    if (item_) itemParent_ = connect(item_, &QQuickItem::parentChanged, this, &ReadLast::follow);
    // Needed for a null item too: the parent then becomes null and the old parent's connection is
    // dropped.
    follow();
    emit itemChanged();
}

void ReadLast::follow() {
    QQuickItem* parent = item_ ? item_->parentItem() : nullptr;
    if (parent != parent_) {
        disconnect(siblings_);
        parent_ = parent;
        if (parent_) siblings_ = connect(parent_, &QQuickItem::childrenChanged, this, &ReadLast::keepLast);
    }
    keepLast();
}

void ReadLast::keepLast() {
    if (!item_ || !parent_) return;
    const auto siblings = parent_->childItems();
    if (!siblings.isEmpty() && siblings.last() != item_) item_->stackAfter(siblings.last());
}

}  // namespace quillmoor
