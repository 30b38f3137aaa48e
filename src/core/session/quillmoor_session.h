// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// QuillmoorSession: the engine's one observable state holder. Every screen reads its properties
// and calls its operations; nothing else in the application touches the walker, the cleaner, the
// safety gate or the undo ledger.
//
// Thread: a QObject of the GUI thread. Every member is called there; blocking work leaves it
// through offMain onto the session's own serial queues ("quillmoor.session", ".session.utility",
// "quillmoor.pick", "quillmoor.measure") and results come back as values.
//
// Observation: each property has its own NOTIFY signal, emitted only when a write changes the
// value (`growth` and in-place selection changes always notify). Related properties are assigned
// as a group and their signals emitted after the whole group is in place, so no observer sees half
// an update. `phaseChanged` carries the previous phase.
//
// Lifetime: operations are coroutines; every one of them re-checks that the session still exists
// after each suspension, and the destructor cancels a running scan, so the session may be
// destroyed at any point (mid-scan, mid-measure, mid-clean). Work that no caller awaits (follow-up
// rescans, hooks) is started with a queued call, never inside the caller's turn.
//
// Its value types are in session_types.h, what it is made with (Deps) in session_deps.h. The
// implementation is split by area: session_deps, session_state, session_start, session_scan,
// session_clean, session_undo, session_picks, session_apps, session_uninstall, session_queues;
// last_batches (LastBatches) keeps the last undoable batch of each kind, ends moves and undoes
// them; storage_measuring holds the production post-scan measuring.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUuid>

// moc cannot parse the standard library's concepts that these bring in; it needs none of them.
#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "core/apps/app_info.h"
#include "core/apps/gone_apps.h"
#include "core/apps/leftovers.h"
#include "core/apps/trashed_app.h"
#include "core/apps/uninstall_plan.h"
#include "core/clean/clean_report.h"
#include "core/clean/cleaner.h"
#include "core/clean/trash_change.h"
#include "core/clean/undo_ledger.h"
#include "core/findings/finding.h"
#include "core/findings/selection.h"
#include "core/findings/tag_context.h"
#include "core/rules/rule_book.h"
#include "core/rules/rule_matcher.h"
#include "core/scan/scan_queues.h"
#include "core/scan/scan_types.h"
#include "core/session/session_deps.h"
#include "core/session/session_queues.h"
#include "core/session/session_types.h"
#include "core/storage/app_bundle.h"
#include "core/storage/history_entry.h"
#include "core/storage/storage_snapshot.h"
#include "core/store/scan_cache.h"
#include "core/telemetry/telemetry_event.h"
#include "platform/user_defaults.h"
#include "support/async_stream.h"
#include "support/date.h"
#include "support/dispatch_queue.h"
#endif

namespace quillmoor {

class ItemPathIndex;
class RulesFeed;

class QuillmoorSession : public QObject {
    Q_OBJECT

public:
    // ---- Value types (session_types.h, session_deps.h) --------------------------------------

    using Phase = SessionPhase;
    using PickBatch = quillmoor::PickBatch;
    using UninstallBatch = quillmoor::UninstallBatch;
    using CachedScan = quillmoor::CachedScan;
    using MeasureRequest = StorageMeasureRequest;
    using Measured = StorageMeasured;
    using InventoryRequest = quillmoor::InventoryRequest;
    using Deps = SessionDeps;

    using Findings = std::vector<Finding>;
    using SharedFindings = std::shared_ptr<const Findings>;
    using TrashedApps = std::map<std::string, TrashedApp>;
    using Hook = std::function<void(const TelemetryEvent&)>;
    using UninstallResult = std::variant<CleanReport, UninstallError>;

    // Makes `contents` ready to show the way a session that has just been made shows them (its
    // leftovers locked until the apps are checked); any thread.
    static CachedScan readyToShow(ScanCacheContents contents);

    // ---- Properties ------------------------------------------------------------------------

