// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/alerts/notification_service.h"

#include <sys/stat.h>

#include <QPointer>

#include "app/components/strips/outcome_strip.h"
#include "app/components/text/formatters.h"
#include "app/components/text/key_text.h"
#include "core/apps/apps_model.h"
#include "core/apps/leftovers.h"
#include "platform/flatpak.h"
#include "platform/support_folder.h"
#include "support/byte_math.h"
#include "support/continuous_timer.h"
#include "support/fixed_rate.h"
#include "support/log.h"
#include "support/off_main.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

// Decides when a desktop notice is worth showing, words it, and turns the user's answer into a
// destination for the main window. The timed check loop, a trashed app's report and a finished
// clean all lead to post, which records a delivered notice in posted_. respond looks the answer up
// there, sets the router's pending destination and opens the window. The longer methods are
// coroutines that may outlive the service, so after a wait they test a QPointer before touching
// members again.
constexpr const char* defaultAction = "default";  // a click on the body

std::string bytesText(std::int64_t bytes) {
    return formatBytes(bytes).toStdString();
}

// The data the inventory found for the launcher app of desktop id `lowerID` (lower-cased).
const char* categoryName(NotificationService::Category category) {
    switch (category) {
        case NotificationService::Category::lowDisk:
            return "lowDisk";
        case NotificationService::Category::leftovers:
            return "leftovers";
        case NotificationService::Category::weekly:
            return "weekly";
        case NotificationService::Category::cleaned:
            return "cleaned";
    }
    return "";
}

// The buttons of each category; the body-click action is sent first, without a button of its own.
std::vector<std::pair<QString, QString>> actions(NotificationService::Category category) {
    using C = NotificationService::Category;
    std::vector<std::pair<QString, QString>> out{{QString::fromLatin1(defaultAction), QStringLiteral("Open")}};
    // The first string of a pair is the key that respond compares, the second the label. A key
    // changed here must change in respond and bodyAction too, or the button does nothing.
    switch (category) {
        case C::lowDisk:
            out.emplace_back(QStringLiteral("review"), QStringLiteral("Review"));
            out.emplace_back(QStringLiteral("later"), QStringLiteral("Later"));
            break;
        case C::leftovers:
            out.emplace_back(QStringLiteral("cleanUp"), QStringLiteral("Clean up"));
            out.emplace_back(QStringLiteral("keep"), QStringLiteral("Keep"));
            break;
        case C::weekly:
            out.emplace_back(QStringLiteral("open"), QStringLiteral("Open Quillmoor"));
            break;
        case C::cleaned:
            break;
    }
    return out;
}

// What a click on the body of a notice of `category` counts as.
QString bodyAction(NotificationService::Category category) {
    using C = NotificationService::Category;
    // Gives the key of the button a click stands for, so respond has one path for both. A cleaned
    // notice has no button and borrows low disk's key.
    switch (category) {
        case C::lowDisk:
        case C::cleaned:
            return QStringLiteral("review");
        case C::leftovers:
            return QStringLiteral("cleanUp");
        case C::weekly:
            return QStringLiteral("open");
    }
    return {};
}

}  // namespace

NotificationService::NotificationService(platform::UserDefaults& defaults,
                                         std::shared_ptr<platform::DesktopNotifications> center, QObject* parent)
    : NotificationService(defaults, std::move(center), Environment(), parent) {}

NotificationService::NotificationService(platform::UserDefaults& defaults,
                                         std::shared_ptr<platform::DesktopNotifications> center,
                                         Environment environment, QObject* parent)
    : QObject(parent), center_(std::move(center)), environment_(std::move(environment)) {
    // The loop calls both functions unchecked, so empty ones are filled in here. A test that
    // replaces one should replace the other, since waits are computed from clock and spent in
    // sleep.
    if (!environment_.sleep) environment_.sleep = &ContinuousTimer::sleep;
    if (!environment_.clock) environment_.clock = &ContinuousTimer::bootClock;
    QPointer<NotificationService> self(this);
    // A coroutine lambda would keep its captures in the std::function, which may die first.
    scheduler_ = std::make_unique<AlertScheduler>(defaults, [self] { return authorizedBy(self); });
    if (center_)
        connect(center_.get(), &platform::DesktopNotifications::actionInvoked, this, &NotificationService::respond);
}

