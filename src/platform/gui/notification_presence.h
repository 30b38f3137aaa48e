// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether notifications can be shown on this desktop: they can while some connection owns
// "org.freedesktop.Notifications" on the session bus. There is no per-app permission to ask for,
// so "asking" only re-reads the owner. The answer follows NameOwnerChanged, so a notification
// daemon that starts or quits while Settings is open shows at once.
//
// Thread: GUI thread.

#include <QDBusConnection>
#include <QObject>

class QDBusServiceWatcher;

namespace quillmoor::platform {

class NotificationPresence : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // True while a notification server owns the name; false until the first answer.
    virtual bool owned() const = 0;
    // False until the bus first answered (or when there is no bus to ask).
    virtual bool known() const = 0;
    // Reads the owner again; `changed` follows when the answer differs.
    virtual void refresh() = 0;

signals:
    void changed();
};

class DBusNotificationPresence final : public NotificationPresence {
    Q_OBJECT
public:
    explicit DBusNotificationPresence(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    bool owned() const override { return owned_; }
    bool known() const override { return known_; }
    void refresh() override;

private:
    void set(bool owned);

    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_ = nullptr;
    bool owned_ = false;
    bool known_ = false;
};

// For tests and for a process without a session bus.
class ManualNotificationPresence final : public NotificationPresence {
    Q_OBJECT
public:
    explicit ManualNotificationPresence(bool owned = false, QObject* parent = nullptr)
        : NotificationPresence(parent), owned_(owned) {}
    bool owned() const override { return owned_; }
    bool known() const override { return true; }
    void refresh() override { ++refreshes_; }
    void set(bool owned) {
        if (owned == owned_) return;
        owned_ = owned;
        emit changed();
    }
    int refreshes() const { return refreshes_; }

private:
    bool owned_;
    int refreshes_ = 0;
};

}  // namespace quillmoor::platform
