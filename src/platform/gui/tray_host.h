// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether the desktop runs a tray host that can show our item, and when that changes.
//
// `TrayHostSource` is what the application reads. `DesktopTrayHostSource` answers it from two
// places: a StatusNotifierItem host (the name org.kde.StatusNotifierWatcher owned on the session
// bus, followed with a service watcher, so a panel that starts or quits is noticed at once), and
// an XEmbed tray (Qt's own probe, `QSystemTrayIcon::isSystemTrayAvailable()`, asked again every
// few seconds since X11 tells nobody when a tray appears). `ManualTrayHostSource` is set by hand.
//
// Thread: GUI thread. `changed` is emitted once per change of `available()`.

#include <QDBusConnection>
#include <QObject>
#include <QTimer>
#include <functional>

class QDBusServiceWatcher;

namespace quillmoor::platform {

class TrayHostSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool available() const = 0;

signals:
    void changed();
};

class ManualTrayHostSource : public TrayHostSource {
    Q_OBJECT
public:
    explicit ManualTrayHostSource(bool available = false, QObject* parent = nullptr)
        : TrayHostSource(parent), available_(available) {}
    bool available() const override { return available_; }
    void set(bool available);

private:
    bool available_;
};

class DesktopTrayHostSource : public TrayHostSource {
    Q_OBJECT
public:
    static constexpr const char* watcherService = "org.kde.StatusNotifierWatcher";

    // `xembedProbe` answers whether an XEmbed tray exists (empty: never); `recheck` is how often
    // it is asked again (0: never).
    DesktopTrayHostSource(QDBusConnection bus, std::function<bool()> xembedProbe, int recheckMs = 5000,
                          QObject* parent = nullptr);
    // The session bus and Qt's probe (which needs a QApplication).
    static DesktopTrayHostSource* live(QObject* parent = nullptr);

    bool available() const override { return available_; }

private:
    void update();

    QDBusConnection bus_;
    std::function<bool()> xembedProbe_;
    QDBusServiceWatcher* watcher_;
    QTimer recheck_;
    bool watcherOwned_ = false;
    bool available_ = false;
};

}  // namespace quillmoor::platform