NotificationService::~NotificationService() = default;

// Static, with the pointer as a by-value parameter: the coroutine's frame owns its copy, so a
// scheduler that asks after the service is gone hears "no".
QCoro::Task<std::optional<bool>> NotificationService::authorizedBy(QPointer<NotificationService> service) {
    if (!service) co_return false;
    co_return co_await service->authorized();
}

QCoro::Task<std::optional<bool>> NotificationService::authorized() {
    // Without a bus there is no server: "no", so that nothing is used up unseen.
    if (!center_) co_return false;
    // The local copy keeps the center alive during the wait even if the service, with its own
    // reference, goes away.
    auto center = center_;
    co_return co_await center->available();
}

QCoro::Task<bool> NotificationService::requestAuthorizationIfNeeded() {
    const std::optional<bool> allowed = co_await authorized();
    co_return allowed.value_or(false);
}

void NotificationService::start(Session session) {
    if (started_) return;
    started_ = true;
    // The returned task is dropped: a QCoro coroutine starts at once and goes on without its Task
    // object, and loop ends itself when the service is gone.
    loop(std::move(session));
}

QCoro::Task<void> NotificationService::loop(Session session) {
    QPointer<NotificationService> self(this);
    // Each check is due one interval after the previous one was, however long that one took.
    FixedRate rate(checkInterval, environment_.clock());
    while (self) {
        co_await self->check(session);
        if (!self) co_return;
        // Copied out because the service may be destroyed during the wait, which would destroy a
        // function still in use.
        auto sleep = self->environment_.sleep;
        // Rounded up, since a wait cut to whole milliseconds could end just before the check is
        // due. After a check of 12 s the wait is about 48 s.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(rate.nextWait(self->environment_.clock()));
        co_await sleep(wait);
    }
}

QCoro::Task<void> NotificationService::check(Session session) {
    // Before a scan has finished there is no reclaimable figure to report, so the scheduler is not
    // asked and no alert is used up.
    if (!session.hasSummary()) co_return;
    QPointer<NotificationService> self(this);
    const std::string home = session.home();
    // The function and the path are copied into the lambda because it runs on queue_, where
    // neither the service nor the session may be touched.
    auto measure = environment_.disk;
    const auto read = [measure, home] { return measure(home); };
    const DiskInfo disk = co_await offMain(queue_, read);
    if (!self) co_return;
    // Read once, so the scheduler's decision and the notice text use the same figure.
    const std::int64_t reclaimable = session.reclaimable();
    const Date now = environment_.now();
    const LocalCalendar calendar = environment_.calendar;
    const std::optional<std::string> noApp;
    const std::vector<AlertScheduler::Due> due = co_await scheduler_->evaluate(disk, reclaimable, now, calendar);
    for (const AlertScheduler::Due notice : due) {
        if (!self) co_return;
        if (notice == AlertScheduler::Due::lowDisk) {
            const QString id = QStringLiteral("lowDisk");
            const QString title = QStringLiteral("Your disk is almost full");
            const QString body = displayText(AlertPolicy::lowDiskBody(disk.available, reclaimable, bytesText));
            co_await post(Category::lowDisk, id, title, body, noApp);
        } else {
            QString bodyText = displayText(bytesText(reclaimable) + " can be reclaimed.");
            // Names the first item that grew: with deltas of -5, 0 and 300 the third is used and
            // the search stops. The text then reads like "Photos grew 2 GB this week · 8 GB can be
            // reclaimed."; if nothing grew, only the last part stays.
            if (const auto growth = session.growth()) {
                for (const auto& item : growth->top) {
                    if (item.delta <= 0) continue;
                    bodyText = displayText(item.label) +
                               displayText(" grew " + bytesText(item.delta) + " this week · ") + bodyText;
                    break;
                }
            }
            const QString id = QStringLiteral("weekly");
            const QString title = QStringLiteral("Weekly space check");
            co_await post(Category::weekly, id, title, bodyText, noApp);
        }
    }
}

