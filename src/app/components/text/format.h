// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The formatters of formatters.h for QML, as the singleton `Format`. View models hand QML texts
// already formatted (byte counts stay 64-bit in C++); this is for the few texts a component builds
// itself. QML numbers are doubles: counts above 2^53 lose their last digits on the way in.

#include <QtQml/qqmlregistration.h>

#include <QFont>
#include <QObject>

class QQmlEngine;
class QJSEngine;

namespace quillmoor {

class Format : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    QML_UNCREATABLE("Format comes from the app context")

public:
    using QObject::QObject;
    static Format* create(QQmlEngine* qml, QJSEngine* js);

    Q_INVOKABLE QString bytes(qint64 bytes) const;
    Q_INVOKABLE QString count(qint64 count) const;
    Q_INVOKABLE QString countNoun(qint64 count, const QString& singular, const QString& plural) const;
    // A name from outside as screens show it (`shownName`), and a text escaped for a styled sentence.
    Q_INVOKABLE QString name(const QString& name) const;
    Q_INVOKABLE QString escaped(const QString& text) const;
    // A sentence cut to `width` words first, its byte counts kept whole (figure_fit.h).
    Q_INVOKABLE QString fitted(const QString& text, const QFont& font, qreal width) const;
};

}  // namespace quillmoor
