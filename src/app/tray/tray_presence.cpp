// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tray/tray_presence.h"

#include <QApplication>
#include <QPointer>

#include "app/app_context.h"
#include "app/tray/tray_session.h"

namespace quillmoor {

// Builds the tray's parts and joins them with signals: a click on the item toggles the popover,
// menu entries run the shell's actions or the popover model's scan, and the model's own requests
// go to the same actions. The poller is made first because both the item and the model take a
// reference to it, and it starts last, once the connections stand. The session and the alert
// threshold come later, through follow() and followThreshold().
TrayPresence::TrayPresence(AppContext& context, platform::UserDefaults& defaults, const Actions& actions,
                           QObject* parent)
    : QObject(parent),
      freeSpace_(FreeSpace::live()),
      host_(platform::DesktopTrayHostSource::live(this)),
      item_(std::make_unique<TrayItem>(defaults, *host_, *freeSpace_)),
      model_(std::make_unique<PopoverModel>(*freeSpace_)),
      context_(&context) {
    model_->disk()->setSystemName(context.systemName());
    // Copies the action, so `actions` need not outlive the constructor; an empty function makes
    // the signal do nothing.
    const auto call = [](const std::function<void()>& action) {
        return [action] {
            if (action) action();
        };
    };
    connect(item_.get(), &TrayItem::popoverRequested, this, [this](QPoint near) {
        if (!window_) window_ = std::make_unique<PopoverWindow>(*context_, *model_);
        window_->toggle(near);
    });
    connect(item_.get(), &TrayItem::openRequested, this, call(actions.openMain));
    connect(item_.get(), &TrayItem::scanRequested, model_.get(), &PopoverModel::scanNow);
    connect(item_.get(), &TrayItem::settingsRequested, this, call(actions.openSettings));
    // Queued, so the quit runs from the event loop after the item's signal has returned, not in
    // the middle of the menu's own call.
    connect(item_.get(), &TrayItem::quitRequested, this, call(actions.quit), Qt::QueuedConnection);
    connect(model_.get(), &PopoverModel::openMainRequested, this, call(actions.openMain));
    connect(model_.get(), &PopoverModel::reviewRequested, this, call(actions.showCleanup));
    connect(model_.get(), &PopoverModel::settingsRequested, this, call(actions.openSettings));

    // With the item shown the app lives on in the tray when its windows close (the owner asks
    // item().effective() when the last window closes).
    connect(item_.get(), &TrayItem::effectiveChanged, this, [openMain = actions.openMain](bool on) {
        // The tray went away while no window was shown: nothing would be left to reach the app.
        if (on || !openMain) return;
        for (auto* window : QGuiApplication::topLevelWindows())
            if (window->isVisible()) return;
        openMain();
    });
    freeSpace_->start();
}

TrayPresence::~TrayPresence() = default;

TrayPresence::Actions TrayPresence::showing(QWindow* main, std::function<void()> quit) {
    // The QPointer turns null when the window is destroyed, and the action then does nothing.
    const auto show = [window = QPointer<QWindow>(main)] {
        if (!window) return;
        window->show();
        window->raise();
        window->requestActivate();
    };
    return {show, show, show, std::move(quit)};
}

void TrayPresence::follow(SessionLoader& loader) {
    followSessionLoader(loader, *model_, *freeSpace_);
}

void TrayPresence::followThreshold(AlertScheduler& alerts) {
    followAlertThreshold(alerts, *model_);
}

}  // namespace quillmoor
