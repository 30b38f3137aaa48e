// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The tray item: shown while the menu-bar mode is not off and a tray host runs (the effective
// menu-bar setting), hidden otherwise, following both as they change. Its square icon draws the
// pie glyph, with the compact free space under it in number mode; its tooltip names the free space
// ("Quillmoor, 12.3 GB free"). A click asks for the popover; its menu holds "Open Quillmoor",
// "Scan Now", "Settings…" and "Quit Quillmoor", each reported as a signal for the shell to act on.
//
// Thread: GUI thread; needs a QApplication (Qt's tray icon is a Widgets class).

#include <QImage>
#include <QObject>
#include <QPoint>
#include <memory>

#include "app/components/navigation/menu_bar_mode.h"
#include "app/tray/free_space.h"
#include "app/tray/menu_bar_label.h"
#include "platform/gui/tray_host.h"
#include "platform/user_defaults.h"

class QMenu;
class QSystemTrayIcon;

namespace quillmoor {

// The icon's picture, `size` pixels square: the glyph filling it, or, with digits, the glyph in
// the upper part and the digits below, in `ink`, each stroke rimmed in the opposite lightness so
// that it reads on light and dark panels alike.
QImage trayIconImage(const QString& digits, int size, const QColor& ink);

class TrayItem : public QObject {
    Q_OBJECT
public:
    TrayItem(platform::UserDefaults& defaults, platform::TrayHostSource& host, FreeSpace& freeSpace,
             QObject* parent = nullptr);
    ~TrayItem() override;

    MenuBarMode mode() const;
    bool effective() const { return effective_; }
    MenuBarLabel label() const;
    // The icon while it is shown, else nullptr.
    QSystemTrayIcon* icon() const { return icon_.get(); }
    QMenu* menu() const { return menu_.get(); }

signals:
    void effectiveChanged(bool on);
    void popoverRequested(QPoint near);
    void openRequested();
    void scanRequested();
    void settingsRequested();
    void quitRequested();

private:
    void update();
    void redraw();

    platform::UserDefaults& defaults_;
    platform::TrayHostSource& host_;
    FreeSpace& freeSpace_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    bool effective_ = false;
    QString drawnDigits_ = QStringLiteral("\n");  // nothing drawn yet
};

}  // namespace quillmoor
