// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Tests that speak D-Bus get a bus of their own, so they never read or disturb the desktop's: a
// dbus-daemon with no service folders (nothing can be started by activation), and a fake
// notification server to stand on it.

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>
#include <initializer_list>
#include <vector>

namespace quillmoor::testing {

class PrivateBus {
public:
    PrivateBus() = default;
    ~PrivateBus();
    // Starts the daemon and points DBUS_SESSION_BUS_ADDRESS at it; false when it cannot start.
    bool start();
    const QString& address() const { return address_; }
    // A new connection of its own (each name gives a separate peer).
    QDBusConnection connect(const QString& name) const;

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
};

// org.freedesktop.Notifications as a desktop runs it, recording every call.
class FakeNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Post {
        QString appName;
        uint replaces = 0;
        QString icon;
        QString title;
        QString body;
        QStringList actions;
        QVariantMap hints;
        uint id = 0;
    };

    // Connects to `bus` as its own peer and takes the server's name.
    explicit FakeNotificationServer(const PrivateBus& bus, const QString& connectionName = QStringLiteral("server"));
    ~FakeNotificationServer() override;

    bool registered() const { return registered_; }
    QDBusConnection& connection() { return connection_; }

    // What the server answers to GetCapabilities.
    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup")};
    std::vector<Post> posts;

    // The user clicked `action` of notification `id` (sent by this server).
    void invoke(uint id, const QString& action);
    void close(uint id, uint reason = 2);
    // Gives up the name (the server quits).
    void quit();

public slots:
    uint Notify(const QString& appName, uint replacesID, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout);
    QStringList GetCapabilities();
    void CloseNotification(uint id);

private:
    QDBusConnection connection_;
    QString name_;
    bool registered_ = false;
    uint next_ = 1;
};

// Sends the server's ActionInvoked signal from `from`: broadcast, or addressed to `to` alone.
void sendActionInvoked(QDBusConnection& from, uint id, const QString& action, const QString& to = {});

// Waits until everything the `senders` sent so far (signals, name changes they made) has reached
// `receiver` and been handled on this thread; false when the bus does not answer in time.
[[nodiscard]] bool delivered(QDBusConnection receiver, std::initializer_list<QDBusConnection> senders);

}  // namespace quillmoor::testing
