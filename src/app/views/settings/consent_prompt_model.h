// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one-time question whether anonymous usage and crash reports may be sent. Either answer
// stores "quillmoor.telemetry.asked"; "Allow" turns the opt-in on and then counts this launch
// (the launch recorded at load came before the answer and was dropped); "Don't Allow" turns it
// off, which also empties the telemetry's queue. It is due only in a test build (one configured
// with QUILLMOOR_TEST_BUILD), until answered.
//
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>

#include "app/views/settings/settings_services.h"

namespace quillmoor {

class ConsentPromptModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillmoor::SettingsServices* services READ services WRITE setServices NOTIFY servicesChanged)

public:
    using QObject::QObject;

    SettingsServices* services() const { return services_; }
    void setServices(SettingsServices* services);

    static bool due(bool testBuild, const platform::UserDefaults& defaults);

    Q_INVOKABLE void allow();
    Q_INVOKABLE void deny();

signals:
    void servicesChanged();
    void answered();

private:
    void answer(bool allowed);

    QPointer<SettingsServices> services_;
};

}  // namespace quillmoor
