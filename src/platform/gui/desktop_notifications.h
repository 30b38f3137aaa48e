// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The desktop's notification server (org.freedesktop.Notifications) as the application uses it.
//
// `DesktopNotifications` is the interface; `DBusNotifications` speaks to the server on a D-Bus
// connection. Rules it keeps so that a notification's buttons lead only where we meant:
//  - Each post carries our own request id; a post with an id still showing replaces that
//    notification (replaces_id) instead of stacking a second one.
//  - ActionInvoked is broadcast on the bus and any peer can emit it: an answer is accepted only
//    from the connection that issued the notification's id, while it still owns the server's
//    name, and only for ids we issued and that were not closed or answered yet. The answer names
//    our own request id; whatever else the caller needs it keeps in its own table.
//  - Texts are plain: the body is escaped where the server reads markup; actions are sent only
//    where the server shows them.
//
// Thread: GUI thread only (the connection's signals arrive there).

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/gui/notification_image.h"

class QDBusServiceWatcher;

namespace quillmoor::platform {

struct DesktopNotification {
    QString request;  // our id; a post with the id of one still showing replaces it
    QString title;    // plain text
    QString body;     // plain text
    // Buttons in order: action key and label. The key "default" stands for a click on the body.
    std::vector<std::pair<QString, QString>> actions;
};

class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // True when a notification server runs or the bus can start one.
    virtual QCoro::Task<bool> available() = 0;
    // Shows the notification; nullopt when the server took it, else the reason it did not.
    virtual QCoro::Task<std::optional<QString>> post(DesktopNotification notification) = 0;

signals:
    // The user chose `action` on the notification posted as `request`. At most once per post.
    void actionInvoked(const QString& request, const QString& action);
};

class DBusNotifications final : public DesktopNotifications {
    Q_OBJECT
public:
    static constexpr const char* service = "org.freedesktop.Notifications";
    static constexpr const char* path = "/org/freedesktop/Notifications";

    explicit DBusNotifications(QDBusConnection bus = QDBusConnection::sessionBus(),
                               QString appName = QStringLiteral("Quillmoor"), QObject* parent = nullptr);
    ~DBusNotifications() override;

    QCoro::Task<bool> available() override;
    QCoro::Task<std::optional<QString>> post(DesktopNotification notification) override;

    // The app's picture, sent with every notification beside the icon's theme name: the theme has
    // it only once the app is installed.
    void setIcon(const QImage& icon);

    // Markup-significant characters of `text` as entities ("&", "<", ">", quotes).
    static QString escapeMarkup(const QString& text);

private slots:
    void onActionInvoked(uint id, const QString& action, const QDBusMessage& message);
    void onClosed(uint id, uint reason, const QDBusMessage& message);
    void onOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
    struct Shown {
        QString request;
        QString owner;  // unique name of the connection that issued the id
        bool answered = false;
    };
    void forget(uint id);

    QDBusConnection bus_;
    QString appName_;
    QDBusServiceWatcher* watcher_ = nullptr;
    std::map<uint, Shown> shown_;              // server id -> what we posted under it
    std::map<QString, uint> byRequest_;        // request id -> server id of the one showing
    std::optional<QStringList> capabilities_;  // of the current owner; dropped when it changes
    NotificationImage icon_;
};

}  // namespace quillmoor::platform