// Offers the leftovers of one removed app. Permission is checked first, then other copies, then
// the size and the policy. The offer is claimed only after all of these, so a removal that stops
// earlier does not use it up.
QCoro::Task<void> NotificationService::appTrashed(TrashedAppReport trashed, Session session) {
    // What the app left is read now: the session lists the apps again soon after a removal.
    const std::string wanted = asciiLower(trashed.bundleID);
    std::vector<std::string> copies;
    // A launcher app's data is named after its program, not its id: the inventory found it.
    std::optional<std::vector<DataLocation>> launcherData;
    if (const auto inventory = session.appInventory()) {
        for (const auto& app : *inventory) {
            // Ids are compared in lower case, so Org.Example.App and org.example.app are one app.
            if (!app.bundle.bundleID || asciiLower(*app.bundle.bundleID) != wanted) continue;
            // The trashed app's own path may be in this list too; anyExists later counts only
            // paths where something is still in place.
            copies.push_back(app.bundle.path);
            if (app.bundle.desktop && !launcherData) launcherData = app.data;
        }
    }
    QPointer<NotificationService> self(this);
    const std::optional<bool> allowed = co_await authorized();
    if (!self) co_return;
    // An empty optional is not equal to false, so an unknown answer goes on to measuring; post
    // asks again before anything is shown.
    if (allowed == false) {
        qCInfo(logAlerts, "trashed %s (%s): notifications not allowed, not measured", trashed.bundleID.c_str(),
               trashed.name.c_str());
        co_return;
    }

    const std::string home = session.home();
    auto tree = session.tree ? session.tree() : nullptr;
    std::string fileName(lastComponent(trashed.path));
    // "Notes.app" becomes "Notes"; a name without the suffix stays whole.
    if (fileName.ends_with(".app")) fileName.resize(fileName.size() - 4);

    // Runs on queue_, so it owns a copy of the paths. stat follows symbolic links: a link whose
    // target is gone does not count as a copy.
    const auto anyExists = [copies] {
        struct stat status {};
        for (const auto& path : copies) {
            if (::stat(path.c_str(), &status) == 0) return true;
        }
        return false;
    };
    const bool otherCopy = co_await offMain(queue_, anyExists);
    if (!self) co_return;
    if (otherCopy) {
        qCInfo(logAlerts, "trashed %s: another copy is still installed", trashed.bundleID.c_str());
        co_return;
    }
    std::int64_t bytes = 0;
    // For a launcher app the sizes come from the inventory, and an unknown size counts as 0:
    // locations of 300 bytes, unknown, and 200 still used by a copy give 300.
    if (trashed.launcher) {
        // What another copy of the app still uses is no leftover.
        for (const auto& location : launcherData.value_or(std::vector<DataLocation>{}))
            if (!location.usedByCopy) bytes = bytes::add(bytes, location.bytes.value_or(0));
    } else {
        std::vector<AppBundle> bundles{AppBundle{trashed.path, trashed.bundleID, fileName, 0}};
        const AppsModel::LastOpened never = [](const std::string&) { return std::optional<Date>(); };
        const QualityOfService priority = QualityOfService::utility;
        const std::vector<AppInfo> measured =
            co_await AppsModel::inventory(session.scanQueues, bundles, home, std::move(tree), priority, never);
        if (!self) co_return;
        // One bundle went in, so the first result is the app; an empty result gives no locations.
        const std::vector<DataLocation> data = measured.empty() ? std::vector<DataLocation>{} : measured.front().data;
        bytes = Leftovers::listedBytes(trashed.bundleID, data);
    }

    const bool notify = AlertPolicy::shouldNotifyLeftovers(trashed.bundleID, bytes, session.recentlyUninstalled(),
                                                           environment_.now(), scheduler_->settings());
    qCInfo(logAlerts, "trashed %s (%s): %lld bytes listed, notify %s", trashed.bundleID.c_str(), trashed.name.c_str(),
           static_cast<long long>(bytes), notify ? "true" : "false");
    // The watcher may see one removal more than once; the user hears of it once.
    if (!notify || !scheduler_->claimLeftoversOffer(wanted)) co_return;

    const QString name = displayText(trashed.name);
    const QString title = name + displayText(" left " + bytesText(bytes) + " behind");
    // A Flatpak app is removed by the software manager, never moved to the Trash.
    const QString body =
        platform::isFlatpakAppFolder(trashed.path)
            ? QStringLiteral("You removed ") + name + QStringLiteral(". Clean up its leftover files too?")
            : QStringLiteral("You moved ") + name + QStringLiteral(" to the Trash. Clean up its leftover files too?");
    // Each app gets its own request id, so two notices have separate entries in posted_ and an
    // answer finds its own app. The other categories use one fixed id, whose entry a newer notice
    // replaces.
    const QString id = keyText("leftovers." + trashed.bundleID);
    const std::optional<std::string> app = trashed.bundleID;
    co_await post(Category::leftovers, id, title, body, app);
}

