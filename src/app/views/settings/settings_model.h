// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Settings window's own parts: the usage-report opt-in of the Privacy tab and the About tab's
// version and art credit. The opt-in is read from the stored setting on every change, whoever
// writes it (the consent prompt too); switching it goes through the telemetry, which empties its
// queue when it is turned off.
//
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include "app/views/settings/settings_services.h"

namespace quillmoor {

class SettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillmoor::SettingsServices* services READ services WRITE setServices NOTIFY servicesChanged)
    Q_PROPERTY(bool optIn READ optIn WRITE setOptIn NOTIFY optInChanged)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString artCredit READ artCredit CONSTANT)
    Q_PROPERTY(QString artLink READ artLink CONSTANT)

public:
    using QObject::QObject;

    SettingsServices* services() const { return services_; }
    void setServices(SettingsServices* services);

    bool optIn() const;
    void setOptIn(bool on);
    static QString version();
    // The raccoon is drawn for this project and shares its licence.
    static QString artCredit() {
        return QStringLiteral("Quillmoor raccoon by the Quillmoor developers (GPL-3.0-or-later)");
    }
    static QString artLink() { return QStringLiteral("https://www.gnu.org/licenses/gpl-3.0.html"); }

signals:
    void servicesChanged();
    void optInChanged();

private:
    QPointer<SettingsServices> services_;
};

}  // namespace quillmoor
