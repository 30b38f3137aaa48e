// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Catches what a screen reader would hear come up while it is on no screen: an item that turns
// visible while it is in no window (the children of a destroyed item, the content of a closed
// pop-up as its screen goes). Every item under `root` (its drawn items and, through the object
// tree, those of closed pop-ups) is watched from `watch()` on; call it again after new items came.
//
//     ShownWhileGone gone(h.root());
//     model->setSection(...);                      // a screen goes
//     QTRY_VERIFY(!oldScreen);                      // and is destroyed
//     QVERIFY2(gone.seen().isEmpty(), qPrintable(gone.seen().join('\n')));

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QStringList>

namespace quillmoor::testing {

class ShownWhileGone {
public:
    explicit ShownWhileGone(QQuickItem* root) : root_(root) { watch(); }

    void watch() {
        if (!root_) return;
        QList<QQuickItem*> pending = root_->findChildren<QQuickItem*>();
        pending << root_;
        while (!pending.isEmpty()) {
            QQuickItem* item = pending.takeLast();
            pending << item->childItems();
            if (watched_.contains(item)) continue;
            watched_.insert(item);
            // Named now: as it is destroyed, only its QQuickItem part is left to ask.
            const QString name = QStringLiteral("%1 \"%2\" %3")
                                     .arg(QString::fromLatin1(item->metaObject()->className()), item->objectName(),
                                          item->property("text").toString());
            QObject::connect(item, &QQuickItem::visibleChanged, &context_, [this, item, name] {
                if (item->isVisible() && !item->window()) seen_ << name;
            });
            QObject::connect(item, &QObject::destroyed, &context_, [this, item] { watched_.remove(item); });
        }
    }

    const QStringList& seen() const { return seen_; }
    void clear() { seen_.clear(); }

private:
    QObject context_;  // its connections go with it
    QPointer<QQuickItem> root_;
    QSet<QQuickItem*> watched_;
    QStringList seen_;
};

}  // namespace quillmoor::testing
