// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/views/apps/running_apps.h"

#include <QCoreApplication>
#include <QPointer>

#include "platform/app_registry.h"
#include "support/dispatch_queue.h"
#include "support/queued_call.h"

namespace quillmoor {

namespace {

// Never destroyed: exit must not wait for a /proc read that hangs.
DispatchQueue& checkQueue() {
    static auto* queue =
        new DispatchQueue("quillmoor.runningApps", DispatchQueue::Kind::serial, QualityOfService::userInitiated);
    return *queue;
}

}  // namespace

RunningApps::RunningApps(Check check, QObject* parent) : QObject(parent), check_(std::move(check)) {
    if (!check_) {
        check_ = [](const std::string& bundleID) {
            const auto registry = platform::systemAppRegistry();
            return registry && registry->isRunning(bundleID);
        };
    }
}

std::optional<bool> RunningApps::known(const std::string& appID) const {
    const auto it = answers_.find(appID);
    return it == answers_.end() ? std::nullopt : std::optional(it->second);
}

void RunningApps::refresh(const std::string& appID, const std::optional<std::string>& bundleID) {
    if (!bundleID || bundleID->empty()) {
        settle(appID, false);
        return;
    }
    if (!asking_.insert(appID).second) return;
    QPointer<RunningApps> self(this);
    checkQueue().async([self, check = check_, appID, id = *bundleID] {
        const bool running = check(id);
        postQueued(qApp, [self, appID, running] {
            if (self) self->settle(appID, running);
        });
    });
}

void RunningApps::settle(const std::string& appID, bool running) {
    asking_.erase(appID);
    const auto before = known(appID);
    answers_[appID] = running;
    if (before != running) emit answered(QString::fromStdString(appID));
}

}  // namespace quillmoor
