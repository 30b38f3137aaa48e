// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the Settings window, the feedback sheet and the consent prompt work with, handed to each
// view model by its QML (`AlertsTabModel { services: window.services }`). The application makes
// one with the live services; tests make their own with fakes.
//
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#ifndef Q_MOC_RUN
#include "app/views/settings/exclusion_rules.h"
#include "core/backend/device_info.h"
#include "platform/gui/folder_picker.h"
#include "platform/gui/notification_presence.h"
#include "platform/login_item.h"
#endif

namespace quillmoor {

class AlertScheduler;
class SessionLoader;
class Telemetry;

namespace platform {
class TrayHostSource;
class UserDefaults;
}  // namespace platform

class SettingsServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    // Feedback can only be sent in a build that names a backend; elsewhere its entries are hidden.
    Q_PROPERTY(bool feedbackAvailable READ feedbackAvailable CONSTANT)

public:
    struct Parts {
        platform::UserDefaults* defaults = nullptr;
        Telemetry* telemetry = nullptr;
        AlertScheduler* alerts = nullptr;
        platform::NotificationPresence* notifications = nullptr;
        platform::TrayHostSource* trayHost = nullptr;  // none: no tray in this build
        std::optional<platform::LoginItem> login;
        std::shared_ptr<platform::FolderPicker> folders;
        QPointer<SessionLoader> loader;  // the session's home, findings
        std::string userHome;
        settings::RealPath realPath = settings::fileSystemRealPath;
        DeviceInfo device;
        QString systemName = QStringLiteral("Linux");  // os-release NAME, for the feedback preview
        // Full Disk Access: none until checked.
        std::function<std::optional<bool>()> hasAccess = [] { return std::optional<bool>(true); };
        bool feedbackAvailable = false;
    };

    explicit SettingsServices(Parts parts, QObject* parent = nullptr);
    ~SettingsServices() override;

    const Parts& parts() const { return parts_; }
    // The tray is made after the windows' services; none: no tray in this build.
    void setTrayHost(platform::TrayHostSource* host) { parts_.trayHost = host; }
    void setSystemName(QString name) { parts_.systemName = std::move(name); }
    bool feedbackAvailable() const { return parts_.feedbackAvailable; }

private:
    Parts parts_;
};

}  // namespace quillmoor
