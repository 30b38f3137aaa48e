// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell/app_delegate.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <memory>

#include "app/components/navigation/menu_bar_mode.h"
#include "app/shell/bring_forward.h"
#include "app/shell/quit_handler.h"
#include "core/session/session_loader.h"
#include "platform/gui/tray_host.h"
#include "platform/user_defaults.h"
#include "support/log.h"

namespace quillmoor {

namespace {

using Lifecycle = AppLifecycle;

bool minimized(const QWindow& window) {
    return window.isVisible() && (window.windowStates() & Qt::WindowMinimized);
}

// A window that opens after a login launch (which loaded the cache only) scans once the start has
// ended, unless a scan ran meanwhile. `asked` keeps repeated openings from queueing more scans.
QCoro::Task<void> scanIfNoneSinceLaunch(QPointer<SessionLoader> loader, std::shared_ptr<bool> asked) {
    if (!loader || !loader->started() || *asked) co_return;
    *asked = true;
    co_await loader->loaded();
    *asked = false;
    if (!loader) co_return;
    QPointer<QuillmoorSession> session = loader->session();
    if (!session || session->scannedSinceLaunch()) co_return;
    *asked = true;
    co_await session->rescan(QualityOfService::userInitiated);
    *asked = false;
}

}  // namespace

AppDelegate::AppDelegate(QQmlEngine& engine, QQuickWindow& mainWindow, platform::UserDefaults& defaults, Hooks hooks,
                         QObject* parent)
    : QObject(parent), engine_(engine), main_(mainWindow), defaults_(defaults), hooks_(std::move(hooks)) {
    trayWait_.setSingleShot(true);
    trayWait_.setInterval(Lifecycle::trayHostWaitMs);
    connect(&trayWait_, &QTimer::timeout, this, &AppDelegate::decideLogin);
    connect(&main_, &QWindow::visibleChanged, this, [this](bool visible) { windowVisibilityChanged(&main_, visible); });
    connect(&defaults_, &platform::UserDefaults::changed, this, [this](const QString& key) {
        if (key == QLatin1String(menuBarModeKey)) menuBarChanged();
    });
    if (main_.metaObject()->indexOfSignal("settingsRequested()") >= 0) {
        connect(&main_, SIGNAL(settingsRequested()), this, SLOT(openSettings()));
    }
    if (main_.metaObject()->indexOfSignal("aboutRequested()") >= 0) {
        connect(&main_, SIGNAL(aboutRequested()), this, SLOT(openAbout()));
    }
    if (main_.metaObject()->indexOfSignal("feedbackRequested(QString)") >= 0) {
        connect(&main_, SIGNAL(feedbackRequested(QString)), this, SLOT(openFeedback(QString)));
    }
    // The window menu's quit is the same orderly quit as every other: the clean's item and its
    // undo record are kept.
    if (main_.metaObject()->indexOfSignal("quitRequested()") >= 0) {
        connect(&main_, SIGNAL(quitRequested()), this, SLOT(quitFromWindow()));
    }
}

void AppDelegate::quitFromWindow() {
    if (hooks_.quit) hooks_.quit();
}

AppDelegate::~AppDelegate() {
    // Windows going away with the application are not closed by the user: no policy, no quit.
    disconnect(&main_, nullptr, this, nullptr);
    if (settings_) disconnect(settings_, nullptr, this, nullptr);
    delete feedback_.data();
    delete settings_.data();
}

AppDelegate::Hooks AppDelegate::liveHooks(SessionLoader& loader, QuitHandler& quit) {
    QPointer<SessionLoader> weak(&loader);
    auto asked = std::make_shared<bool>(false);
    Hooks hooks;
    hooks.load = [weak](bool rescan) {
        if (weak) weak->load(rescan);
    };
    hooks.mainWindowOpened = [weak, asked] {
        if (!weak) return;
        weak->load(true);  // the first load of the run, with its scan; later ones do nothing
        scanIfNoneSinceLaunch(weak, asked);
    };
    hooks.mainWindowClosed = [weak] {
        if (weak && weak->session()) weak->session()->dismissDone();
    };
    hooks.quit = [guard = QPointer<QuitHandler>(&quit)] {
        if (guard) guard->requestQuit();
    };
    return hooks;
}

TrayPresence::Actions AppDelegate::trayActions(std::function<void()> quit) {
    const QPointer<AppDelegate> self(this);
    const auto openMain = [self] {
        if (self) self->openMainWindow();
    };
    return {openMain, openMain,
            [self] {
                if (self) self->openSettings();
            },
            std::move(quit)};
}

void AppDelegate::setTrayHost(platform::TrayHostSource* host) {
    disconnect(hostConnection_);
    host_ = host;
    if (host) hostConnection_ = connect(host, &platform::TrayHostSource::changed, this, &AppDelegate::menuBarChanged);
    menuBarChanged();
}

bool AppDelegate::menuBarOn() const {
    return menuBarEffective(currentMenuBarMode(defaults_), host_ && host_->available());
}

void AppDelegate::launch(bool loginFlag) {
    if (launchedAtLogin_ || waitingForTray_) return;
    if (!loginFlag) {
        finishLaunch(false);
        return;
    }
    waitingForTray_ = true;
    trayWait_.start();
    decideLogin();
}

void AppDelegate::decideLogin() {
    if (!waitingForTray_) return;
    const bool modeOn = currentMenuBarMode(defaults_) != MenuBarMode::off;
    const bool hostNow = host_ && host_->available();
    // Without a tray in this build there is nothing to wait for.
    const bool waitOver = !host_ || !trayWait_.isActive();
    switch (Lifecycle::loginLaunch(modeOn, hostNow, waitOver)) {
        case Lifecycle::LoginLaunch::waitForTrayHost:
            return;
        case Lifecycle::LoginLaunch::withoutWindow:
            finishLaunch(true);
            return;
        case Lifecycle::LoginLaunch::ordinary:
            if (modeOn) qCInfo(logApp) << "login launch: no tray host came up, showing the window";
            finishLaunch(false);
            return;
    }
}

void AppDelegate::finishLaunch(bool atLogin) {
    waitingForTray_ = false;
    trayWait_.stop();
    launchedAtLogin_ = atLogin;
    if (atLogin && hooks_.load) hooks_.load(false);
    if (Lifecycle::opensMainWindowAtLaunch(atLogin, main_.isVisible())) {
        openMainWindow();
        return;
    }
    if (main_.isVisible() && hooks_.mainWindowOpened) hooks_.mainWindowOpened();
    updateActivationPolicy();
}

void AppDelegate::handle(platform::InstanceMessage message) {
    if (message == platform::InstanceMessage::login) {
        qCDebug(logApp) << "an autostart launch found this instance running";
        return;
    }
    reopen();
}

void AppDelegate::reopen() {
    if (!launchedAtLogin_) {
        // Still waiting for a tray host: the user asked for the window, so stop waiting.
        if (waitingForTray_) finishLaunch(false);
        return;
    }
    const bool mainMinimized = minimized(main_);
    switch (Lifecycle::reopen(main_.isVisible() && !mainMinimized, mainMinimized)) {
        case Lifecycle::Reopen::asIs:
        case Lifecycle::Reopen::deminiaturize:
            bringForward(main_);
            return;
        case Lifecycle::Reopen::open:
            openMainWindow();
            return;
    }
}

void AppDelegate::openMainWindow() {
    const bool wasVisible = main_.isVisible();
    bringForward(main_);
    // Showing a hidden window counts through visibleChanged; a shown one counts here.
    if (wasVisible && launchedAtLogin_ && hooks_.mainWindowOpened) hooks_.mainWindowOpened();
    updateActivationPolicy();
}

void AppDelegate::openSettings() {
    openSettingsOn(0);
}

void AppDelegate::openAbout() {
    openSettingsOn(3);
}

QQuickWindow* AppDelegate::makeWindow(const char* url, const QVariantMap& properties) {
    QQmlComponent component(&engine_, QUrl(QString::fromLatin1(url)));
    QObject* object = component.createWithInitialProperties(properties);
    auto* window = qobject_cast<QQuickWindow*>(object);
    if (!window) {
        qCWarning(logApp) << "a window could not be made:" << url << component.errorString();
        delete object;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    return window;
}

void AppDelegate::openSettingsOn(int tab) {
    if (settings_ && settings_->isVisible()) {
        settings_->setProperty("tab", tab);
        bringForward(*settings_);
        return;
    }
    // A closed window is dropped: each opening starts from the stored settings, with no sheet up.
    if (settings_) {
        disconnect(settings_, nullptr, this, nullptr);
        settings_->deleteLater();
    }
    QVariantMap properties{{QStringLiteral("tab"), tab}};
    if (services_) properties.insert(QStringLiteral("services"), QVariant::fromValue(services_.data()));
    auto* window = makeWindow(settingsWindowUrl, properties);
    if (!window) return;
    settings_ = window;
    connect(window, &QWindow::visibleChanged, this,
            [this, window](bool visible) { windowVisibilityChanged(window, visible); });
    if (window->metaObject()->indexOfSignal("feedbackRequested(QString)") >= 0)
        connect(window, SIGNAL(feedbackRequested(QString)), this, SLOT(openFeedback(QString)));
    bringForward(*settings_);
    updateActivationPolicy();
}

void AppDelegate::openFeedback(const QString& title) {
    // A new sheet each time: text typed into an earlier one does not carry over, and a late
    // answer to the earlier one's send has nowhere to land.
    if (feedback_) {
        feedback_->close();
        feedback_->deleteLater();
    }
    QQuickWindow* parent = settings_ && settings_->isVisible() ? settings_.data() : &main_;
    QVariantMap properties{{QStringLiteral("title"), title}};
    if (services_) properties.insert(QStringLiteral("services"), QVariant::fromValue(services_.data()));
    auto* window = makeWindow(feedbackWindowUrl, properties);
    if (!window) return;
    feedback_ = window;
    window->setTransientParent(parent);
    connect(window, &QWindow::visibleChanged, window, [window](bool visible) {
        if (!visible) window->deleteLater();
    });
    bringForward(*window);
}

void AppDelegate::menuBarChanged() {
    if (waitingForTray_) {
        decideLogin();
        return;
    }
    if (!launchedAtLogin_) return;
    updateActivationPolicy();
    // The item went away (mode off, or its tray host quit) while no window was up: without the
    // window nothing would be left to reach the app by.
    if (Lifecycle::opensMainWindowOnMenuBarChange(menuBarOn(), mainUp() || settingsUp())) openMainWindow();
}

void AppDelegate::windowVisibilityChanged(QWindow* window, bool visible) {
    if (!launchedAtLogin_) return;
    if (window == &main_) {
        if (visible && hooks_.mainWindowOpened) hooks_.mainWindowOpened();
        if (!visible && hooks_.mainWindowClosed) hooks_.mainWindowClosed();
    }
    updateActivationPolicy();
    if (!visible && !mainUp() && !settingsUp() && Lifecycle::shouldTerminateAfterLastWindowClosed(menuBarOn()) &&
        hooks_.quit) {
        hooks_.quit();
    }
}

void AppDelegate::updateActivationPolicy() {
    const auto next = Lifecycle::activationPolicy(mainUp(), settingsUp(), menuBarOn());
    if (next == policy_) return;
    policy_ = next;
    emit activationPolicyChanged();
}

bool AppDelegate::mainUp() const {
    return main_.isVisible();
}

bool AppDelegate::settingsUp() const {
    return settings_ && settings_->isVisible();
}

}  // namespace quillmoor
