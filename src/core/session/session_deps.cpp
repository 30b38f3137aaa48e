// SPDX-License-Identifier: GPL-3.0-or-later
// The production dependencies of the session and the small pieces they are made of.

#include <sys/stat.h>

#include <QCoreApplication>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "core/apps/leftovers.h"
#include "core/clean/safety_gate.h"
#include "core/findings/tagging.h"
#include "core/rules/rules_feed.h"
#include "core/scan/walker.h"
#include "core/session/data_folder_failure.h"
#include "core/session/quillmoor_session.h"
#include "core/session/storage_measuring.h"
#include "core/settings/scan_settings.h"
#include "core/storage/history_store.h"
#include "core/storage/storage_model.h"
#include "platform/app_registry.h"
#include "platform/desktop_apps.h"
#include "platform/flatpak.h"
#include "platform/program_running.h"
#include "platform/support_folder.h"
#include "support/log.h"
#include "support/queued_call.h"

namespace quillmoor {

namespace {

// Turns a filter's day count into seconds, the unit in which file times are compared below.
constexpr double secondsPerDay = 86'400;

// A feed check needs the GUI thread's event loop (its network replies complete there), so it is
// always started from a queued call to the application object, whatever thread asks for it.
void checkFeedOnGuiThread(const std::shared_ptr<RulesFeed>& feed) {
    auto* app = QCoreApplication::instance();
    // Without an application object there is no event loop to post to. Only the check is dropped:
    // scans still run with the book they are given.
    if (!app) {
        qCWarning(logRules) << "No application object: the rules feed is not checked";
        return;
    }
    // The lambda holds its own reference, so the feed stays alive until the event loop reaches the
    // call. The caller does not wait for the outcome.
    postQueued(app, [feed] { [[maybe_unused]] auto check = feed->refreshIfDue(); });
}

}  // namespace

std::optional<std::string> SessionDeps::devHome() {
    return std::nullopt;
}

std::vector<std::string> SessionDeps::defaultAppRoots(const std::string& home, bool devOverride) {
    std::vector<std::string> roots;
    if (!devOverride) roots.emplace_back("/Applications");
    roots.push_back(home + "/Applications");
    return roots;
}

FilterCheck SessionDeps::filterCheck(std::function<Date()> now,
                                     std::function<std::vector<std::string>(const std::string&)> copies,
                                     std::shared_ptr<const GoneApps> gone) {
    // Everything is captured by value, so the check can be copied into several matchers and
    // outlive this call. `gone` is shared, not copied: an app recorded as gone later is seen by
    // checks that already exist.
    return [now = std::move(now), copies = std::move(copies), gone = std::move(gone)](const RuleFilter& filter,
                                                                                      const std::string& path) {
        switch (filter.kind) {
            case RuleFilter::Kind::olderThan: {
                // The clock is read at each call, so a check made at start-up still measures ages
                // correctly in a scan started days later.
                const double current = now().unix();
                struct stat st {};
                if (::lstat(path.c_str(), &st) != 0) return false;
                const double age = current - static_cast<double>(st.st_mtim.tv_sec);
                // Strictly older: with `days` at 30 the limit is 30 x 86,400 = 2,592,000 seconds,
                // so an age of exactly that does not match and one second more does. A
                // modification time in the future gives a negative age, which stays under a limit
                // of zero or more days.
                return age > static_cast<double>(filter.days) * secondsPerDay;
            }
            case RuleFilter::Kind::uninstalledApp:
                return Tagging::isUninstalledApp(path, copies, *gone);
        }
        // Reached only by a kind without a case above; such a filter matches nothing.
        return false;
    };
}

SessionDeps SessionDeps::live(std::shared_ptr<platform::UserDefaults> defaults,
                              std::shared_ptr<ScanQueues> scanQueues) {
    // Hands over to the overload below, which calls this maker once, after the data folder has
    // been made.
    return live(
        std::move(defaults),
        [](const std::string& folder, const RuleBook& bundled) {
            return std::make_shared<RulesFeed>(folder, bundled, RulesConfig::publicKey(), RulesConfig::baseURL());
        },
        std::move(scanQueues));
}

SessionDeps SessionDeps::live(std::shared_ptr<platform::UserDefaults> defaults, const FeedMaker& makeFeed,
                              std::shared_ptr<ScanQueues> scanQueues) {
    const std::string home = platform::homeFolder();
    const std::string support = platform::supportFolder();
    // Comes before anything that is given a path under `support`: the rules folder, the ledger and
    // the scan cache. When it throws, no feed has been made and no check queued.
    makeDataFolder(support, home);  // throws with the sentence the start-up error screen shows

    RuleBook bundled = RuleBook::bundled();
    const std::shared_ptr<RulesFeed> feed = makeFeed(support + "/rules", bundled);
    // The session records the apps known to be gone; the leftovers rule of its scans reads them.
    const auto goneApps = std::make_shared<GoneApps>(home);
    // This machine's apps (app roots, Flatpak installations, /proc), one registry per session:
    // the leftovers rule, the tagging, the gate's running check and the uninstall all ask it.
    const std::shared_ptr<const platform::AppRegistry> apps =
        std::make_shared<platform::LinuxAppRegistry>(platform::LinuxAppRegistry::Places::system());
    const auto copies = [apps](const std::string& bundleID) { return apps->copies(bundleID); };
    const FilterCheck check = filterCheck(&Date::now, copies, goneApps);
    // Compiled once here, so a fault in the built-in patterns stops the start instead of a later
    // scan. Each scan begins from a copy of this matcher, which is also the fallback when a newer
    // book does not compile.
    const RuleMatcher startup(bundled.rules, check);
    // Queued only after the built-in book has compiled, so a failed start leaves no check behind.
    checkFeedOnGuiThread(feed);

    SessionDeps deps;
    // The same set goes into the record and into the scan function below, so the session's other
    // walks and its scans share their queues.
    if (!scanQueues) scanQueues = std::make_shared<ScanQueues>();
    deps.scanQueues = scanQueues;
    deps.goneApps = goneApps;
    deps.home = home;
    deps.tagContext = TagContext::live(home, apps);
    // The cleaner below gets this same ledger, so what it moves is recorded where the session
    // looks to undo it.
    deps.ledger = std::make_shared<UndoLedger>(support + "/ledger.json", UndoLedger::productionWindow, &Date::now,
                                               platform::Trash(), home);
    deps.appRoots = defaultAppRoots(home, devHome().has_value());
    deps.isInstallRunning = [](const std::string& path) { return platform::isInstallRunning(path); };

    // The gate copies its app roots and running check from `deps`, so `appRoots` and `tagContext`
    // must be filled before this point.
    GateEnvironment environment;
    environment.appRoots = deps.appRoots;
    environment.isAppRunning = deps.tagContext.isAppRunning;
    const SafetyGate gate(home, SafetyGate::userHome(), environment);
    // Free space is passed as a function, not a number, so it can be read afresh whenever the
    // cleaner asks.
    deps.cleaner =
        std::make_shared<const Cleaner>(gate, deps.ledger, [home] { return DiskInfo::current(home).available; });
    deps.cache = std::make_shared<const ScanCache>(support + "/scan-cache.json");
    deps.disk = [home] { return DiskInfo::current(home); };
    deps.now = &Date::now;
    deps.defaults = defaults;
    deps.appCopies = copies;
    // Asks the feed at every call, so a book that arrived after start-up is picked up by the next
    // scan without remaking the record.
    deps.rules = [feed] { return feed->current(); };

    const std::int64_t bundledVersion = bundled.version;
    const std::string ownCache = platform::cacheFolder();
    // Captures copies and shared pointers, nothing that refers to this call's locals, because it
    // runs long after `live` has returned.
    deps.scan = [feed, startup, bundledVersion, home, ownCache, check, defaults, scanQueues](QualityOfService priority,
                                                                                             const RuleBook& book) {
        // The check is only queued, so it cannot change this scan, whose book the caller has
        // already chosen.
        checkFeedOnGuiThread(feed);
        RuleMatcher matcher = startup;
        // Compiles only when the versions differ, in either direction. With built-in version 7, a
        // book of version 7 reuses `startup`, while 6 or 8 is compiled here.
        if (book.version != bundledVersion) {
            try {
                // If the constructor throws, the assignment never happens and `matcher` is still
                // the copy of `startup`, so the scan goes ahead with the built-in rules.
                matcher = RuleMatcher(book.rules, check);
            } catch (const std::exception& error) {
                qCWarning(logRules) << "Scanning with the built-in rules; the book in force does not compile:"
                                    << error.what();
            }
        }
        Walker walker(scanQueues, home, matcher, std::chrono::milliseconds(33), home);
        // Read at each scan, so a changed setting counts from the next one. This assignment
        // replaces the whole list, so our own cache folder must be added after it.
        if (defaults) walker.excluded = ScanSettings::excluded(*defaults);
        // Our own caches (compiled QML, graphics pipelines) are rewritten while we run: never findings.
        walker.excluded.push_back(ownCache);
        walker.claimed = StorageModel::claimedFolders(StorageModel::homeTrash(home));
        walker.priority = priority;
        return walker.scan();
    };

    // One store shared by both functions below: measuring reads the history that recording adds
    // to.
    const auto history = std::make_shared<HistoryStore>(HistoryStore::defaultFile());
    // The probe is made once, while the Flatpak roots and desktop places are looked up again at
    // each call.
    deps.measure = [probe = StorageMeasuring::liveProbe(home), history](const StorageMeasureRequest& request) {
        return StorageMeasuring::measure(request, probe, *history, platform::flatpakAppRoots(),
                                         platform::DesktopPlaces::system());
    };
    deps.recordHistory = [history](const HistoryEntry& entry) { StorageMeasuring::record(*history, entry); };
    deps.inventory = &StorageMeasuring::inventory;
    deps.leftLaunchers = [] {
        return Leftovers::leftFiles(platform::leftLaunchers(platform::DesktopPlaces::system()));
    };
    // `cacheReadAhead`, `programBack` and `queues` stay empty here, which selects the fallback
    // described at each field.
    return deps;
}

}  // namespace quillmoor