    Q_PROPERTY(quillmoor::QuillmoorSession::Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(quillmoor::QuillmoorSession::Findings findings READ findings NOTIFY findingsChanged)
    Q_PROPERTY(quillmoor::ScanProgress progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(std::optional<quillmoor::ScanSummary> summary READ summary NOTIFY summaryChanged)
    Q_PROPERTY(std::optional<quillmoor::Date> lastScanned READ lastScanned NOTIFY lastScannedChanged)
    Q_PROPERTY(std::optional<quillmoor::Date> lastScanStarted READ lastScanStarted NOTIFY lastScanStartedChanged)
    Q_PROPERTY(quillmoor::DiskInfo disk READ disk NOTIFY diskChanged)
    Q_PROPERTY(bool showingCachedResults READ showingCachedResults NOTIFY showingCachedResultsChanged)
    Q_PROPERTY(std::shared_ptr<const quillmoor::ScanExtras> extras READ extras NOTIFY extrasChanged)
    Q_PROPERTY(std::optional<quillmoor::StorageSnapshot> storage READ storage NOTIFY storageChanged)
    Q_PROPERTY(std::vector<quillmoor::AppBundle> apps READ apps NOTIFY appsChanged)
    Q_PROPERTY(std::vector<quillmoor::AppInfo> appInventory READ appInventory NOTIFY appInventoryChanged)
    Q_PROPERTY(bool appInventoryReady READ appInventoryReady NOTIFY appInventoryReadyChanged)
    Q_PROPERTY(std::optional<quillmoor::Date> inventoryScanStarted READ inventoryScanStarted NOTIFY
                   inventoryScanStartedChanged)
    Q_PROPERTY(bool inventoryIsCurrent READ inventoryIsCurrent NOTIFY inventoryIsCurrentChanged)
    Q_PROPERTY(qint64 lastScanGeneration READ lastScanGeneration NOTIFY lastScanGenerationChanged)
    Q_PROPERTY(qint64 inventoryGeneration READ inventoryGeneration NOTIFY inventoryGenerationChanged)
    Q_PROPERTY(bool checkingApps READ checkingApps NOTIFY checkingAppsChanged)
    Q_PROPERTY(quillmoor::QuillmoorSession::TrashedApps trashedApps READ trashedApps NOTIFY trashedAppsChanged)
    Q_PROPERTY(std::optional<QUuid> lastLeftoversBatch READ lastLeftoversBatch NOTIFY lastLeftoversBatchChanged)
    Q_PROPERTY(std::optional<quillmoor::Growth> growth READ growth NOTIFY growthChanged)
    Q_PROPERTY(qint64 freedToday READ freedToday NOTIFY freedTodayChanged)
    Q_PROPERTY(quillmoor::Selection selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(qint64 headlineBytes READ headlineBytes NOTIFY headlineBytesChanged)
    Q_PROPERTY(qint64 reviewableBytes READ reviewableBytes NOTIFY reviewableBytesChanged)
    Q_PROPERTY(qint64 lastBatchTrashedBytes READ lastBatchTrashedBytes NOTIFY lastBatchTrashedBytesChanged)
    Q_PROPERTY(qint64 lastCleanFreedBytes READ lastCleanFreedBytes NOTIFY lastCleanFreedBytesChanged)
    Q_PROPERTY(std::optional<QUuid> lastBatch READ lastBatch NOTIFY lastBatchChanged)
    Q_PROPERTY(std::optional<quillmoor::QuillmoorSession::PickBatch> lastPick READ lastPick NOTIFY lastPickChanged)
    Q_PROPERTY(std::optional<quillmoor::QuillmoorSession::UninstallBatch> lastUninstall READ lastUninstall NOTIFY
                   lastUninstallChanged)
    Q_PROPERTY(std::optional<quillmoor::CleanProgress> cleanProgress READ cleanProgress NOTIFY cleanProgressChanged)
    Q_PROPERTY(int actionsRunning READ actionsRunning NOTIFY actionsRunningChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)

public:
    // Starts nothing: start() does. Reads the freed-today count and the trashed apps.
    explicit QuillmoorSession(Deps deps, QObject* parent = nullptr);
    ~QuillmoorSession() override;

    // ---- Reading ---------------------------------------------------------------------------

    const Phase& phase() const { return phase_; }
    const Findings& findings() const { return *findings_; }
    // The shown findings as an immutable snapshot a screen may keep.
    SharedFindings findingsSnapshot() const { return findings_; }
    const ScanProgress& progress() const { return progress_; }
    const std::optional<ScanSummary>& summary() const { return summary_; }
    const std::optional<Date>& lastScanned() const { return lastScanned_; }
    const std::optional<Date>& lastScanStarted() const { return lastScanStarted_; }
    const DiskInfo& disk() const { return disk_; }
    bool showingCachedResults() const { return showingCachedResults_; }
    std::shared_ptr<const ScanExtras> extras() const { return extras_; }
    const std::optional<StorageSnapshot>& storage() const { return storage_; }
    const std::vector<AppBundle>& apps() const { return apps_; }
    const std::vector<AppInfo>& appInventory() const { return *appInventory_; }
    // The same as an immutable snapshot a screen may keep (never null).
    std::shared_ptr<const std::vector<AppInfo>> appInventorySnapshot() const { return appInventory_; }
    bool appInventoryReady() const { return appInventoryReady_; }
    const std::optional<Date>& inventoryScanStarted() const { return inventoryScanStarted_; }
    bool inventoryIsCurrent() const { return inventoryIsCurrent_; }
    // Scan generations: each scan takes the next number when it starts (0: none since launch).
    // The newest generation started, and those of the scan whose result is shown and of the scan
    // the app inventory was built after (0 for results read from the cache).
    std::int64_t scanGeneration() const { return scanGeneration_; }
    std::int64_t lastScanGeneration() const { return lastScanGeneration_; }
    std::int64_t inventoryGeneration() const { return inventoryGeneration_; }
    bool checkingApps() const { return checkingApps_; }
    const TrashedApps& trashedApps() const { return trashedApps_; }
    const std::optional<QUuid>& lastLeftoversBatch() const;
    const std::optional<Growth>& growth() const { return growth_; }
    qint64 freedToday() const { return freedToday_; }
    const Selection& selection() const { return *selection_; }
    // The ticks summed per finding of `findings()`, in its order; made once per change of either.
    std::shared_ptr<const std::vector<SelectionTally>> selectionTally() const;
    qint64 headlineBytes() const { return headlineBytes_; }
    qint64 reviewableBytes() const { return reviewableBytes_; }
    // The last batch of each kind (LastBatches).
    qint64 lastBatchTrashedBytes() const;
    qint64 lastCleanFreedBytes() const;
    const std::optional<QUuid>& lastBatch() const;
    const std::optional<PickBatch>& lastPick() const;
    const std::optional<UninstallBatch>& lastUninstall() const;
    const std::optional<CleanProgress>& cleanProgress() const { return cleanProgress_; }
    // The newest progress of the running action named `actionId`; absent for a null id, before its
    // first progress and once it ended.
    std::optional<CleanProgress> cleanProgressOf(QUuid actionId) const;
    // The action of the clean that holds (or last held) the cleaning phase: a clean of the
    // selection, an automatic clean or a leftovers clear. The cleanup header shows its progress.
    QUuid cleaningAction() const { return cleaningAction_; }
    int actionsRunning() const { return actionsRunning_; }
    bool isBusy() const { return isBusy(phase_, actionsRunning_); }

    // Derived values.
    // Absent until an app inventory exists; then the leftovers of apps that are not installed.
    std::optional<std::vector<LeftoverGroup>> leftovers() const;
    // Apps this session uninstalled less than 120 s ago (a future date counts as recent).
    std::map<std::string, Date> recentlyUninstalled() const;
    const std::string& home() const { return deps_.home; }
    const std::vector<std::string>& appRoots() const { return deps_.appRoots; }
    const std::vector<Rule>& rules() const { return book_->rules; }
    bool scannedSinceLaunch() const { return scanGeneration_ > 0; }

    static bool isBusy(const Phase& phase, int actionsRunning);

    // ---- Writing ---------------------------------------------------------------------------

    // Replaces the ticks (notifies when the set differs; always recounts).
    void setSelection(Selection selection);
    // Changes the ticks in place (always notifies and recounts).
    void changeSelection(const std::function<void(Selection&)>& change);
    // The same for a change that flips at most the ticks of `paths` (a tick of one row): the tally
    // follows those paths instead of summing every item again, and lists can re-read only their
    // ticks (`ticksFlippedSince`). The change must touch no other path; one whose count of ticks
    // disagrees with the named paths is logged and counted whole.
    void changeSelection(const std::function<void(Selection&)>& change, std::vector<std::string> paths);
    // Grows with every change of the ticks made in place.
    std::uint64_t selectionEdits() const { return selectionEdits_; }
    // The paths whose tick flipped since `selectionEdits()` was `edits`, oldest first; nullopt
    // when that is not known (the ticks were replaced or changed in bulk since, or long ago).
    std::optional<std::vector<std::string>> ticksFlippedSince(std::uint64_t edits) const;

    // Hooks, called on the GUI thread from a queued call (never inside a session operation).
    std::function<void(const TelemetryEvent&)> onEvent;
    std::function<bool()> isAppActive = [] { return true; };
    std::function<void(const CleanReport&)> onCleanedInBackground;

    // ---- Operations ------------------------------------------------------------------------

    // Prunes the ledger, restores the last pick and uninstall, shows the cached scan, then rescans
    // (and returns when that scan was read) or becomes ready. Shows nothing when a scan started
    // meanwhile.
    QCoro::Task<void> start(bool rescanAfter);
    // Starts a scan (superseding a running one) and returns when its reader ended; in done,
    // confirming or cleaning it only marks a rescan pending.
    QCoro::Task<void> rescan(QualityOfService priority);
    // rescan() from a queued call, for callers that do not wait.
    void startRescan(QualityOfService priority = QualityOfService::userInitiated);
    // Re-reads the volume totals; readings below 1 byte are ignored.
    QCoro::Task<void> refreshDisk();
    // Lists the apps again after the desktop's applications changed (an app installed or removed),
    // measured against the shown scan: the app list, the inventory and the leftovers follow without
    // a new scan. Nothing happens before a scan was shown; a call while a scan runs is answered by
    // its own inventory, or by a listing after it when that inventory was already being made; a
    // call while a refresh runs makes one more follow it. Any inventory after which the apps known
    // to be gone differ from those the shown scan walked with starts a scan in the background, so
    // an app that went has its data listed in Leftovers and one back has it as its own again.
    QCoro::Task<void> refreshApps();

    void requestClean();
    void cancelClean();
    QCoro::Task<void> confirmClean();
    void dismissDone();

    QCoro::Task<RestoreReport> undo();
    // Deletes the last clean's Trash items for good: what went and what stayed (nothing after a
    // phase other than done).
    QCoro::Task<EmptyReport> emptyTrashedFromLastClean();

    // The operations that publish `cleanProgress` take an optional `actionId`, an identity the caller
    // chooses: the progress of that run carries it, and `cleanProgressOf(actionId)` finds it while
    // other actions run at the same time.
    QCoro::Task<CleanReport> trashPicks(std::vector<FindingItem> items, PickKind kind, QUuid actionId = {});
    QCoro::Task<RestoreReport> undoPicks();
    std::optional<std::string> pickRefusal(const std::string& path) const;
    QCoro::Task<std::optional<std::string>> checkPick(FindingItem item);
    // checkPick for several items in one trip off the GUI thread, answers in item order. `first`,
    // when given, runs there before the gate for each item, in order; its refusal stands instead.
    using PickPrecheck = std::function<std::optional<std::string>(const FindingItem&)>;
    QCoro::Task<std::vector<std::optional<std::string>>> checkPicks(std::vector<FindingItem> items,
                                                                    PickPrecheck first = {});
    // The folders the user left out of scans and searches (Settings), as stored.
    std::vector<std::string> excludedFolders() const;

    QCoro::Task<CleanReport> clearLeftovers(std::set<std::string> ids, QUuid actionId = {});
    QCoro::Task<CleanReport> autoClean(std::set<std::string> ruleIDs);
    QCoro::Task<CleanReport> clearCaches(AppInfo app, QUuid actionId = {});

    // Moves the plan's ticked, measured rows to the Trash as one undoable batch: the bundle first,
    // the data only once the bundle is gone. Refuses apps of the system, Flatpak apps (the plan's
    // refusal, nothing moved) and running apps. Counts as a running action; never changes the phase.
    // Once the app went (or when the plan says it is gone already) it is recorded as gone with the
    // names of its data, so what the user kept shows in Leftovers after the scan that follows.
    QCoro::Task<UninstallResult> uninstall(UninstallPlan plan, QUuid actionId = {});
    // The rows of `plan` the uninstall's gate would refuse by where they lie (an AppImage in a
    // "~/Applications" linked to a folder outside the home), each with the gate's reason: the
    // uninstall sheet holds them back (UninstallPlan::holdBack). Asks the very check the move
    // makes, with the kind the uninstall moves each row as; a row gone meanwhile is left to the
    // uninstall to report. Reads the rows' folders on the calling thread (a plan has few rows).
    std::map<std::string, std::string> uninstallRefusals(const UninstallPlan& plan) const;
    // Puts the last uninstall back and forgets the gone record the uninstall made; a rescan follows
    // when anything came back.
    QCoro::Task<RestoreReport> undoUninstall();

    void recordTrashed(const std::string& bundleID, const std::string& name);
    // The same for several names of one app at once: one save and one hand-over for them all.
    // `program` is the app's program in the home folder (Leftovers::homeProgram), if any, and
    // `icons` the icon files of its own its entry showed (Leftovers::homeIcons).
    void recordTrashed(const std::set<std::string>& keys, const std::string& name,
                       const std::optional<std::string>& program = std::nullopt,
                       const std::vector<std::string>& icons = {});
    // An app the user moved to the Trash outside Quillmoor (the trashed-app watcher saw it): it is
    // recorded, and so is each data folder the inventory found for it when it is a launcher app,
    // whether or not the user hears of it. Its data counts as left over once the inventory no
    // longer lists it (`refreshApps`). An app the inventory no longer lists (our own uninstall
    // listed the apps anew before the watcher saw the move) keeps the program and icons an earlier
    // record of it knew.
    void appLeft(const std::string& bundleID, const std::string& name);
    // Hands the trashed apps' names to the leftovers rule (`Deps::goneApps`), less those of the
    // apps installed now: an installed app is never gone, whatever was recorded; and the files
    // left in the launcher folders, the recorded icons of gone programs among them.
    void rememberGoneApps();
    // Looks again, on the inventory's queue, which recorded programs are back at the path they
    // were recorded under (the user downloaded it again, or another copy of the AppImage lies in
    // its folder), with or without a launcher entry: an app is gone only while its program is.
    // The records stay, so that a later report of the same app keeps its program; only the names
    // taken as gone change, and a scan walked with other names is made again.
    QCoro::Task<void> followPrograms();
    // The names the leftovers rule takes as gone now.
    const std::set<std::string>& goneNames() const { return goneNames_; }
    // Re-derives freed today from the stored count (at local midnight, and after a wake).
    void refreshFreedToday();

    // ---- Static helpers --------------------------------------------------------------------

    // The findings as shown: "appLeftovers" items of `installed` apps removed; with a note, the
    // others locked, tagged with it and not preselected; the finding left out when empty.
    static Findings withoutLeftovers(const std::set<std::string>& installed, const std::optional<std::string>& note,
                                     const Findings& findings);
    // The installed-app check of the leftovers guard: reasons for the items whose app is still
    // installed. Reads the disk; runs off the GUI thread.
    static std::map<std::string, std::string> installedLeftovers(
        const std::vector<FindingItem>& items,
        const std::function<std::vector<std::string>(const std::string&)>& copies, const TagContext::AppName& appName,
        const GoneApps& gone);
    // Milliseconds from `now` to the next local midnight (honours TZ).
    static std::int64_t msUntilLocalMidnight(Date now);

    static constexpr const char* freedTodayKey = "quillmoor.freedToday";
    static constexpr const char* trashedAppsKey = "quillmoor.trashedApps";
    // Where the last pick and the last uninstall are stored (read back by LastBatches).
    static constexpr const char* lastPickBatchKey = "quillmoor.lastPickBatch";
    static constexpr const char* lastUninstallKey = "quillmoor.lastUninstall";

    // The session's serial queues (see SessionQueues).
    DispatchQueue& sessionQueue() const { return queues_->session; }
    DispatchQueue& utilityTagQueue() const { return queues_->utilityTag; }
    DispatchQueue& pickQueue() const { return queues_->pick; }
    DispatchQueue& measureQueue() const { return queues_->measure; }
    // Where scans, app listings and walks for the screens run (see ScanQueues).
    const std::shared_ptr<ScanQueues>& scanQueues() const { return deps_.scanQueues; }
    // Whether an app runs, as an uninstall judges it: a process of the app the session's registry
    // knows by `bundleID`, or one running from `runsFrom` (UninstallPlan::runsFrom: an AppImage by
    // its "APPIMAGE" too; "" for none). Any thread; reads /proc.
    using RunningCheck = std::function<bool(const std::string& bundleID, const std::string& runsFrom)>;
    RunningCheck appRunningCheck() const;
    // The other copies of an AppImage app on disk now, wherever copies are looked for
    // (platform::appImageCopies, with the folders the last scan saw AppImages in); none for any
    // other app. Looked for off the GUI thread.
    QCoro::Task<std::vector<std::string>> copiesOf(AppInfo app);
    // Of `paths` (an uninstall's rows), those a move to the Trash can't take whole, with why (a
    // socket or pipe inside, a mount, a folder that can't be read). Walked off the GUI thread.
    QCoro::Task<std::map<std::string, std::string>> heldRows(std::vector<std::string> paths);
    // For quitting: the cleaner to stop (Cleaner::shutdown); null when the session has none.
    const std::shared_ptr<const Cleaner>& cleanerToStop() const { return deps_.cleaner; }

signals:
    void phaseChanged(const quillmoor::QuillmoorSession::Phase& previous);
    void findingsChanged();
    void progressChanged();
    void summaryChanged();
    void lastScannedChanged();
    void lastScanStartedChanged();
    void diskChanged();
    void showingCachedResultsChanged();
    void extrasChanged();
    void storageChanged();
    void appsChanged();
    void appInventoryChanged();
    void appInventoryReadyChanged();
    void inventoryScanStartedChanged();
    void inventoryIsCurrentChanged();
    void lastScanGenerationChanged();
    void inventoryGenerationChanged();
    void checkingAppsChanged();
    void trashedAppsChanged();
    void lastLeftoversBatchChanged();
    void growthChanged();
    void freedTodayChanged();
    void selectionChanged();
    void headlineBytesChanged();
    void reviewableBytesChanged();
    void lastBatchTrashedBytesChanged();
    void lastCleanFreedBytesChanged();
    void lastBatchChanged();
    void lastPickChanged();
    void lastUninstallChanged();
    void cleanProgressChanged();
    void actionsRunningChanged();
    // Items a pick, an uninstall or a clearing of leftovers moved to the Trash, or an undo of one
    // of them (or of a clean) put back: once per operation that changed anything, before it ends.
    void trashChanged(const quillmoor::TrashChange& change);
    void isBusyChanged();

#ifndef Q_MOC_RUN
private:
    using Signal = void (QuillmoorSession::*)();
    class Accumulator;
    class LastBatches;
    struct ScanRun;
    struct Shown;

    // Counts an operation in actionsRunning for as long as it lives.
    class ActionScope {
    public:
        explicit ActionScope(QuillmoorSession& session);
        ~ActionScope();
        ActionScope(const ActionScope&) = delete;
        ActionScope& operator=(const ActionScope&) = delete;

    private:
        QPointer<QuillmoorSession> session_;
    };

    // -- state: grouped writes and their signals (session_state.cpp)
    class Batch {  // signals of writes made while one lives are emitted when the outermost ends
    public:
        explicit Batch(QuillmoorSession& session);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        QuillmoorSession& session_;
    };
    template <typename T>
    void put(T& field, T value, Signal signal) {
        if (field == value) return;
        field = std::move(value);
        notify(signal);
    }
    void notify(Signal signal);
    void flushSignals();
    void setPhase(Phase phase);
    void setActionsRunning(int count);
    void setFindings(SharedFindings shown);
    void setRawFindings(SharedFindings raw);
    void installSelection(std::shared_ptr<Selection> selection);
    void recount();
    void setGrowth(std::optional<Growth> growth);
    void setCleanProgress(std::optional<CleanProgress> progress);
    std::int64_t storedFreed() const;
    std::set<std::string> installedIDs() const;
    // Drops the trashed-app records under `keys` (their apps are back).
    void forgetTrashed(const std::set<std::string>& keys);
    void storeTrashed();
    // After a fresh inventory: the records of apps it lists go, and a scan walked with other gone
    // names than now is made again in the background.
    void followInventory();
    // The programs the trashed-app records name.
    std::set<std::string> recordedPrograms() const;
    // Those of `programs` that are back on disk. Reads the disk: never on the GUI thread.
    static std::set<std::string> programsBack(const std::set<std::string>& programs,
                                              const std::function<bool(const std::string&)>& isBack);
    std::optional<std::string> leftoverLockNote() const;
    static constexpr const char* scanAgainNote = "Scan again to clear";
    void armMidnightTimer();
    void sendEvent(TelemetryEvent event);
    void sendCleanedInBackground(CleanReport report);
    bool current(std::int64_t generation) const {
        return scanGeneration_ == generation;
    }
    void raiseGeneration();
    // Drops the running scan: a new generation, and its walk cancelled.
    void abandonScan();
    // Drops the reference on a session queue, so a big value is freed off the GUI thread.
    void release(std::shared_ptr<const void> value) const;

    // -- scan (session_scan.cpp)
    QCoro::Task<void> readScan(std::shared_ptr<ScanRun> run);
    static void prepareShown(Shown& shown, bool adopt);
    // The shown list for `raw`: the same list when the filter has nothing to change.
    // The shown list, ticks and sums of `scan` made (again) for this lock note.
    static void showWithNote(CachedScan& scan, std::optional<std::string> note);
    static SharedFindings shownFor(const std::set<std::string>& ids, const std::optional<std::string>& note,
                                   const SharedFindings& raw);
    void show(Shown shown);
    void showOnMain(SharedFindings raw);
    void refilter();
    QCoro::Task<void> measureStorage(ScanSummary summary, std::shared_ptr<const ScanExtras> extras,
                                     std::int64_t generation, QualityOfService priority);
    void inventoryAbsent();
    QCoro::Task<void> saveCache();

    // -- clean (session_clean.cpp)
    QCoro::Task<CleanReport> clean(std::vector<CleanItem> items, QUuid actionId = {});
    void becomeReady();
    using CleanerRun = std::function<QCoro::Task<CleanReport>(Cleaner::Progress)>;
    QCoro::Task<CleanReport> withProgress(CleanerRun body, QUuid actionId);
    void applyProgress(std::uint64_t run, const CleanProgress& progress);
    void drop(const std::set<std::string>& ids);
    // Takes the bytes a failed deletion removed (path -> bytes) off the items at those paths.
    void shrink(const std::map<std::string, std::int64_t>& removed);
    void addFreed(std::int64_t bytes);
    QCoro::Task<std::map<std::string, std::string>> leftoversToKeep(std::vector<FindingItem> items);
    // What an undo of the last clean put back returns to the findings, ticked as before (session_undo.cpp).
    void bringBack(const RestoreReport& report);

    // -- state
    // First, so that it goes last: what the other members hand to its queues is still queued.
    std::shared_ptr<SessionQueues> queues_;
    Deps deps_;
    std::unique_ptr<LastBatches> batches_;
    std::shared_ptr<const RuleBook> book_;
    Phase phase_ = Phase::scanning();
    SharedFindings findings_;
    SharedFindings rawFindings_;
    // The raw findings and the ticks before the last clean, for its undo.
    SharedFindings beforeClean_;
    std::unordered_set<std::string> selectedBeforeClean_;
    // Where the items of the raw findings lie, for dropping cleaned paths; made at the first drop.
    std::shared_ptr<ItemPathIndex> pathIndex_;
    ScanProgress progress_;
    std::optional<ScanSummary> summary_;
    std::optional<Date> lastScanned_;
    std::optional<Date> lastScanStarted_;
    DiskInfo disk_;
    bool showingCachedResults_ = false;
    std::shared_ptr<const ScanExtras> extras_;
    std::optional<StorageSnapshot> storage_;
    std::vector<AppBundle> apps_;
    std::shared_ptr<const std::vector<AppInfo>> appInventory_;
    bool appInventoryReady_ = false;
    std::optional<Date> inventoryScanStarted_;
    bool inventoryIsCurrent_ = false;
    bool checkingApps_ = false;
    TrashedApps trashedApps_;
    std::optional<Growth> growth_;
    qint64 freedToday_ = 0;
    std::shared_ptr<Selection> selection_;  // never shared with a writer; copied before a change
    std::uint64_t selectionEdits_ = 0;      // changes made to `*selection_` in place
    // `selectionTally()` for the findings, selection and edit count it was made from. Weak, so a
    // selection stays unshared (see `changeSelection`) and one freed since never matches.
    struct TallyMemo {
        std::weak_ptr<const Findings> findings;
        std::weak_ptr<const Selection> selection;
        std::uint64_t edits = 0;
        std::shared_ptr<const std::vector<SelectionTally>> tally;
        // The findings counted, held so that their counts can be kept for the findings of a later
        // list that still share their items (a clean drops items from one or two at a time).
        SharedFindings counted;
    };
    mutable TallyMemo tallyMemo_;
    // The ticks flipped by the last in-place changes of the selection `selection` (weak, so any
    // other selection put in its place never matches): every flip after edit `knownFrom`, bounded.
    struct FlipJournal {
        std::weak_ptr<const Selection> selection;
        std::uint64_t knownFrom = 0;
        std::vector<std::pair<std::uint64_t, std::string>> flips;  // (edit, path)
    };
    FlipJournal flipJournal_;
    bool tallyIsCurrent() const;
    qint64 headlineBytes_ = 0;
    qint64 reviewableBytes_ = 0;
    std::optional<CleanProgress> cleanProgress_;
    QUuid cleaningAction_;
    int actionsRunning_ = 0;

    std::map<std::string, Date> uninstalledAt_;
    // Lower-cased ids of the apps this session's uninstall moved since the last inventory, which
    // still lists them: not installed any more.
    std::set<std::string> uninstalledHere_;
    // The names taken as gone (recorded, not installed, their program not back at the last
    // look), and those the last scan's walk started with.
    std::set<std::string> goneNames_;
    // The recorded programs found back at the last look (`followPrograms`).
    std::set<std::string> programsBack_;
    std::set<std::string> walkedGone_;
    // The launcher entries gone programs left (`Deps::leftLaunchers`), as the last inventory found
    // them; with the icons the gone records keep, the left files of now, and as the last scan's
    // walk started with them.
    std::map<std::string, GoneApps::LeftFile> launcherFiles_;
    std::map<std::string, GoneApps::LeftFile> leftFiles_;
    std::map<std::string, GoneApps::LeftFile> walkedLeftFiles_;
    std::set<std::string> filteredIDs_;
    std::optional<std::string> filteredNote_;
    std::int64_t scanGeneration_ = 0;
    std::int64_t lastScanGeneration_ = 0;
    std::int64_t inventoryGeneration_ = 0;
    std::shared_ptr<std::atomic<std::int64_t>> sharedGeneration_ = std::make_shared<std::atomic<std::int64_t>>(0);
    std::shared_ptr<ScanRun> scanRun_;
    bool rescanPending_ = false;
    bool refreshingApps_ = false;
    bool appsRefreshPending_ = false;
    std::uint64_t appsAsked_ = 0;  // calls of refreshApps, counted

    // Progress of overlapping cleaner runs: the newest value of each live run.
    struct RunProgress {
        CleanProgress value;
        std::uint64_t stamp = 0;  // order of arrival
    };
    std::map<std::uint64_t, RunProgress> runs_;
    std::uint64_t nextRun_ = 0;
    std::uint64_t nextStamp_ = 0;

    // Signals of the group being written.
    int batchDepth_ = 0;
    std::vector<Signal> pending_;
    std::optional<Phase> phaseBefore_;
    bool busyBefore_ = true;

    QTimer midnight_;

    friend class SessionTestAccess;
#endif
};

}  // namespace quillmoor
