// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/text/format.h"

#include <QQmlEngine>

#include "app/app_context.h"
#include "app/components/text/figure_fit.h"
#include "app/components/text/formatters.h"
#include "app/components/text/shown_name.h"

namespace quillmoor {

// Gives QML the Format object of its engine's app context and forwards the other calls to the free
// text functions, adding no rule of its own. No locale is passed on, so numbers follow the default
// one.
Format* Format::create(QQmlEngine* qml, QJSEngine*) {
    return AppContext::singletonFor(qml, &AppContext::format);
}

QString Format::bytes(qint64 value) const {
    return formatBytes(value);
}
QString Format::count(qint64 value) const {
    return formatCount(value);
}
QString Format::countNoun(qint64 value, const QString& singular, const QString& plural) const {
    // The namespace is needed: the bare name would find this method and call it without end.
    return quillmoor::countNoun(value, singular, plural);
}

QString Format::name(const QString& name) const {
    return shownName(name);
}

QString Format::escaped(const QString& text) const {
    return markupEscaped(text);
}

QString Format::fitted(const QString& text, const QFont& font, qreal width) const {
    return fitKeepingFigures(text, font, width);
}

}  // namespace quillmoor
