// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/views/settings/settings_model.h"

#include "core/backend/build_info.h"
#include "core/telemetry/telemetry.h"
#include "platform/user_defaults.h"
#include "support/path_text.h"

namespace quillmoor {

// Ties the usage-report switch to the stored setting and to the telemetry. setServices drops its
// connections to the former defaults before it follows the new ones, and passes on only changes of
// the opt-in key. Without services or telemetry the opt-in reads false and setting it does
// nothing. The version is the build's own, turned into display text.
void SettingsModel::setServices(SettingsServices* services) {
    if (services == services_) return;
    if (services_ && services_->parts().defaults) disconnect(services_->parts().defaults, nullptr, this, nullptr);
    services_ = services;
    if (services_ && services_->parts().defaults)
        connect(services_->parts().defaults, &platform::UserDefaults::changed, this, [this](const QString& key) {
            if (key == QLatin1String(Telemetry::optInKey)) emit optInChanged();
        });
    emit servicesChanged();
    emit optInChanged();
}

bool SettingsModel::optIn() const {
    return services_ && services_->parts().telemetry && services_->parts().telemetry->optIn();
}

void SettingsModel::setOptIn(bool on) {
    if (services_ && services_->parts().telemetry) services_->parts().telemetry->setOptIn(on);
}

QString SettingsModel::version() {
    return displayText(BuildInfo::version());
}

}  // namespace quillmoor
