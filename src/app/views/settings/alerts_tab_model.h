// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Alerts tab: the low-disk threshold (5-25 %), the leftovers offer and the weekly check, kept
// by the alert scheduler. Every change assigns a whole record, so changing one field never loses
// another. Turning a toggle on asks for notifications (here: whether a server runs); turning one
// off never asks. The banner shows while no notification server runs and follows the bus.
//
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>

#include "app/views/settings/settings_services.h"

namespace quillmoor {

class AlertsTabModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillmoor::SettingsServices* services READ services WRITE setServices NOTIFY servicesChanged)
    Q_PROPERTY(int threshold READ threshold WRITE setThreshold NOTIFY settingsChanged)
    Q_PROPERTY(bool leftovers READ leftovers WRITE setLeftovers NOTIFY settingsChanged)
    Q_PROPERTY(bool weekly READ weekly WRITE setWeekly NOTIFY settingsChanged)
    Q_PROPERTY(bool denied READ denied NOTIFY deniedChanged)

public:
    static constexpr int minimumThreshold = 5;
    static constexpr int maximumThreshold = 25;

    using QObject::QObject;

    SettingsServices* services() const { return services_; }
    void setServices(SettingsServices* services);

    int threshold() const;
    // Kept within 5-25; both toggles keep their values.
    void setThreshold(int percent);
    bool leftovers() const;
    void setLeftovers(bool on);
    bool weekly() const;
    void setWeekly(bool on);
    bool denied() const { return denied_; }

signals:
    void servicesChanged();
    void settingsChanged();
    void deniedChanged();

private:
    void askForNotifications();
    void readDenied();

    QPointer<SettingsServices> services_;
    bool denied_ = false;
};

}  // namespace quillmoor
