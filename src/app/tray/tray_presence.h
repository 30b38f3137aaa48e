// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Everything the application shows in the tray, wired together once per process: the free-space
// poller, the tray host watch, the tray item with its menu, and the popover with its window. The
// shell hands in what the window actions do and the session loader; quitting when the last window
// closes follows the effective menu-bar setting (item shown), never the stored mode alone.
//
// Thread: GUI thread; needs a QApplication.

#include <QObject>
#include <QWindow>
#include <functional>
#include <memory>

#include "app/tray/free_space.h"
#include "app/tray/popover_model.h"
#include "app/tray/popover_window.h"
#include "app/tray/tray_item.h"
#include "platform/gui/tray_host.h"

namespace quillmoor {

class AlertScheduler;
class AppContext;
class SessionLoader;

class TrayPresence : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> openMain;      // show and raise the main window
        std::function<void()> showCleanup;   // the same, at the Cleanup section
        std::function<void()> openSettings;  // the Settings window
        std::function<void()> quit;          // the orderly quit that lets a clean finish its item
    };

    TrayPresence(AppContext& context, platform::UserDefaults& defaults, const Actions& actions,
                 QObject* parent = nullptr);
    ~TrayPresence() override;

    // The running app's actions: `main` shown and raised for opening, for the cleanup and for
    // Settings (which have no window of their own yet), and `quit`.
    static Actions showing(QWindow* main, std::function<void()> quit);
    // The popover and the poller follow the loader's session; "Scan now" and the menu's "Scan Now"
    // act on it, or load it while there is none. The loader must outlive this object.
    void follow(SessionLoader& loader);
    // The popover's raccoon follows the low-space threshold of these alert settings, which must
    // outlive this object.
    void followThreshold(AlertScheduler& alerts);

    FreeSpace& freeSpace() { return *freeSpace_; }
    platform::TrayHostSource& host() { return *host_; }
    TrayItem& item() { return *item_; }
    PopoverModel& popover() { return *model_; }

private:
    std::unique_ptr<FreeSpace> freeSpace_;
    platform::TrayHostSource* host_;
    std::unique_ptr<TrayItem> item_;
    std::unique_ptr<PopoverModel> model_;
    // Made at the first click on the item: a window with an engine of its own is no part of a
    // launch's first frame.
    AppContext* context_;
    std::unique_ptr<PopoverWindow> window_;
};

}  // namespace quillmoor
