// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/views/settings/consent_prompt_model.h"

#include "core/session/session_loader.h"
#include "core/telemetry/telemetry.h"
#include "platform/user_defaults.h"

namespace quillmoor {

// Records the answer to the consent question. Both buttons go through answer(), which updates
// whichever of the defaults, the telemetry and the session loader are present, then emits
// answered() even without services, so the listener hears of the answer either way.
void ConsentPromptModel::setServices(SettingsServices* services) {
    if (services == services_) return;
    services_ = services;
    emit servicesChanged();
}

// A key that was never stored counts as not asked, so a test build with fresh defaults is due.
bool ConsentPromptModel::due(bool testBuild, const platform::UserDefaults& defaults) {
    return testBuild && !defaults.boolValue(Telemetry::askedKey).value_or(false);
}

void ConsentPromptModel::allow() {
    answer(true);
}

void ConsentPromptModel::deny() {
    answer(false);
}

void ConsentPromptModel::answer(bool allowed) {
    if (services_) {
        const auto& parts = services_->parts();
        if (parts.defaults) parts.defaults->set(Telemetry::askedKey, true);
        if (parts.telemetry) {
            parts.telemetry->setOptIn(allowed);
            // After the opt-in, so this launch is counted.
            if (allowed) parts.telemetry->record(TelemetryEvent::launch());
        }
        if (parts.loader) parts.loader->setTrackingPrompt(false);
    }
    emit answered();
}

}  // namespace quillmoor
