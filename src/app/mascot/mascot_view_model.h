// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the raccoon view shows: the cell for its mood, where its eyes look, and the short reaction
// to a click. Created by MascotView.qml, one per view.
//
// - The shown mood is the poke while one shows, else `mood`. A mood with a cell is drawn from the
//   reactions sheet; the idle raccoon from the directions sheet at the gaze cell (the centre with
//   Reduce Motion).
// - Gaze: while the shown mood is idle, motion is on and the window is active, the eyes follow
//   the pointer as it moves over the window (the only pointer position Wayland gives); the pointer
//   leaving the window, or tracking stopping, looks straight ahead again.
// - A click shows a random reaction for 0.5 s (never the given mood itself) and, with motion on,
//   counts a squash for the view to play. The reset is a child timer, so it dies with the view.
//
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <optional>

#include "core/mascot/mascot_mood.h"

class QTimer;

namespace quillmoor {

class MascotViewModel : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(MascotModel)
    Q_PROPERTY(QQuickItem* item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(Mood mood READ mood WRITE setMood NOTIFY moodChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY shownChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY shownChanged)
    Q_PROPERTY(Mood shownMood READ shownMood NOTIFY shownChanged)
    Q_PROPERTY(int gaze READ gaze NOTIFY shownChanged)
    Q_PROPERTY(bool tracking READ tracking NOTIFY shownChanged)
    Q_PROPERTY(QString source READ source NOTIFY shownChanged)
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY shownChanged)
    Q_PROPERTY(int pokes READ pokes NOTIFY pokesChanged)

public:
    // The moods, in the engine's order.
    enum Mood { Idle, Smile, Heart, Sparkles, Wow, StarEyes, Blush, Sleepy, Dizzy, Laugh };
    Q_ENUM(Mood)

    static constexpr int pokeMs = 500;

    explicit MascotViewModel(QObject* parent = nullptr);

    QQuickItem* item() const { return item_; }
    void setItem(QQuickItem* item);
    Mood mood() const { return mood_; }
    void setMood(Mood mood);
    bool reduceMotion() const { return reduce_; }
    void setReduceMotion(bool reduce);
    bool active() const { return active_; }
    void setActive(bool active);

    Mood shownMood() const { return poke_.value_or(mood_); }
    int gaze() const { return gaze_; }
    bool tracking() const;
    QString source() const;
    QString accessibleName() const;
    int pokes() const { return pokes_; }

    // The click: a random reaction for a while, unless one shows.
    Q_INVOKABLE void pokeNow();
    // Whether a click at `point` (in the view's coordinates) hits the raccoon: the centred circle
    // inset by 0.18 of the side, so clicks near the corners fall through.
    Q_INVOKABLE bool contains(const QPointF& point) const;
    // The pointer at `scenePos` in the view's window; ignored while not tracking.
    void pointerAt(QPointF scenePos);

signals:
    void itemChanged();
    void moodChanged();
    void shownChanged();
    void pokesChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow();
    void setGaze(int cell);
    void shownMayHaveChanged();

    QPointer<QQuickItem> item_;
    QPointer<QQuickWindow> window_;
    Mood mood_ = Idle;
    bool reduce_ = false;
    bool active_ = false;
    std::optional<Mood> poke_;
    int gaze_ = MascotGaze::centre;
    int pokes_ = 0;
    QTimer* pokeReset_;
};

MascotMood toMascotMood(MascotViewModel::Mood mood);

}  // namespace quillmoor
