// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The short cheer after a clean: the mood of a clean that happened when the cheer appeared,
// stepping along that clean's timeline (heart, then laugh, then the idle raccoon) and stopping
// there. Created by CheerMascot.qml; its timer is a child, so it ends with the view.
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

public:
    // Seconds since the cheer appeared.
    using Elapsed = std::function<double()>;

    explicit MascotCheer(QObject* parent = nullptr);
    // For tests: a clock of their own instead of the real one.
    MascotCheer(Elapsed elapsed, QObject* parent);

    MascotViewModel::Mood mood() const { return mood_; }
    // Milliseconds until the next step; -1 when the cheer is over.
    int nextStepMs() const;

    // Reads the clock, sets the mood and waits for the next step (20 ms after it is due).
    void update();

signals:
    void moodChanged();

private:
    QElapsedTimer started_;
    Elapsed elapsed_;
    QTimer* step_;
    MascotViewModel::Mood mood_ = MascotViewModel::Heart;
};

}  // namespace quillmoor