QCoro::Task<void> NotificationService::cleaned(CleanReport report) {
    const QString title = displayText(CleanCopy::notificationTitle(report, bytesText));
    // Trashed bytes go in separately, since a file in the Trash still takes its space: 40 deleted,
    // 10 emptied and 25 trashed are passed as 50 and 25.
    QString body =
        displayText(CleanCopy::summary(report.deletedBytes + report.emptiedBytes, report.trashedBytes, bytesText));
    // The automatic clean has no screen: its notice says when its undo record was not saved.
    if (report.ledgerError)
        body += QLatin1Char('\n') + OutcomeStrip::ledgerLine(QStringLiteral("clean"), *report.ledgerError,
                                                             report.ledgerFile, platform::homeFolder())
                                        .text;
    const QString id = QStringLiteral("cleaned");
    const std::optional<std::string> noApp;
    co_await post(Category::cleaned, id, title, body, noApp);
}

QCoro::Task<void> NotificationService::post(Category category, QString id, QString title, QString body,
                                            std::optional<std::string> bundleID) {
    qCInfo(logAlerts, "%s: %s — %s", categoryName(category), qUtf8Printable(title), qUtf8Printable(body));
    if (!center_) {
        qCInfo(logAlerts, "not delivered: no session bus");
        co_return;
    }
    QPointer<NotificationService> self(this);
    auto center = center_;
    // Asked again here, since the server may have stopped after the scheduler or appTrashed asked.
    const bool allowed = co_await center->available();
    if (!self) co_return;
    if (!allowed) {
        qCInfo(logAlerts, "not delivered: not authorized");
        co_return;
    }
    platform::DesktopNotification notification{id, title, body, actions(category)};
    const std::optional<QString> failure = co_await center->post(notification);
    if (!self) co_return;
    if (failure) {
        qCWarning(logAlerts, "not delivered: %s", qUtf8Printable(*failure));
        co_return;
    }
    // Written only once the post has succeeded; respond ignores an id that is not in the table.
    posted_[id] = Posted{category, std::move(bundleID)};
}

void NotificationService::respond(const QString& request, const QString& action) {
    const auto it = posted_.find(request);
    if (it == posted_.end()) return;
    const Posted posted = it->second;
    const QString chosen = action == QLatin1String(defaultAction) ? bodyAction(posted.category) : action;
    if (chosen == QLatin1String("review")) {
        router_.setPending(AlertRouter::Destination::cleanup());
    } else if (chosen == QLatin1String("cleanUp")) {
        router_.setPending(posted.bundleID ? AlertRouter::Destination::leftovers(*posted.bundleID)
                                           : AlertRouter::Destination::overview());
    } else if (chosen == QLatin1String("open")) {
        router_.setPending(AlertRouter::Destination::overview());
    } else {
        return;  // "later", "keep", a dismissal or anything else: nothing at all
    }
    // Comes after setPending, so the window finds its destination waiting when it opens. It also
    // runs when that destination was already pending and no signal was sent. An unset callback is
    // skipped, as calling it would throw.
    if (router_.openMain) router_.openMain();
}

}  // namespace quillmoor
