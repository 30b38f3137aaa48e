// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/motion.h"

#include <QPointF>
#include <QQmlEngine>
#include <cmath>
#include <numbers>

#include "app/app_context.h"

namespace quillmoor {

namespace {

constexpr double settleTolerance = 0.005;
constexpr int fadeMs = 200;
// Qt's spline easing keeps room for 10 cubic segments and writes past it when given more (a
// heap corruption that only shows in optimised builds), so the spring is sampled 10 times.
constexpr int curveSamples = 10;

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

MotionCurve motionCurve(MotionKind kind, bool reduceMotion) {
    if (reduceMotion || kind == MotionKind::fade) return {fadeMs, fadeCurve()};
    const Spring spring = springOf(kind);
    int ms = 1;
    while (envelope(spring, ms / 1000.0) > settleTolerance) ++ms;
    const double seconds = ms / 1000.0;
    // A spline through the spring's own positions; the last point is the target itself.
    QEasingCurve easing(QEasingCurve::TCBSpline);
    for (int i = 1; i <= curveSamples; ++i) {
        const double x = double(i) / curveSamples;
        const double y = i == curveSamples ? 1.0 : springPosition(spring, x * seconds);
        easing.addTCBSegment(QPointF(x, y), 0, 0, 0);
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
