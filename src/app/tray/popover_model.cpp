// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tray/popover_model.h"

#include "app/components/disk/disk_health.h"
#include "app/components/text/formatters.h"
#include "support/log.h"

namespace quillmoor {

// Both poller signals, and the session's signals connected in setSession, lead to update(), which
// recomputes the cached figures; the last call here fills them before QML first reads them.
PopoverModel::PopoverModel(FreeSpace& freeSpace, QObject* parent) : QObject(parent), freeSpace_(freeSpace) {
    connect(&freeSpace_, &FreeSpace::diskChanged, this, &PopoverModel::update);
    connect(&freeSpace_, &FreeSpace::volumeChanged, this, &PopoverModel::update);
    minute_.setInterval(60'000);
    // Only the clock has moved, so this emits changed without recomputing anything; lastScanText()
    // calls now_() on each read and picks up the new time.
    connect(&minute_, &QTimer::timeout, this, &PopoverModel::changed);
    minute_.start();
    update();
}

void PopoverModel::setSession(QuillmoorSession* session) {
    if (session_ == session) return;
    // Drops every connection from the old session to this model, so a session that lives on can no
    // longer trigger updates here.
    if (session_) disconnect(session_, nullptr, this, nullptr);
    session_ = session;
    if (session_) {
        for (auto signal : {&QuillmoorSession::diskChanged, &QuillmoorSession::storageChanged,
                            &QuillmoorSession::headlineBytesChanged, &QuillmoorSession::growthChanged,
                            &QuillmoorSession::lastScannedChanged})
            connect(session_, signal, this, &PopoverModel::update);
        connect(session_, &QuillmoorSession::phaseChanged, this, &PopoverModel::update);
        // Queued, so update() runs from the event loop once the destructor has finished. session_
        // is a QPointer and reads null by then, which sends update() down its no-session branches.
        connect(session_, &QObject::destroyed, this, &PopoverModel::update, Qt::QueuedConnection);
    }
    update();
}

void PopoverModel::setLoadFailed(bool failed) {
    loadFailed_ = failed;
    update();
}

void PopoverModel::setThresholdPercent(std::int64_t percent) {
    threshold_ = percent;
    update();
}

// The clock must hold a callable: lastScanText() calls it unconditionally, and an empty
// std::function throws std::bad_function_call.
void PopoverModel::setClock(std::function<QDateTime()> now) {
    now_ = std::move(now);
    update();
}

std::optional<PhaseKind> PopoverModel::phase() const {
    if (!session_) return std::nullopt;
    return session_->phase().kind;
}

// Emits changed without comparing old and new values, so QML re-reads every property that notifies
// through it. With no disk from either source the card keeps its previous one, and hasDisk() turns
// false.
void PopoverModel::update() {
    disk_ = popoverDisk(freeSpace_.disk(), session_ ? std::optional(session_->disk()) : std::nullopt);
    if (disk_) card_.setDisk(*disk_);
    card_.setStorage(session_ ? session_->storage() : std::nullopt);
    growth_ = session_ ? quillmoor::growthText(session_->growth()) : std::nullopt;
    emit changed();
}

double PopoverModel::freePercent() const {
    // An unmeasured disk counts as fully free, so it is not taken for one that is low on space.
    return disk_ ? quillmoor::freePercent(*disk_) : 100.0;
}

QString PopoverModel::phaseName() const {
    const auto kind = phase();
    if (!kind) return QString();
    switch (*kind) {
        case PhaseKind::done:
            return QStringLiteral("done");
        case PhaseKind::scanning:
            return QStringLiteral("scanning");
        case PhaseKind::ready:
            return QStringLiteral("ready");
        case PhaseKind::confirming:
            return QStringLiteral("confirming");
        case PhaseKind::cleaning:
            return QStringLiteral("cleaning");
    }
    return QString();
}

bool PopoverModel::showGetBack() const {
    return quillmoor::showGetBack(session_ != nullptr, session_ ? session_->headlineBytes() : 0);
}

QString PopoverModel::getBackText() const {
    return session_ ? formatBytes(session_->headlineBytes()) : QString();
}

QString PopoverModel::lastScanText() const {
    std::optional<QDateTime> last;
    if (session_ && session_->lastScanned())
        last = QDateTime::fromMSecsSinceEpoch(qint64(session_->lastScanned()->unix() * 1000));
    return quillmoor::lastScanText(phase(), last, now_());
}

bool PopoverModel::scanEnabled() const {
    return scanNowEnabled(phase(), loadFailed_);
}

MascotViewModel::Mood PopoverModel::mascotMood() const {
    const MascotMood mood = quillmoor::mascotMood({.phase = phase(),
                                                   .headline = 0,
                                                   .freePercent = freePercent(),
                                                   .lastEvent = std::nullopt,
                                                   .idleSeconds = 0,
                                                   .threshold = double(threshold_),
                                                   .tracksCursor = false});
    // The cast carries the bare number across, so the two enums must keep the same values for the
    // same moods.
    return static_cast<MascotViewModel::Mood>(mood);
}

void PopoverModel::opened() {
    // The task is not awaited: figures that take time arrive later through diskChanged, which runs
    // update().
    freeSpace_.refresh();
}

void PopoverModel::review() {
    emit dismissRequested();
    emit reviewRequested();
}

void PopoverModel::openMain() {
    emit dismissRequested();
    emit openMainRequested();
}

void PopoverModel::scanNow() {
    // Checked here as well as in QML, so a call during a scan or after a failed load does nothing,
    // whoever makes it.
    if (!scanEnabled()) return;
    if (!session_) {
        emit loadRequested();
        return;
    }
    // The rule also lets a scan start from the done phase, so a result on show is dismissed before
    // the rescan begins.
    session_->dismissDone();
    session_->startRescan(QualityOfService::userInitiated);
}

void PopoverModel::openSettings() {
    emit dismissRequested();
    emit settingsRequested();
}

}  // namespace quillmoor
