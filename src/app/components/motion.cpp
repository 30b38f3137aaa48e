// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/motion.h"

#include <QQmlEngine>
#include <cmath>
#include <numbers>

#include "app/app_context.h"

namespace quillmoor {

namespace {

constexpr double settleTolerance = 0.005;
constexpr int fadeMs = 200;

// The envelope of the distance to the target; once under the tolerance the spring stays there.
double envelope(Spring s, double t) {
    const double omega = 2 * std::numbers::pi / s.response;
    if (s.damping >= 1.0) return std::exp(-omega * t) * (1 + omega * t);
    return std::exp(-s.damping * omega * t) / std::sqrt(1 - s.damping * s.damping);
}

QEasingCurve fadeCurve() {
    return QEasingCurve(QEasingCurve::InOutQuad);
}

}  // namespace

Spring springOf(MotionKind kind) {
    switch (kind) {
        case MotionKind::standard:
            return {0.4, 1.0};
        case MotionKind::hover:
            return {0.2, 1.0};
        case MotionKind::number:
            return {0.5, 1.0};
        case MotionKind::result:
            return {0.34, 0.86};
        case MotionKind::squash:
            return {0.5, 0.7};
        case MotionKind::fade:
            break;
    }
    return {0.2, 1.0};
}

double springPosition(Spring s, double t) {
    const double omega = 2 * std::numbers::pi / s.response;
    if (s.damping >= 1.0) return 1 - std::exp(-omega * t) * (1 + omega * t);
    const double zeta = s.damping;
    const double omegaD = omega * std::sqrt(1 - zeta * zeta);
    return 1 - std::exp(-zeta * omega * t) * (std::cos(omegaD * t) + zeta * omega / omegaD * std::sin(omegaD * t));
}

namespace {

// Milliseconds until a spring stays within the tolerance of its target.
int settleMs(Spring spring) {
    int ms = 1;
    while (envelope(spring, ms / 1000.0) > settleTolerance) ++ms;
    return ms;
}

// The spring's own path over its settling time, as an easing function; it ends on the target.
// A plain function, not a spline: Qt 6.4 corrupts the heap when a spline curve that has been
// evaluated is copied, and QML copies the curve into every animation it runs.
template <MotionKind kind>
qreal springEase(qreal progress) {
    static const double seconds = settleMs(springOf(kind)) / 1000.0;
    return progress >= 1 ? 1.0 : springPosition(springOf(kind), progress * seconds);
}

QEasingCurve::EasingFunction springEasing(MotionKind kind) {
    switch (kind) {
        case MotionKind::standard:
            return &springEase<MotionKind::standard>;
        case MotionKind::hover:
            return &springEase<MotionKind::hover>;
        case MotionKind::number:
            return &springEase<MotionKind::number>;
        case MotionKind::result:
            return &springEase<MotionKind::result>;
        case MotionKind::squash:
            return &springEase<MotionKind::squash>;
        case MotionKind::fade:
            break;
    }
    return &springEase<MotionKind::standard>;
}

}  // namespace

MotionCurve motionCurve(MotionKind kind, bool reduceMotion) {
    if (reduceMotion || kind == MotionKind::fade) return {fadeMs, fadeCurve()};
    const int ms = settleMs(springOf(kind));
    QEasingCurve easing;
    easing.setCustomType(springEasing(kind));
    return {ms, easing};
}

Motion::Motion(platform::AppearanceSource* source, QObject* parent) : QObject(parent), source_(source) {
    rebuild();
    connect(source_, &platform::AppearanceSource::changed, this, [this] {
        if (source_->appearance().reduceMotion == reduced_) return;
        rebuild();
        emit changed();
    });
}

Motion* Motion::create(QQmlEngine* qml, QJSEngine*) {
    return AppContext::singletonFor(qml, &AppContext::motion);
}

void Motion::rebuild() {
    reduced_ = source_->appearance().reduceMotion;
    for (size_t i = 0; i < curves_.size(); ++i) curves_[i] = motionCurve(static_cast<MotionKind>(i), reduced_);
}

}  // namespace quillmoor
