// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/controls/quiet_teardown.h"

#include <QQmlProperty>
#include <vector>

namespace quillmoor {

QuietTeardown::QuietTeardown(QObject* parent) : QObject(parent) {}

void QuietTeardown::setItem(QQuickItem* item) {
    if (item == item_) return;
    hideWhole(item_);
    item_ = item;
    emit itemChanged();
}

void QuietTeardown::hideWhole(QQuickItem* root) {
    if (!root) return;
    // From the top: once the root is hidden, hiding what is under it changes nothing a reader sees.
    std::vector<QQuickItem*> pending{root};
    while (!pending.empty()) {
        QQuickItem* item = pending.back();
        pending.pop_back();
        // Written as QML writes it, so a binding of its own can't show it again while it goes.
        QQmlProperty::write(item, QStringLiteral("visible"), false);
        const auto children = item->childItems();
        pending.insert(pending.end(), children.begin(), children.end());
    }
}

}  // namespace quillmoor
