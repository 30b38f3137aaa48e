// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/desktop_notifications.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QDBusMetaType>
#include <QDBusServiceWatcher>
#include <QPointer>
#include <QVariantMap>

#include "platform/desktop_id.h"
#include "support/log.h"

namespace quillmoor::platform {

namespace {

// Posts notifications over D-Bus and matches the server's later signals to the requests they
// belong to. post asks for the server's capabilities once, shapes the message to them, and records
// the returned id in two maps, one from server id to request and owner, the other from request to
// server id. The signal handlers look ids up there, and closing, replacing or a change of server
// removes entries from both maps together. Both coroutines can outlive the object while they wait,
// so they check a QPointer before using members again.
constexpr const char* interfaceName = "org.freedesktop.Notifications";

QDBusMessage notificationsCall(const char* method) {
    return QDBusMessage::createMethodCall(QString::fromLatin1(DBusNotifications::service),
                                          QString::fromLatin1(DBusNotifications::path),
                                          QString::fromLatin1(interfaceName), QString::fromLatin1(method));
}

// Addresses the bus itself rather than the notification server, so asking whether the server
// exists does not start it.
QDBusMessage busCall(const char* method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                          QStringLiteral("/org/freedesktop/DBus"),
                                          QStringLiteral("org.freedesktop.DBus"), QString::fromLatin1(method));
}

}  // namespace

DBusNotifications::DBusNotifications(QDBusConnection bus, QString appName, QObject* parent)
    : DesktopNotifications(parent), bus_(std::move(bus)), appName_(std::move(appName)) {
    // QtDBus can only marshal the custom image type inside the hints map once it has been
    // registered.
    qDBusRegisterMetaType<NotificationImage>();
    // Signals from any sender reach the slots, which check the sender themselves: a check by the
    // bus alone would let a peer that sends to us directly through.
    const QString objectPath = QString::fromLatin1(path);
    const QString iface = QString::fromLatin1(interfaceName);
    // The empty service name matches every sender. The trailing QDBusMessage parameter of the
    // slots is what gives them the sender's unique name to compare.
    if (!bus_.connect(QString(), objectPath, iface, QStringLiteral("ActionInvoked"), this,
                      SLOT(onActionInvoked(uint, QString, QDBusMessage))) ||
        !bus_.connect(QString(), objectPath, iface, QStringLiteral("NotificationClosed"), this,
                      SLOT(onClosed(uint, uint, QDBusMessage))))
        qCWarning(logPlatform) << "Cannot follow the notification server's answers:" << bus_.lastError().message();
    watcher_ =
        new QDBusServiceWatcher(QString::fromLatin1(service), bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this, &DBusNotifications::onOwnerChanged);
}

DBusNotifications::~DBusNotifications() = default;

QString DBusNotifications::escapeMarkup(const QString& text) {
    QString out = text.toHtmlEscaped();
    // Apostrophes come second: replaced first, their own ampersand would be escaped again. The
    // text it's <b> becomes it&#39;s &lt;b&gt;.
    out.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    return out;
}

QCoro::Task<bool> DBusNotifications::available() {
    if (!bus_.isConnected()) co_return false;
    // The pointer turns null if the object is destroyed during a wait, and the check after the
    // first reply must come before bus_ is used again.
    QPointer<DBusNotifications> self(this);
    QDBusMessage owned = busCall("NameHasOwner");
    owned << QString::fromLatin1(service);
    QDBusPendingCall ownedCall = bus_.asyncCall(owned);
    const QDBusMessage ownedReply = co_await ownedCall;
    if (!self) co_return false;
    if (ownedReply.type() == QDBusMessage::ReplyMessage && !ownedReply.arguments().isEmpty() &&
        ownedReply.arguments().first().toBool())
        co_return true;
    // A server the bus starts on the first call counts as running.
    const QDBusMessage activatable = busCall("ListActivatableNames");
    QDBusPendingCall listCall = bus_.asyncCall(activatable);
    const QDBusMessage listReply = co_await listCall;
    // No member is read after the second wait, so the pointer needs no further check here.
    if (listReply.type() != QDBusMessage::ReplyMessage || listReply.arguments().isEmpty()) co_return false;
    co_return listReply.arguments().first().toStringList().contains(QString::fromLatin1(service));
}

