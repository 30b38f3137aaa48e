// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How things move: the springs of the screens as one table of durations and easing curves, exposed
// to QML as the singleton `Motion`. QML uses only `Motion.*`, never literal durations, so Reduce
// Motion reaches every animation.
//
//   kind       spring (response s, damping)   used for
//   standard   0.4, 1.0                       animated changes of a screen
//   hover      0.2, 1.0                       hover effects
//   number     0.5, 1.0                       changing numbers (headline figures)
//   result     0.34, 0.86                     the clean result
//   squash     0.5, 0.7                       the raccoon springing back from a click (after a
//                                             70 ms press, `squashPress`)
//   fade       0.2 s ease-in-out              what every kind becomes under Reduce Motion
//
// A spring becomes a duration (the time it takes to come within 0.5 % of its target for good) and
// an easing curve through its own trajectory, so a slightly under-damped spring keeps its small
// overshoot. With Reduce Motion on every kind is the 0.2 s ease-in-out fade, and `reduced` tells a
// component to fade instead of moving (a move of 6 points upward becomes a plain fade).
//
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QEasingCurve>
#include <QObject>
#include <array>

#include "platform/gui/appearance_source.h"

class QQmlEngine;
class QJSEngine;

namespace quillmoor {

struct Spring {
    double response = 0.4;  // seconds for one undamped oscillation
    double damping = 1.0;   // damping fraction; 1 is critically damped
};

struct MotionCurve {
    int durationMs = 0;
    QEasingCurve easing;
};

enum class MotionKind { standard, hover, number, result, squash, fade };

// The spring behind a kind (fade has none: its curve is fixed).
Spring springOf(MotionKind kind);
// Where a spring released at 0 with no velocity stands after `seconds` (1 is the target).
double springPosition(Spring spring, double seconds);
// Qt 6.4 evaluates a spline easing curve in room for 10 pieces and writes past it for more.
inline constexpr int maxSplineSegments = 10;
// The curve of a kind, with or without Reduce Motion.
MotionCurve motionCurve(MotionKind kind, bool reduceMotion);

class Motion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    QML_UNCREATABLE("Motion comes from the app context")
    Q_PROPERTY(bool reduced READ reduced NOTIFY changed)
    Q_PROPERTY(int standardDuration READ standardDuration NOTIFY changed)
    Q_PROPERTY(QEasingCurve standardEasing READ standardEasing NOTIFY changed)
    Q_PROPERTY(int hoverDuration READ hoverDuration NOTIFY changed)
    Q_PROPERTY(QEasingCurve hoverEasing READ hoverEasing NOTIFY changed)
    Q_PROPERTY(int numberDuration READ numberDuration NOTIFY changed)
    Q_PROPERTY(QEasingCurve numberEasing READ numberEasing NOTIFY changed)
    Q_PROPERTY(int resultDuration READ resultDuration NOTIFY changed)
    Q_PROPERTY(QEasingCurve resultEasing READ resultEasing NOTIFY changed)
    Q_PROPERTY(int squashDuration READ squashDuration NOTIFY changed)
    Q_PROPERTY(QEasingCurve squashEasing READ squashEasing NOTIFY changed)
    Q_PROPERTY(int squashPressDuration READ squashPressDuration CONSTANT)
    Q_PROPERTY(QEasingCurve squashPressEasing READ squashPressEasing CONSTANT)
    Q_PROPERTY(int fadeDuration READ fadeDuration CONSTANT)
    Q_PROPERTY(QEasingCurve fadeEasing READ fadeEasing CONSTANT)

public:
    // Follows `source`, which must outlive this object.
    explicit Motion(platform::AppearanceSource* source, QObject* parent = nullptr);
    static Motion* create(QQmlEngine* qml, QJSEngine* js);

    bool reduced() const { return reduced_; }
    int standardDuration() const { return curve(MotionKind::standard).durationMs; }
    QEasingCurve standardEasing() const { return curve(MotionKind::standard).easing; }
    int hoverDuration() const { return curve(MotionKind::hover).durationMs; }
    QEasingCurve hoverEasing() const { return curve(MotionKind::hover).easing; }
    int numberDuration() const { return curve(MotionKind::number).durationMs; }
    QEasingCurve numberEasing() const { return curve(MotionKind::number).easing; }
    int resultDuration() const { return curve(MotionKind::result).durationMs; }
    QEasingCurve resultEasing() const { return curve(MotionKind::result).easing; }
    int squashDuration() const { return curve(MotionKind::squash).durationMs; }
    QEasingCurve squashEasing() const { return curve(MotionKind::squash).easing; }
    int squashPressDuration() const { return 70; }
    QEasingCurve squashPressEasing() const { return QEasingCurve(QEasingCurve::OutCubic); }
    int fadeDuration() const { return curve(MotionKind::fade).durationMs; }
    QEasingCurve fadeEasing() const { return curve(MotionKind::fade).easing; }

    const MotionCurve& curve(MotionKind kind) const { return curves_[static_cast<size_t>(kind)]; }

signals:
    void changed();

private:
    void rebuild();

    platform::AppearanceSource* source_;
    bool reduced_ = false;
    std::array<MotionCurve, 6> curves_;
};

}  // namespace quillmoor
