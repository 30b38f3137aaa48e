// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell/background_refresh.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QWindow>

#include "app/shell/application.h"
#include "core/session/session_loader.h"

namespace quillmoor {

// Makes the refresh scheduler and starts it from the loader's session, whether that session exists
// already or arrives later. The start is hooked to sessionChanged and then also tried once
// directly, because a session built before the connection would send no further signal; with no
// session yet, that try does nothing. The caller owns the scheduler, and handing over the
// unique_ptr leaves the raw pointer in the hook valid. The second overload adds live sources that
// ask the engine whether the main window can be seen.
std::unique_ptr<RefreshScheduler> startRefreshWithSession(SessionLoader& loader, RefreshScheduler::Sources sources,
                                                          std::shared_ptr<platform::UserDefaults> defaults) {
    auto scheduler = std::make_unique<RefreshScheduler>(std::move(sources), std::move(defaults));
    RefreshScheduler* raw = scheduler.get();
    const auto startWithSession = [raw, &loader] {
        if (QuillmoorSession* session = loader.session()) raw->start(*session);
    };
    // The scheduler is the context: the hook goes with it.
    QObject::connect(&loader, &SessionLoader::sessionChanged, raw, startWithSession);
    startWithSession();
    return scheduler;
}

// The closure keeps a reference to `engine`, so the engine must live as long as the scheduler may
// ask.
std::unique_ptr<RefreshScheduler> startRefreshWithSession(SessionLoader& loader, const QQmlApplicationEngine& engine,
                                                          std::shared_ptr<platform::UserDefaults> defaults) {
    return startRefreshWithSession(
        loader, RefreshScheduler::Sources::live([&engine] { return mainWindowOnScreen(engine); }), std::move(defaults));
}

bool mainWindowOnScreen(const QQmlApplicationEngine& engine) {
    const QUrl mainWindow(QString::fromLatin1(mainWindowUrl));
    for (QObject* root : engine.rootObjects()) {
        // Other windows of the engine (Settings) hold no clean result.
        const QQmlContext* context = QQmlEngine::contextForObject(root);
        // Roots are told apart by the QML file their context came from; a root with no context is
        // passed over too.
        if (!context || context->baseUrl() != mainWindow) continue;
        const auto* window = qobject_cast<const QWindow*>(root);
        // A minimised window can still report itself visible, hence the second test.
        if (window && window->isVisible() && window->visibility() != QWindow::Minimized) return true;
    }
    return false;
}

}  // namespace quillmoor
