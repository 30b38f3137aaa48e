// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/tray_host.h"

#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QSystemTrayIcon>

#include "support/log.h"

namespace quillmoor::platform {

// Keeps a yes-or-no answer about a tray host and emits changed only when it flips. In the desktop
// source, owner changes of the watcher name and a repeating timer both lead to update, which
// combines the two kinds of tray into available_.
void ManualTrayHostSource::set(bool available) {
    if (available == available_) return;
    available_ = available;
    emit changed();
}

// The service watcher is built from bus_, which is declared before it and so is initialised first.
DesktopTrayHostSource::DesktopTrayHostSource(QDBusConnection bus, std::function<bool()> xembedProbe, int recheckMs,
                                             QObject* parent)
    : TrayHostSource(parent),
      bus_(std::move(bus)),
      xembedProbe_(std::move(xembedProbe)),
      watcher_(new QDBusServiceWatcher(QString::fromLatin1(watcherService), bus_,
                                       QDBusServiceWatcher::WatchForOwnerChange, this)) {
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                watcherOwned_ = !newOwner.isEmpty();
                update();
            });
    // Asked after the watcher is connected, so that an owner change during this blocking call is
    // still delivered later. A failed reply yields false.
    if (bus_.isConnected() && bus_.interface())
        watcherOwned_ = bus_.interface()->isServiceRegistered(QString::fromLatin1(watcherService)).value();
    if (xembedProbe_ && recheckMs > 0) {
        recheck_.setInterval(recheckMs);
        connect(&recheck_, &QTimer::timeout, this, &DesktopTrayHostSource::update);
        recheck_.start();
    }
    // Runs before a caller can connect to changed, so the starting state has to be read from
    // available().
    update();
}

DesktopTrayHostSource* DesktopTrayHostSource::live(QObject* parent) {
    return new DesktopTrayHostSource(
        QDBusConnection::sessionBus(), [] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 5000, parent);
}

void DesktopTrayHostSource::update() {
    // The probe is skipped while the watcher name is owned.
    const bool now = watcherOwned_ || (xembedProbe_ && xembedProbe_());
    if (now == available_) return;
    available_ = now;
    qCInfo(logPlatform) << "tray host" << (available_ ? "appeared" : "is gone");
    emit changed();
}

}  // namespace quillmoor::platform
