// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mascot/mascot_view_model.h"

#include <QMouseEvent>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTimer>
#include <vector>

#include "app/components/text/key_text.h"
#include "support/path_text.h"

namespace quillmoor {

// Turns a mood, clicks and pointer movement into the image source that the view shows. Pointer
// events arrive through an event filter on the item's window and become a gaze cell, while a click
// sets a temporary poke that hides the mood until its timer clears it. Changes to mood, poke,
// motion or activity all go through shownMayHaveChanged, which recentres the gaze when tracking is
// off and then notifies. The casts between the two mood enums need the same order in both, which
// this assertion guards at Laugh.
static_assert(int(MascotViewModel::Laugh) == int(MascotMood::laugh) && int(MascotViewModel::Idle) == 0);

MascotMood toMascotMood(MascotViewModel::Mood mood) {
    return static_cast<MascotMood>(mood);
}

MascotViewModel::MascotViewModel(QObject* parent) : QObject(parent), pokeReset_(new QTimer(this)) {
    pokeReset_->setObjectName(QStringLiteral("pokeReset"));
    pokeReset_->setSingleShot(true);
    pokeReset_->setInterval(pokeMs);
    // The poke is cleared before notifying, so the bindings that run on the signal already read
    // the underlying mood.
    connect(pokeReset_, &QTimer::timeout, this, [this] {
        poke_.reset();
        shownMayHaveChanged();
    });
}

void MascotViewModel::setItem(QQuickItem* item) {
    if (item_ == item) return;
    // Without this the old item's window changes would still call watchWindow.
    if (item_) disconnect(item_, nullptr, this, nullptr);
    item_ = item;
    if (item_) connect(item_, &QQuickItem::windowChanged, this, &MascotViewModel::watchWindow);
    // The item may already be in a window, in which case no windowChanged is due, so the filter is
    // installed here directly.
    watchWindow();
    emit itemChanged();
}

void MascotViewModel::watchWindow() {
    QQuickWindow* window = item_ ? item_->window() : nullptr;
    if (window_ == window) return;
    // At most one window carries the filter, so moves over a window the item has left no longer
    // turn the eyes.
    if (window_) window_->removeEventFilter(this);
    window_ = window;
    if (window_) window_->installEventFilter(this);
}

bool MascotViewModel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        if (event->type() == QEvent::MouseMove) {
            pointerAt(static_cast<QMouseEvent*>(event)->scenePosition());
        } else if (event->type() == QEvent::Leave) {
            setGaze(MascotGaze::centre);
        }
    }
    // The events are only observed; returning true would take them away from the window's own
    // handling.
    return false;
}

void MascotViewModel::pointerAt(QPointF scenePos) {
    if (!tracking() || !item_) return;
    const QPointF centre = item_->mapToScene(QPointF(item_->width() / 2, item_->height() / 2));
    // The gaze rule measures upward; scene y grows downward.
    setGaze(MascotGaze::cell(scenePos.x() - centre.x(), centre.y() - scenePos.y(), 0.55 * item_->width()));
}

bool MascotViewModel::contains(const QPointF& point) const {
    if (!item_) return false;
    // For a 100 wide item the radius is 32 around (50, 50). A click at (70, 70) has a squared
    // distance of 800, within 1024, and hits; one at (75, 75) has 1250 and misses.
    const double radius = (0.5 - 0.18) * item_->width();
    const QPointF offset = point - QPointF(item_->width() / 2, item_->height() / 2);
    return QPointF::dotProduct(offset, offset) <= radius * radius;
}

void MascotViewModel::setMood(Mood mood) {
    if (mood_ == mood) return;
    mood_ = mood;
    emit moodChanged();
    // During a poke the shown mood stays the poke; the new mood appears when the timer fires.
    shownMayHaveChanged();
}

void MascotViewModel::setReduceMotion(bool reduce) {
    if (reduce_ == reduce) return;
    reduce_ = reduce;
    shownMayHaveChanged();
}

void MascotViewModel::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    shownMayHaveChanged();
}

bool MascotViewModel::tracking() const {
    return shownMood() == Idle && !reduce_ && active_;
}

QString MascotViewModel::source() const {
    const MascotMood shown = toMascotMood(shownMood());
    // A mood without a cell falls through to the directions sheet.
    if (const auto cell = mascotCell(shown))
        return QStringLiteral("image://mascot/%1/%2").arg(keyText(mascotSheetName(MascotSheet::reactions))).arg(*cell);
    return QStringLiteral("image://mascot/%1/%2")
        .arg(keyText(mascotSheetName(MascotSheet::directions)))
        .arg(reduce_ ? MascotGaze::centre : gaze_);
}

QString MascotViewModel::accessibleName() const {
    const std::string_view words = mascotDescription(toMascotMood(shownMood()));
    return tr("Quillmoor’s raccoon, %1").arg(displayText(words));
}

void MascotViewModel::pokeNow() {
    // Ignoring further clicks also leaves the timer alone, so quick clicking cannot stretch a
    // reaction beyond pokeMs.
    if (poke_) return;
    std::vector<Mood> candidates;
    // A reaction equal to the given mood would look as if the click had done nothing.
    for (const MascotMood mood : mascotPokes)
        if (mood != toMascotMood(mood_)) candidates.push_back(static_cast<Mood>(mood));
    if (candidates.empty()) return;
    // bounded excludes its upper limit, so three candidates give an index from 0 to 2.
    poke_ = candidates[QRandomGenerator::global()->bounded(quint32(candidates.size()))];
    if (!reduce_) {
        // A running count rather than a flag: it differs after each poke, so the view sees a
        // change every time without resetting anything.
        ++pokes_;
        emit pokesChanged();
    }
    pokeReset_->start();
    shownMayHaveChanged();
}

void MascotViewModel::setGaze(int cell) {
    // Moves that stay within one gaze cell stop here and cause no re-evaluation of the source.
    if (gaze_ == cell) return;
    gaze_ = cell;
    emit shownChanged();
}

void MascotViewModel::shownMayHaveChanged() {
    // Tracking stopped (a poke, Reduce Motion, the window going inactive): look straight ahead.
    if (!tracking()) gaze_ = MascotGaze::centre;
    // The gaze was set directly rather than through setGaze, so one signal covers both it and the
    // change that led here.
    emit shownChanged();
}

}  // namespace quillmoor
