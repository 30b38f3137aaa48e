// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The application's windows and lifetime: whether a launch shows the main window, what a reopen
// does (a second launch, a tray click), when the last window closing quits, the Settings window,
// and the activation policy kept as state in place of a Dock icon. Every decision is a rule of
// AppLifecycle taken with the effective tray setting: the stored mode is not "off" and a tray host
// exists. A login launch waits a few seconds for a tray host before it falls back to the window.
//
// Thread: GUI thread.

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <functional>
#include <optional>

#include "app/tray/tray_presence.h"
#include "core/apps/app_lifecycle.h"
#include "platform/single_instance.h"

class QQmlEngine;

namespace quillmoor {

class QuillmoorSession;
class QuitHandler;
class SessionLoader;

namespace platform {
class TrayHostSource;
class UserDefaults;
}  // namespace platform

inline constexpr const char* settingsWindowUrl = "qrc:/qml/Quillmoor/shell/SettingsWindow.qml";
inline constexpr const char* feedbackWindowUrl = "qrc:/qml/Quillmoor/shell/FeedbackWindow.qml";

class AppDelegate : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(bool rescan)> load;   // a counted login launch: load without a rescan
        std::function<void()> mainWindowOpened;  // a counted opening: load with a rescan, or scan once
        std::function<void()> mainWindowClosed;  // put a clean result on screen away
        std::function<void()> quit;              // the orderly quit
    };

    // `mainWindow` is loaded hidden; `engine` makes the Settings window on first use.
    AppDelegate(QQmlEngine& engine, QQuickWindow& mainWindow, platform::UserDefaults& defaults, Hooks hooks,
                QObject* parent = nullptr);
    ~AppDelegate() override;

    // What the application's own launch hands over: the session loader drives loading and the
    // first scan, the quit handler every quit.
    static Hooks liveHooks(SessionLoader& loader, QuitHandler& quit);

    // What the tray item and its popover do: open the main window (also for the cleanup review),
    // open Settings, and `quit`.
    TrayPresence::Actions trayActions(std::function<void()> quit);

    // The tray host the item shows on; none means no tray. Re-evaluates the policy.
    void setTrayHost(platform::TrayHostSource* host);
    // How long a login launch waits for a tray host (tests shorten it).
    void setTrayHostWait(int ms) { trayWait_.setInterval(ms); }

    // Once, when the application object is ready: `loginFlag` is the autostart file's flag.
    void launch(bool loginFlag);
    // A second launch's message: "reopen" reopens, "login" (an autostart launch) does nothing.
    void handle(platform::InstanceMessage message);

    bool menuBarOn() const;
    // None until the launch kind is decided (also while a login launch waits for a tray host).
    std::optional<bool> launchedAtLogin() const { return launchedAtLogin_; }
    AppLifecycle::ActivationPolicy activationPolicy() const { return policy_; }
    QQuickWindow* settingsWindow() const { return settings_; }
    QQuickWindow* feedbackWindow() const { return feedback_; }
    // What the Settings window and the feedback sheet work with (handed to each as it is built).
    void setSettingsServices(QObject* services) { services_ = services; }

public slots:
    void reopen();
    void openMainWindow();
    // Builds the Settings window anew unless it is up (then raises it), on General.
    void openSettings();
    // The same, on the About tab.
    void openAbout();
    // The feedback sheet with its heading ("Send Feedback", "Report a Problem"), a new one each time.
    void openFeedback(const QString& title);

private slots:
    // The window menu's "Quit Quillmoor": the orderly quit.
    void quitFromWindow();

signals:
    void activationPolicyChanged();

private:
    void openSettingsOn(int tab);
    QQuickWindow* makeWindow(const char* url, const QVariantMap& properties);
    void decideLogin();
    void finishLaunch(bool atLogin);
    void menuBarChanged();
    void windowVisibilityChanged(QWindow* window, bool visible);
    void updateActivationPolicy();
    bool mainUp() const;
    bool settingsUp() const;

    QQmlEngine& engine_;
    QQuickWindow& main_;
    platform::UserDefaults& defaults_;
    Hooks hooks_;
    QPointer<platform::TrayHostSource> host_;
    QMetaObject::Connection hostConnection_;
    QPointer<QQuickWindow> settings_;
    QPointer<QQuickWindow> feedback_;
    QPointer<QObject> services_;
    QTimer trayWait_;
    bool waitingForTray_ = false;
    std::optional<bool> launchedAtLogin_;
    AppLifecycle::ActivationPolicy policy_ = AppLifecycle::ActivationPolicy::regular;
};

}  // namespace quillmoor
