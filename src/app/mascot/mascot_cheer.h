// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The short cheer after a clean: the mood of a clean that happened when the cheer appeared,
// stepping along that clean's timeline (heart, then laugh, then the idle raccoon) and stopping
// there. Each new `batch` (a clean shown, again or for the first time, by the same view; empty
// while none is) starts the cheer again. Created by
// CheerMascot.qml; its timer is a child, so it ends with the view.
//
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QElapsedTimer>
#include <QObject>
#include <functional>

#include "app/mascot/mascot_view_model.h"

class QTimer;

namespace quillmoor {

class MascotCheer : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(CheerModel)
    Q_PROPERTY(quillmoor::MascotViewModel::Mood mood READ mood NOTIFY moodChanged)
    Q_PROPERTY(QString batch READ batch WRITE setBatch NOTIFY batchChanged)

public:
    // Seconds since the cheer appeared.
    using Elapsed = std::function<double()>;

    explicit MascotCheer(QObject* parent = nullptr);
    // For tests: a clock of their own instead of the real one.
    MascotCheer(Elapsed elapsed, QObject* parent);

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
    QElapsedTimer started_;
    Elapsed elapsed_;
    double startedAt_ = 0;  // the clock's reading when the cheer (re)started
    QString batch_;
    QTimer* step_;
    MascotViewModel::Mood mood_ = MascotViewModel::Heart;
};

}  // namespace quillmoor
