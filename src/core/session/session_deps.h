// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the session is made with: every service it uses (QuillmoorSession::Deps), the production
// record built by `live` (session_deps.cpp), and the small rules that record is made of.
//
// Thread: a value; its function fields may be called from any thread.

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/apps/gone_apps.h"
#include "core/clean/cleaner.h"
#include "core/clean/undo_ledger.h"
#include "core/findings/tag_context.h"
#include "core/rules/rule_book.h"
#include "core/rules/rule_matcher.h"
#include "core/scan/scan_queues.h"
#include "core/scan/scan_types.h"
#include "core/session/session_queues.h"
#include "core/session/session_types.h"
#include "core/store/scan_cache.h"
#include "platform/user_defaults.h"
#include "support/async_stream.h"
#include "support/date.h"

namespace quillmoor {

class RulesFeed;

// Every service the session uses; tests fill one with their own. Function fields may be called
// from any thread.
struct SessionDeps {
    using ScanFunction = std::function<AsyncStream<ScanEvent>(QualityOfService, const RuleBook&)>;

    ScanFunction scan;                                       // starts one scan of `home`
    std::function<std::shared_ptr<const RuleBook>()> rules;  // the rule book in force
    std::string home;
    TagContext tagContext;  // its `now` is replaced by `now()` at every scan
    std::shared_ptr<const Cleaner> cleaner;
    std::shared_ptr<UndoLedger> ledger;
    std::shared_ptr<const ScanCache> cache;
    // The cache being read and made ready since launch, beside the window's building: the
    // first start() takes it instead of reading `cache` again. Empty: start() reads `cache`.
    std::shared_ptr<std::future<std::optional<CachedScan>>> cacheReadAhead;
    std::function<DiskInfo()> disk;  // totals of home's volume; blocking
    // Post-scan measuring of the storage analysis (storage probe, app bundles, snapshot, the
    // day's history entry and growth), blocking; nullopt when superseded. Empty until the
    // storage analysis supplies it: then nothing is measured after a scan.
    std::function<std::optional<StorageMeasured>(const StorageMeasureRequest&)> measure;
    // Appends the day's entry to the storage history, blocking. Empty: no history is kept.
    std::function<void(const HistoryEntry&)> recordHistory;
    std::vector<std::string> appRoots;  // folders searched for applications
    // The app inventory for the measured bundles, blocking; nullopt when superseded. Empty until
    // the inventory exists: app leftovers then stay locked with "Scan again to clear".
    std::function<std::optional<std::vector<AppInfo>>(const InventoryRequest&)> inventory;
    // The launcher entries (and icons of their own) left in the home folder by programs that are
    // gone, keyed by path; blocking, run with each inventory. Empty: none.
    std::function<std::map<std::string, GoneApps::LeftFile>()> leftLaunchers;
    // Whether a gone app's program is back at its place (GoneApps::isBack), blocking: asked off
    // the GUI thread, on the inventory's queue. Empty: `goneApps`'s isBack.
    std::function<bool(const std::string& program)> programBack;
    std::function<Date()> now;
    std::shared_ptr<platform::UserDefaults> defaults;
    std::function<std::vector<std::string>(const std::string& bundleID)> appCopies;
    // Whether a launcher app installed as a file or folder (an AppImage, a program) is
    // running; empty: never.
    std::function<bool(const std::string& installPath)> isInstallRunning;
    // The session's work queues; empty: the session makes its own.
    std::shared_ptr<SessionQueues> queues;
    // The queues the scans, the app listings and the screens' walks run on, and their
    // running scans; empty: the session makes its own.
    std::shared_ptr<ScanQueues> scanQueues;
    // The apps known to be gone, which the session records for the rule-filter check of its
    // scans; empty: the session keeps its own.
    std::shared_ptr<GoneApps> goneApps;

    // The production record. Creates the support folder, reads the built-in rule book and
    // compiles it; throws std::runtime_error (the folder, said for the user), DecodingError /
    // RuleBookError (the book) or PathPattern::InvalidPattern. Blocking: call it off the GUI
    // thread. The scans run on `scanQueues` (empty: a set of its own).
    static SessionDeps live(std::shared_ptr<platform::UserDefaults> defaults,
                            std::shared_ptr<ScanQueues> scanQueues = {});
    // The same with the rules feed made by `makeFeed` from its folder and the built-in book.
    using FeedMaker = std::function<std::shared_ptr<RulesFeed>(const std::string& folder, const RuleBook& bundled)>;
    static SessionDeps live(std::shared_ptr<platform::UserDefaults> defaults, const FeedMaker& makeFeed,
                            std::shared_ptr<ScanQueues> scanQueues = {});
    // A development home folder; none in this system.
    static std::optional<std::string> devHome();
    // "/Applications" then "<home>/Applications"; only the latter with the override.
    static std::vector<std::string> defaultAppRoots(const std::string& home, bool devOverride);
    // The rule-filter check handed to every matcher: `olderThan` by lstat against `now` (never
    // following a link; false when lstat fails), `uninstalledApp` by the app copies lookup and
    // the apps the session knows are gone.
    static FilterCheck filterCheck(std::function<Date()> now,
                                   std::function<std::vector<std::string>(const std::string&)> copies,
                                   std::shared_ptr<const GoneApps> gone);
};

}  // namespace quillmoor
