// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Quillmoor's own icon set: small SVGs drawn for the app (resources/icons, compiled in under
// :/icons), named the way the screens and the rule book name symbols ("sparkles", "lock.fill",
// "doc.text"). Each is drawn in black on a 16 × 16 grid, white marking holes cut out of the ink,
// and is tinted at run time, so it follows `Colors` and never depends on the desktop's icon theme
// or fonts. QML draws one with `Icon { name: "lock.fill"; color: Colors.secondary; size: 14 }`.
//
// Thread: renderIcon may be called from any thread (the scene graph paints on its own).

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QStringList>

namespace quillmoor {

// Every icon of the set, sorted.
QStringList iconNames();
bool hasIcon(const QString& name);
// The icon drawn `pixels` wide and high in `color` (its alpha multiplies the ink). An unknown name
// draws the generic "app.dashed" (logged once per name); an empty name or size gives a null image.
QImage renderIcon(const QString& name, const QColor& color, int pixels);

// The QML item. Sized `size` × `size` unless laid out otherwise; drawn at the window's device pixel
// ratio, so it stays crisp at 2x. Decorative: hidden from assistive technology, as the control
// around an icon names it.
class IconItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(Icon)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)

public:
    explicit IconItem(QQuickItem* parent = nullptr);

    QString name() const { return name_; }
    void setName(const QString& name);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    qreal size() const { return size_; }
    void setSize(qreal size);

    void paint(QPainter* painter) override;

signals:
    void nameChanged();
    void colorChanged();
    void sizeChanged();

private:
    QString name_;
    QColor color_{Qt::black};
    qreal size_ = 16;
};

// The set's names for QML (`IconSet.names`), for galleries and pickers.
class IconSet : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList names READ names CONSTANT)

public:
    using QObject::QObject;
    QStringList names() const { return iconNames(); }
};

}  // namespace quillmoor
