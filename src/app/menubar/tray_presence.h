// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Everything the application shows in the tray, wired together once per process: the free-space
// poller, the tray host watch, the tray item with its menu, and the popover with its window. The
// shell hands in what the item's actions do; quitting when the last window closes follows the
// effective menu-bar setting (item shown), never the stored mode alone.
//
// Thread: GUI thread; needs a QApplication.

#include <QObject>
#include <functional>
#include <memory>

#include "app/menubar/free_space.h"
#include "app/menubar/popover_model.h"
#include "app/menubar/popover_window.h"
#include "app/menubar/tray_item.h"
#include "platform/gui/tray_host.h"

namespace quillmoor {

class AppContext;

class TrayPresence : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> openMain;      // show and raise the main window
        std::function<void()> showCleanup;   // the same, at the Cleanup section
        std::function<void()> openSettings;  // the Settings window
        std::function<void()> loadSession;   // load the session with a rescan (no session yet)
        std::function<void()> scan;          // the tray menu's Scan Now
        std::function<void()> quit;          // the orderly quit that lets a clean finish its item
    };

    TrayPresence(AppContext& context, platform::UserDefaults& defaults, Actions actions, QObject* parent = nullptr);
    ~TrayPresence() override;

    FreeSpace& freeSpace() { return *freeSpace_; }
    TrayItem& item() { return *item_; }
    PopoverModel& popover() { return *model_; }

private:
    std::unique_ptr<FreeSpace> freeSpace_;
    platform::TrayHostSource* host_;
    std::unique_ptr<TrayItem> item_;
    std::unique_ptr<PopoverModel> model_;
    std::unique_ptr<PopoverWindow> window_;
};

}  // namespace quillmoor
