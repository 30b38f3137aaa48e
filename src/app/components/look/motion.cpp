// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/look/motion.h"

#include <QPointF>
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

// The spring's speed at `t` seconds, in targets per second.
double springVelocity(Spring s, double t) {
    const double omega = 2 * std::numbers::pi / s.response;
    if (s.damping >= 1.0) return omega * omega * t * std::exp(-omega * t);
    const double omegaD = omega * std::sqrt(1 - s.damping * s.damping);
    return std::exp(-s.damping * omega * t) * omega * omega / omegaD * std::sin(omegaD * t);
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

MotionCurve motionCurve(MotionKind kind, bool reduceMotion) {
    if (reduceMotion || kind == MotionKind::fade) return {fadeMs, fadeCurve()};
    const Spring spring = springOf(kind);
    int ms = 1;
    while (envelope(spring, ms / 1000.0) > settleTolerance) ++ms;
    const double seconds = ms / 1000.0;
    // Cubic pieces through the spring's positions with its own slopes (x runs evenly through each
    // piece, so Qt finds the progress exactly). From (0, 0) to the target (1, 1), which the spring
    // reaches to within the tolerance, so it arrives at rest.
    QEasingCurve easing(QEasingCurve::BezierSpline);
    const auto slope = [&](double x) { return x >= 1 ? 0.0 : springVelocity(spring, x * seconds) * seconds; };
    const auto position = [&](double x) { return x >= 1 ? 1.0 : springPosition(spring, x * seconds); };
    for (int i = 0; i < maxSplineSegments; ++i) {
        const double x0 = double(i) / maxSplineSegments;
        const double x1 = double(i + 1) / maxSplineSegments;
        const double third = (x1 - x0) / 3;
        easing.addCubicBezierSegment(QPointF(x0 + third, position(x0) + slope(x0) * third),
                                     QPointF(x1 - third, position(x1) - slope(x1) * third), QPointF(x1, position(x1)));
    }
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
