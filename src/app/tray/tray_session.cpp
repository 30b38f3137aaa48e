// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tray/tray_session.h"

#include "app/tray/free_space.h"
#include "app/tray/popover_model.h"
#include "core/alerts/alert_scheduler.h"
#include "core/session/session_loader.h"

namespace quillmoor {

// Hands the loader's session and failure state to the popover, and the alert threshold likewise: a
// small function copies the present value, runs at each change signal, and runs once at the start.
// The popover's load request goes the other way, to the loader.
void followSessionLoader(SessionLoader& loader, PopoverModel& popover, FreeSpace& freeSpace) {
    const auto takeSession = [&loader, &popover, &freeSpace] {
        popover.setSession(loader.session());
        freeSpace.follow(loader.session());
    };
    const auto takeFailure = [&loader, &popover] { popover.setLoadFailed(loader.failure().has_value()); };
    QObject::connect(&loader, &SessionLoader::sessionChanged, &popover, takeSession);
    QObject::connect(&loader, &SessionLoader::failureChanged, &popover, takeFailure);
    // Loading starts once per process; later asks do nothing.
    QObject::connect(&popover, &PopoverModel::loadRequested, &loader, [&loader] { loader.load(true); });
    // The signal tells of later changes only, so a session loaded before this call is handed over
    // here.
    if (loader.session()) takeSession();
    takeFailure();
}

void followAlertThreshold(AlertScheduler& alerts, PopoverModel& popover) {
    const auto take = [&alerts, &popover] { popover.setThresholdPercent(alerts.settings().thresholdPercent); };
    QObject::connect(&alerts, &AlertScheduler::settingsChanged, &popover, take);
    take();
}

}  // namespace quillmoor
