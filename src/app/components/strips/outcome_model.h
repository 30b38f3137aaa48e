// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One outcome strip's content for QML: a screen's view model builds an OutcomeStrip (the pick
// strip's rules, an apps action's result...) and sets it here; `OutcomeStrip.qml` and
// `PickOutcomeStrip.qml` bind to the properties. Nothing is decided here.
//
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QObject>

#include "app/components/strips/outcome_strip.h"

namespace quillmoor {

class OutcomeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString tone READ tone NOTIFY changed)  // "", "done", "warning" or "undone"
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool hasAction READ hasAction NOTIFY changed)
    Q_PROPERTY(QString actionTitle READ actionTitle NOTIFY changed)
    Q_PROPERTY(QString actionHelp READ actionHelp NOTIFY changed)
    Q_PROPERTY(QStringList lines READ lines NOTIFY changed)
    Q_PROPERTY(QStringList linePaths READ linePaths NOTIFY changed)

public:
    using QObject::QObject;

    const OutcomeStrip& content() const { return content_; }
    void setContent(OutcomeStrip content);

    QString tone() const;
    QString text() const { return content_.text; }
    bool hasAction() const { return content_.action.has_value(); }
    QString actionTitle() const { return content_.action ? content_.action->title : QString(); }
    QString actionHelp() const { return content_.action ? content_.action->help : QString(); }
    QStringList lines() const { return lineTexts(content_.lines); }
    QStringList linePaths() const { return quillmoor::linePaths(content_.lines); }

signals:
    void changed();

private:
    OutcomeStrip content_;
};

QString toneName(std::optional<OutcomeStrip::Tone> tone);

}  // namespace quillmoor
