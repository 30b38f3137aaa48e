// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/views/settings/alerts_tab_model.h"

#include <algorithm>

#include "core/alerts/alert_scheduler.h"

namespace quillmoor {

namespace {

// Carries the alert settings between the tab's properties and the alert scheduler. No copy is kept
// here: getters read the scheduler's record, and setters copy it, change one field and hand the
// whole record back. Changes reach the tab through the scheduler's settingsChanged, which
// setServices forwards. The only state cached is denied_, which readDenied works out from the
// notification presence. Without a scheduler the getters give default values and the setters do
// nothing.
AlertScheduler* schedulerOf(const SettingsServices* services) {
    return services ? services->parts().alerts : nullptr;
}

}  // namespace

void AlertsTabModel::setServices(SettingsServices* services) {
    if (services == services_) return;
    // The old scheduler and presence can be reached only through services_, so their connections
    // are cut before it is replaced. Otherwise the old objects would go on signalling this tab.
    if (services_) disconnect(services_, nullptr, this, nullptr);
    if (auto* scheduler = schedulerOf(services_)) disconnect(scheduler, nullptr, this, nullptr);
    if (services_ && services_->parts().notifications)
        disconnect(services_->parts().notifications, nullptr, this, nullptr);
    services_ = services;
    if (auto* scheduler = schedulerOf(services_))
        connect(scheduler, &AlertScheduler::settingsChanged, this, &AlertsTabModel::settingsChanged);
    if (services_ && services_->parts().notifications)
        connect(services_->parts().notifications, &platform::NotificationPresence::changed, this,
                &AlertsTabModel::readDenied);
    emit servicesChanged();
    emit settingsChanged();
    // Showing the tab asks once; later answers arrive through the presence's signal.
    askForNotifications();
}

int AlertsTabModel::threshold() const {
    const auto* scheduler = schedulerOf(services_);
    return scheduler ? static_cast<int>(scheduler->settings().thresholdPercent) : 10;
}

void AlertsTabModel::setThreshold(int percent) {
    auto* scheduler = schedulerOf(services_);
    if (!scheduler) return;
    AlertSettings next = scheduler->settings();
    // Out-of-range input is moved to the nearer end, not rejected: 3 is stored as 5, and 40 as 25.
    next.thresholdPercent = std::clamp(percent, minimumThreshold, maximumThreshold);
    scheduler->setSettings(next);
}

bool AlertsTabModel::leftovers() const {
    const auto* scheduler = schedulerOf(services_);
    return scheduler ? scheduler->settings().leftoversAfterTrash : AlertSettings{}.leftoversAfterTrash;
}

void AlertsTabModel::setLeftovers(bool on) {
    auto* scheduler = schedulerOf(services_);
    if (!scheduler) return;
    AlertSettings next = scheduler->settings();
    next.leftoversAfterTrash = on;
    scheduler->setSettings(next);
    if (on) askForNotifications();
}

bool AlertsTabModel::weekly() const {
    const auto* scheduler = schedulerOf(services_);
    return scheduler ? scheduler->settings().weekly : AlertSettings{}.weekly;
}

void AlertsTabModel::setWeekly(bool on) {
    auto* scheduler = schedulerOf(services_);
    if (!scheduler) return;
    AlertSettings next = scheduler->settings();
    next.weekly = on;
    scheduler->setSettings(next);
    if (on) askForNotifications();
}

void AlertsTabModel::askForNotifications() {
    if (!services_ || !services_->parts().notifications) return;
    services_->parts().notifications->refresh();
    // Reads what the presence knows right now; an answer that comes later arrives through its
    // changed signal, which runs readDenied again.
    readDenied();
}

void AlertsTabModel::readDenied() {
    const auto* presence = services_ ? services_->parts().notifications : nullptr;
    // Only a known answer counts as denied, so the banner stays hidden while the presence is
    // missing or has not found out yet.
    const bool denied = presence && presence->known() && !presence->owned();
    if (denied == denied_) return;
    denied_ = denied;
    emit deniedChanged();
}

}  // namespace quillmoor
