// SPDX-License-Identifier: GPL-3.0-or-later
#include "private_bus.h"

#include <QDBusMessage>
#include <QFile>

#include "patient_waits.h"
#include "settled.h"
#include "test_support/owned_process.h"

namespace quillmoor::testing {

namespace {

// Runs a throwaway D-Bus daemon in a temporary folder and puts a recording notification server on
// it. A test starts the bus, then connects peers to the printed address, one of them the fake
// server, which exports its object and takes the service name. Incoming calls are stored as posts,
// while signals go out by hand over the server's connection. Since signals travel asynchronously,
// delivered() flushes senders and receiver before a test looks at the outcome.
constexpr const char* notificationsPath = "/org/freedesktop/Notifications";
constexpr const char* notificationsInterface = "org.freedesktop.Notifications";

// An empty `to` gives a broadcast; otherwise the message carries a destination and the bus routes
// it to that peer.
QDBusMessage serverSignal(const QString& name, const QString& to) {
    if (to.isEmpty())
        return QDBusMessage::createSignal(QString::fromLatin1(notificationsPath),
                                          QString::fromLatin1(notificationsInterface), name);
    return QDBusMessage::createTargetedSignal(to, QString::fromLatin1(notificationsPath),
                                              QString::fromLatin1(notificationsInterface), name);
}

// A call to the bus itself. The bus handles a connection's messages in order and queues what it
// sends to a connection in order: its answer comes only after it routed everything this
// connection sent before the call, and behind whatever it had queued for this connection by then.
bool roundTrip(QDBusConnection& connection) {
    const QDBusMessage ping =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    // An error reply or a timeout also comes back as a message, of another type, so both count as
    // failure.
    return connection.call(ping, QDBus::Block, patientWaitMs).type() == QDBusMessage::ReplyMessage;
}

}  // namespace

PrivateBus::~PrivateBus() {
    // The daemon is reaped here, before the members go and the folder with its socket is removed.
    daemon_.kill();
    daemon_.waitForFinished(patientWaitMs);
}

bool PrivateBus::start() {
    if (!dir_.isValid()) return false;
    const QString config = dir_.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                              "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                              "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                              "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                   .arg(dir_.path())
                   .toUtf8());
    // Closing flushes the buffered text, so the daemon reads a complete configuration.
    file.close();
    test::endWithThisProgram(daemon_);
    // Without forking, the daemon stays the very process that the destructor kills; its address
    // arrives on standard output, read below.
    daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                                  QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted(patientWaitMs) || !daemon_.waitForReadyRead(patientWaitMs)) return false;
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    // This changes the whole process's environment, so it must precede the first use of
    // QDBusConnection::sessionBus(), which keeps the connection it opened.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
    return !address_.isEmpty();
}

QDBusConnection PrivateBus::connect(const QString& name) const {
    return QDBusConnection::connectToBus(address_, name);
}

FakeNotificationServer::FakeNotificationServer(const PrivateBus& bus, const QString& connectionName)
    : connection_(bus.connect(connectionName)), name_(connectionName) {
    // The object is exported before the name is taken, so a client that sees the name appear can
    // call it at once.
    registered_ =
        connection_.isConnected() &&
        connection_.registerObject(QString::fromLatin1(notificationsPath), this, QDBusConnection::ExportAllSlots) &&
        connection_.registerService(QString::fromLatin1(notificationsInterface));
}

FakeNotificationServer::~FakeNotificationServer() {
    quit();
    connection_.unregisterObject(QString::fromLatin1(notificationsPath));
    QDBusConnection::disconnectFromBus(name_);
}

void FakeNotificationServer::invoke(uint id, const QString& action) {
    sendActionInvoked(connection_, id, action);
}

void FakeNotificationServer::close(uint id, uint reason) {
    QDBusMessage message = serverSignal(QStringLiteral("NotificationClosed"), {});
    message << id << reason;
    connection_.send(message);
}

void FakeNotificationServer::quit() {
    // The flag makes a second call harmless, as when a test quits the server and the destructor
    // follows. The connection stays open, so signals can still be sent.
    if (registered_) connection_.unregisterService(QString::fromLatin1(notificationsInterface));
    registered_ = false;
}

uint FakeNotificationServer::Notify(const QString& appName, uint replacesID, const QString& icon,
                                    const QString& summary, const QString& body, const QStringList& actions,
                                    const QVariantMap& hints, int) {
    // Replacing keeps the id and uses up no new one: calls with replacesID 0, 1, 0 return 1, 1, 2,
    // yet leave three posts.
    const uint id = replacesID != 0 ? replacesID : next_++;
    posts.push_back(Post{appName, replacesID, icon, summary, body, actions, hints, id});
    return id;
}

QStringList FakeNotificationServer::GetCapabilities() {
    return capabilities;
}

void FakeNotificationServer::CloseNotification(uint id) {
    close(id, 3);
}

void sendActionInvoked(QDBusConnection& from, uint id, const QString& action, const QString& to) {
    QDBusMessage message = serverSignal(QStringLiteral("ActionInvoked"), to);
    message << id << action;
    from.send(message);
}

bool delivered(QDBusConnection receiver, std::initializer_list<QDBusConnection> senders) {
    // Senders go first: once each has its answer, their messages are already queued for the
    // receiver, ahead of the answer to its own ping. Pinging the receiver earlier could miss them.
    for (QDBusConnection sender : senders)
        if (!roundTrip(sender)) return false;
    // What reached the receiver before the answer was posted to this thread before it, too.
    return roundTrip(receiver) && postedCallsHandled();
}

}  // namespace quillmoor::testing
