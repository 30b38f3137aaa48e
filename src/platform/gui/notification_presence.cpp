// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/notification_presence.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QPointer>

#include "platform/gui/desktop_notifications.h"
#include "support/log.h"

namespace quillmoor::platform {

// Tracks whether a notification server owns its name on the bus, from two sources that both end in
// set: the service watcher reports later changes, and refresh asks for the present state. The
// watcher is connected before the first query, so an owner change in between is noticed. Without a
// bus neither is started, and known_ stays false.
DBusNotificationPresence::DBusNotificationPresence(QDBusConnection bus, QObject* parent)
    : NotificationPresence(parent), bus_(std::move(bus)) {
    if (!bus_.isConnected()) {
        qCInfo(logPlatform) << "no session bus: notifications count as unavailable";
        return;
    }
    watcher_ = new QDBusServiceWatcher(QString::fromLatin1(DBusNotifications::service), bus_,
                                       QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) { set(!newOwner.isEmpty()); });
    refresh();
}

void DBusNotificationPresence::refresh() {
    if (!bus_.isConnected() || !bus_.interface()) return;
    // Asked without blocking the GUI thread; a bus that does not answer leaves the last answer.
    auto* call = new QDBusPendingCallWatcher(
        bus_.interface()->asyncCall(QStringLiteral("NameHasOwner"), QString::fromLatin1(DBusNotifications::service)),
        this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        // Deferred because the watcher is still emitting this signal; it also covers the early
        // return on an error.
        done->deleteLater();
        const QDBusPendingReply<bool> reply = *done;
        if (reply.isError()) {
            qCWarning(logPlatform) << "could not ask the bus for a notification server:" << reply.error().message();
            return;
        }
        set(reply.value());
    });
}

void DBusNotificationPresence::set(bool owned) {
    // The first answer is announced even when it is false and owned_ already was, because known()
    // has just changed. A second false is then silent.
    const bool first = !known_;
    known_ = true;
    if (owned == owned_ && !first) return;
    owned_ = owned;
    emit changed();
}

}  // namespace quillmoor::platform
