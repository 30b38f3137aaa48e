// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tray/free_space.h"

#include <QDir>
#include <QPointer>

#include "core/session/quillmoor_session.h"
#include "platform/system_info.h"
#include "support/continuous_timer.h"
#include "support/log.h"
#include "support/off_main.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

// A plain function, not a capturing lambda: a suspended lambda coroutine reads its captures from
// the lambda object, which may be gone by the time it resumes.
QCoro::Task<> refreshSessionDisk(QPointer<QuillmoorSession> session) {
    if (!session) co_return;
    auto refreshing = session->refreshDisk();
    co_await refreshing;
}

}  // namespace

FreeSpace::FreeSpace(Deps deps, QObject* parent)
    : QObject(parent),
      deps_(std::move(deps)),
      queue_("quillmoor.freeSpace", DispatchQueue::Kind::serial, QualityOfService::utility, 0,
             DispatchQueue::ownedLimit) {}

FreeSpace::~FreeSpace() = default;

std::unique_ptr<FreeSpace> FreeSpace::live() {
    Deps deps;
    deps.home = QDir::homePath().toStdString();
    deps.volumeName = [] { return platform::volumeLabel("/"); };
    return std::make_unique<FreeSpace>(std::move(deps));
}

void FreeSpace::start() {
    if (started_) return;
    started_ = true;
    poll();
}

QCoro::Task<> FreeSpace::poll() {
    const QPointer guard(this);
    if (deps_.volumeName) {
        auto read = deps_.volumeName;
        // Named, not a temporary of the co_await (g++ 12 destroys those twice).
        auto reading = offMain(queue_, [read] { return read(); });
        const auto name = co_await reading;
        if (!guard) co_return;
        if (name) setVolume(displayText(*name));
    }
    auto ticking = tick();
    co_await ticking;
}

QCoro::Task<> FreeSpace::tick() {
    const QPointer guard(this);
    auto refreshing = refresh();
    co_await refreshing;
    if (!guard) co_return;
    scheduleNext();
}

// The next pass starts 60 s after this one finished, on the continuous clock (a machine that
// slept still waits its 60 s). The timer is ours, so nothing waits on a poller that is gone.
void FreeSpace::scheduleNext() {
    // The old timer may be the one whose signal is running now.
    if (timer_) timer_.release()->deleteLater();
    timer_ = std::make_unique<ContinuousTimer>(deps_.interval);
    connect(timer_.get(), &ContinuousTimer::fired, this, [this] { tick(); });
}

QCoro::Task<> FreeSpace::refresh() {
    const QPointer guard(this);
    if (session_.refreshDisk) {
        auto refreshingSession = session_.refreshDisk();
        co_await refreshingSession;
        if (!guard) co_return;
        const auto sessionDisk = session_.disk ? session_.disk() : std::nullopt;
        if (sessionDisk && sessionDisk->total >= 1) {
            noteDisk();
            co_return;
        }
    }
    auto measure = deps_.measure;
    const std::string home = deps_.home;
    auto measuring = offMain(queue_, [measure, home] { return measure(home); });
    const DiskInfo measured = co_await measuring;
    if (!guard) co_return;
    setOwn(measured);
}

std::optional<DiskInfo> FreeSpace::disk() const {
    if (session_.disk) {
        const auto sessionDisk = session_.disk();
        if (sessionDisk && sessionDisk->total >= 1) return sessionDisk;
    }
    return own_;
}

void FreeSpace::setSession(Session session) {
    session_ = std::move(session);
    noteDisk();
}

void FreeSpace::follow(QuillmoorSession* session) {
    if (!session) {
        setSession({});
        return;
    }
    const QPointer<QuillmoorSession> held(session);
    connect(session, &QuillmoorSession::diskChanged, this, &FreeSpace::sessionDiskChanged);
    connect(session, &QObject::destroyed, this, [this] { setSession({}); });
    setSession({[held]() -> std::optional<DiskInfo> {
                    if (!held) return std::nullopt;
                    return held->disk();
                },
                [held] { return refreshSessionDisk(held); }});
}

void FreeSpace::sessionDiskChanged() {
    noteDisk();
}

void FreeSpace::setOwn(std::optional<DiskInfo> own) {
    own_ = own;
    noteDisk();
}

void FreeSpace::setVolume(const QString& volume) {
    if (volume == volume_) return;
    volume_ = volume;
    emit volumeChanged();
}

void FreeSpace::noteDisk() {
    const auto now = disk();
    if (now == shown_) return;
    shown_ = now;
    emit diskChanged();
}

}  // namespace quillmoor
