// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The application's one gateway to the desktop's notifications. It owns the alert router and the
// alert scheduler; every 60 s (the first time at once) it asks the scheduler which disk alerts are
// due and posts them; it offers to clean what an app left behind when the trashed-app watcher
// reports it (the session has recorded the app already: the notice is only the notice); it posts the notice of a clean
// that finished in the background; and it turns the user's answer to a notice into a destination for the main window.
//
// Notices, their request ids and buttons (a click on the body counts as the action in brackets):
//   "lowDisk"              "Review", "Later"         [review → Cleanup]
//   "leftovers.<bundleID>" "Clean up", "Keep"        [cleanUp → Leftovers of that app]
//   "weekly"               "Open Quillmoor"          [open → Overview]
//   "cleaned"              no buttons                [review → Cleanup]
// "Later" and "Keep" do nothing. Answers are matched to what we posted through our own table,
// never to anything the answer carries (see platform::DBusNotifications).
//
// Notifications may be shown ("authorised") when a notification server runs; without one the
// scheduler hears "no", so an alert is not used up unseen, and a trashed app is not measured.
//
// Thread: GUI thread. File-system work (the volume's capacity, the measuring of an app's data)
// runs on the utility queue "quillmoor.alerts".

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/alerts/alert_router.h"
#include "app/alerts/trashed_app_report.h"
#include "core/alerts/alert_scheduler.h"
#include "core/apps/app_info.h"
#include "core/clean/clean_report.h"
#include "core/scan/scan_extras.h"
#include "core/scan/scan_queues.h"
#include "core/storage/history_entry.h"
#include "platform/gui/desktop_notifications.h"
#include "platform/user_defaults.h"
#include "support/dispatch_queue.h"

namespace quillmoor {

class NotificationService : public QObject {
    Q_OBJECT
public:
    // What the service reads of the engine session; the session loader fills it from the session.
    // Called on the GUI thread only.
    struct Session {
        std::function<bool()> hasSummary;  // a scan has finished (its summary exists)
        std::function<std::string()> home;
        std::function<std::int64_t()> reclaimable;  // bytes of the selected findings
        std::function<std::optional<Growth>()> growth;
        std::function<std::shared_ptr<const std::vector<AppInfo>>()> appInventory;  // shared, never a copy
        // The last scan's size tree as the session shares it, never a copy; null without one.
        std::function<std::shared_ptr<const SizeNode>()> tree;
        std::function<std::map<std::string, Date>()> recentlyUninstalled;
        std::shared_ptr<ScanQueues> scanQueues;  // where a trashed app's data is measured; never null
    };

    // Time and the disk, replaceable in tests.
    struct Environment {
        std::function<Date()> now = [] { return Date::now(); };
        LocalCalendar calendar;
        std::function<DiskInfo(const std::string& path)> disk = [](const std::string& path) {
            return DiskInfo::current(path);
        };
        // Waits on the continuous clock by default.
        std::function<QCoro::Task<void>(std::chrono::milliseconds)> sleep;
        // That clock's reading, which the checks are scheduled on (the continuous clock by default).
        std::function<std::chrono::nanoseconds()> clock;
    };

    static constexpr std::chrono::seconds checkInterval{60};

    // `center` may be null (no session bus): nothing is shown, and alerts are not used up.
    NotificationService(platform::UserDefaults& defaults, std::shared_ptr<platform::DesktopNotifications> center,
                        QObject* parent = nullptr);
    NotificationService(platform::UserDefaults& defaults, std::shared_ptr<platform::DesktopNotifications> center,
                        Environment environment, QObject* parent = nullptr);
    ~NotificationService() override;

    AlertRouter& router() { return router_; }
    AlertScheduler& scheduler() { return *scheduler_; }

    // True when notices can be shown. There is nothing to ask the user on this desktop: a
    // notification server either runs or it does not.
    QCoro::Task<bool> requestAuthorizationIfNeeded();

    // Starts the check loop bound to `session`; later calls do nothing.
    void start(Session session);
    bool started() const { return started_; }

    // Offers to clean what a trashed app left when it is worth it (the app is recorded already).
    QCoro::Task<void> appTrashed(TrashedAppReport trashed, Session session);
    // The notice of a clean that finished while the application was in the background.
    QCoro::Task<void> cleaned(CleanReport report);
    // One pass of the check loop.
    QCoro::Task<void> check(Session session);

    enum class Category { lowDisk, leftovers, weekly, cleaned };

private:
    struct Posted {
        Category category;
        std::optional<std::string> bundleID;
    };

    QCoro::Task<std::optional<bool>> authorized();
    static QCoro::Task<std::optional<bool>> authorizedBy(QPointer<NotificationService> service);
    QCoro::Task<void> post(Category category, QString id, QString title, QString body,
                           std::optional<std::string> bundleID);
    void respond(const QString& request, const QString& action);
    QCoro::Task<void> loop(Session session);

    AlertRouter router_;
    std::unique_ptr<AlertScheduler> scheduler_;
    std::shared_ptr<platform::DesktopNotifications> center_;
    Environment environment_;
    std::map<QString, Posted> posted_;  // request id -> what it was about
    bool started_ = false;
    DispatchQueue queue_{"quillmoor.alerts", DispatchQueue::Kind::serial, QualityOfService::utility, 0,
                         DispatchQueue::ownedLimit};
};

}  // namespace quillmoor