QCoro::Task<std::optional<QString>> DBusNotifications::post(DesktopNotification notification) {
    if (!bus_.isConnected()) co_return QStringLiteral("no session bus");
    QPointer<DBusNotifications> self(this);
    // Asked once per server, since onOwnerChanged drops the stored list. A failed query stores
    // nothing, so the next post asks again.
    if (!capabilities_) {
        const QDBusMessage query = notificationsCall("GetCapabilities");
        QDBusPendingCall asked = bus_.asyncCall(query);
        const QDBusMessage answer = co_await asked;
        if (!self) co_return QStringLiteral("closed");
        if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
            co_return QStringLiteral("no notification server answers");
        capabilities_ = answer.arguments().first().toStringList();
    }
    const QStringList caps = *capabilities_;

    QStringList actions;
    if (caps.contains(QStringLiteral("actions"))) {
        for (const auto& [key, label] : notification.actions) actions << key << label;
    }
    // Escaping is only right where the server parses markup; elsewhere the user would read the
    // entities themselves, such as &lt; for a less-than sign.
    const QString body =
        caps.contains(QStringLiteral("body-markup")) ? escapeMarkup(notification.body) : notification.body;
    QVariantMap hints;
    // The urgency hint is a byte in the notification specification, hence uchar: a plain int would
    // be sent as another D-Bus type.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));
    hints.insert(QStringLiteral("suppress-sound"), true);
    // The server shows the app's icon and name from its desktop entry.
    hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(desktopId));
    // The picture itself, for a server that finds no icon of that name (an app run uninstalled).
    if (!icon_.isEmpty()) hints.insert(QStringLiteral("image-data"), QVariant::fromValue(icon_));

    const auto showing = byRequest_.find(notification.request);
    // Zero asks the server for a new notification; any other value names the one to replace.
    const uint replaces = showing == byRequest_.end() ? 0u : showing->second;
    QDBusMessage call = notificationsCall("Notify");
    // The order and the integer types follow the signature of Notify: replaces is unsigned, and
    // the closing timeout is a signed 32-bit value where -1 leaves the duration to the server.
    call << appName_ << replaces << QString::fromLatin1(desktopId) << notification.title << body << actions << hints
         << qint32(-1);
    QDBusPendingCall pending = bus_.asyncCall(call);
    const QDBusMessage reply = co_await pending;
    if (!self) co_return QStringLiteral("closed");
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return reply.errorMessage().isEmpty() ? QStringLiteral("the server did not answer") : reply.errorMessage();
    const uint id = reply.arguments().first().toUInt();
    // Zero is not a valid id, and storing it would make a later post of this request look like a
    // new one.
    if (id == 0) co_return QStringLiteral("the server gave no id");

    // The id the request had before is gone unless the server reused it.
    const auto before = byRequest_.find(notification.request);
    // Looked up afresh because a close or a change of server may have altered the map during the
    // wait. If request A showed as 5 and the server now answers 7, entry 5 is dropped, so late
    // clicks on it are ignored.
    if (before != byRequest_.end() && before->second != id) forget(before->second);
    // Clears whatever was recorded under this id, so an id now given to another request leaves no
    // stale mapping behind.
    forget(id);
    // The sender of the reply becomes the owner that later signals must match. The answered flag
    // starts over, so a replacement can be answered once again.
    shown_[id] = Shown{notification.request, reply.service(), false};
    byRequest_[notification.request] = id;
    co_return std::nullopt;
}

void DBusNotifications::setIcon(const QImage& icon) {
    icon_ = NotificationImage::from(icon);
}

void DBusNotifications::onActionInvoked(uint id, const QString& action, const QDBusMessage& message) {
    const auto it = shown_.find(id);
    if (it == shown_.end() || it->second.owner != message.service()) {
        qCInfo(logPlatform) << "Ignored a notification answer for an id we did not issue, or from another sender";
        return;
    }
    if (it->second.answered) return;
    // Set before the signal, so a second answer that arrives while a slot runs is already refused.
    // The entry stays until the notification closes, which lets a later post still replace it.
    it->second.answered = true;
    emit actionInvoked(it->second.request, action);
}

void DBusNotifications::onClosed(uint id, uint, const QDBusMessage& message) {
    const auto it = shown_.find(id);
    // The same sender check as for actions: a close from another connection must not remove a live
    // entry.
    if (it == shown_.end() || it->second.owner != message.service()) return;
    forget(id);
}

void DBusNotifications::onOwnerChanged(const QString&, const QString&, const QString& newOwner) {
    // A new server knows none of the old ids; an old one may no longer speak for the name.
    capabilities_.reset();
    for (auto it = shown_.begin(); it != shown_.end();) {
        // An entry may already belong to the new owner if its reply was handled before this change
        // was reported. When the name simply vanishes, newOwner is empty and the recorded entries
        // go.
        if (it->second.owner == newOwner) {
            ++it;
            continue;
        }
        byRequest_.erase(it->second.request);
        it = shown_.erase(it);
    }
}

// Removes an id from both maps; an unknown id does nothing, so callers need not check first.
void DBusNotifications::forget(uint id) {
    const auto it = shown_.find(id);
    if (it == shown_.end()) return;
    const auto request = byRequest_.find(it->second.request);
    // The request may point to a newer id by now, and that mapping must survive the removal of the
    // old one.
    if (request != byRequest_.end() && request->second == id) byRequest_.erase(request);
    shown_.erase(it);
}

}  // namespace quillmoor::platform
