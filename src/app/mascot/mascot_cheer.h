// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The short cheer after a clean: the mood of a clean that happened when the cheer appeared,
// stepping along that clean's timeline (heart, then laugh, then the idle raccoon) and stopping
// there. Each new `batch` (a clean shown, again or for the first time, by the same view; empty
// while none is) starts the cheer again. Created by CheerMascot.qml, where it reads the steady clock
// of its app context once the component is complete; its timer is a child, so it ends with the view.
//
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QQmlParserStatus>
#include <functional>

#include "app/mascot/mascot_view_model.h"

class QTimer;

namespace quillmoor {

class MascotCheer : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(CheerModel)
    Q_PROPERTY(quillmoor::MascotViewModel::Mood mood READ mood NOTIFY moodChanged)
    Q_PROPERTY(QString batch READ batch WRITE setBatch NOTIFY batchChanged)

public:
    // Seconds on a steady clock.
    using Elapsed = std::function<double()>;

    // Made by QML: the cheer starts when the component is complete, on its context's clock.
    explicit MascotCheer(QObject* parent = nullptr);
    // Made by C++: the cheer starts at once, on `elapsed`.
    MascotCheer(Elapsed elapsed, QObject* parent);

    void classBegin() override {}
    void componentComplete() override;

    MascotViewModel::Mood mood() const { return mood_; }
    QString batch() const { return batch_; }
    // Another clean than the one cheered: the cheer starts again from its first step.
    void setBatch(const QString& batch);
    // Milliseconds until the next step; -1 when the cheer is over.
    int nextStepMs() const;

    // Reads the clock, sets the mood and waits for the next step (20 ms after it is due).
    void update();

signals:
    void moodChanged();
    void batchChanged();

private:
    void start();

    Elapsed elapsed_;
    double startedAt_ = 0;  // the clock's reading when the cheer (re)started
    QString batch_;
    QTimer* step_;
    MascotViewModel::Mood mood_ = MascotViewModel::Heart;
};

}  // namespace quillmoor
