// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Hides an item and everything drawn under it, each item itself, before it is destroyed. Qt Quick
// shows the children of an item it destroys (an item without a parent is as visible as it says it
// is), so whatever was hidden by an ancestor only (the content of a closed pop-up, the rows under a
// collapsed part, a whole screen a Loader let go) would come up for a screen reader, item by item,
// in no window, as it is torn down. Hidden each on its own, nothing comes up.
//
// QML: on a Loader, `QuietTeardown { item: loader.item }`: the item it lets go is hidden as the
// next one comes (the Loader destroys it a turn later). In a pop-up, `HiddenWhileClosed` hides the
// pop-up's content with `hide(item)` as the pop-up's component goes.
//
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QQuickItem>

namespace quillmoor {

class QuietTeardown : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* item READ item WRITE setItem NOTIFY itemChanged)

public:
    explicit QuietTeardown(QObject* parent = nullptr);

    QQuickItem* item() const { return item_; }
    // The item held before is hidden whole.
    void setItem(QQuickItem* item);
    // `root` is hidden whole.
    Q_INVOKABLE void hide(QQuickItem* root) const { hideWhole(root); }

    // Hides `root` and every item under it, each itself.
    static void hideWhole(QQuickItem* root);

signals:
    void itemChanged();

private:
    QPointer<QQuickItem> item_;
};

}  // namespace quillmoor
