// SPDX-License-Identifier: GPL-3.0-or-later
// The scan lifecycle: generations, the reader of the walker's stream, folding batches into
// findings off the GUI thread, the leftover filter, post-scan measuring, the cache save and the
// disk refresh.

#include <QPointer>
#include <chrono>
#include <filesystem>

#include "core/findings/findings_builder.h"
#include "core/session/last_batches.h"
#include "core/session/quillmoor_session.h"
#include "core/settings/scan_settings.h"
#include "core/storage/storage_model.h"
#include "support/log.h"
#include "support/off_main.h"
#include "support/parallel_for.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

// While findings stream in, the screens get a new list at most this often.
constexpr auto publishInterval = std::chrono::milliseconds(250);

bool usable(const DiskInfo& disk) {
    return disk.total >= 1 && disk.available >= 1;
}

}  // namespace

// One scan's folding: the builder lives on the accumulator's serial queue and nowhere else.
class QuillmoorSession::Accumulator {
public:
    Accumulator(FindingsBuilder b, DispatchQueue& q) : builder(std::move(b)), queue(q) {}
    FindingsBuilder builder;
    DispatchQueue& queue;
};

// The values fixed when a scan starts, shared by the session (to cancel it) and its reader.
struct QuillmoorSession::ScanRun {
    std::int64_t generation = 0;
    Date started;
    bool streaming = false;
    std::shared_ptr<Accumulator> accumulator;
    std::shared_ptr<const RuleBook> book;
    QualityOfService priority = QualityOfService::userInitiated;
    std::optional<AsyncStream<ScanEvent>> stream;
};

// New findings made ready off the GUI thread: the raw and shown lists, the adopted ticks and their
// sums, and the state they were derived from. show() installs them only when that state is still
// the session's; otherwise it derives them again on the GUI thread.
struct QuillmoorSession::Shown {
    SharedFindings raw;
    SharedFindings shown;
    std::shared_ptr<Selection> selection;
    std::int64_t headline = 0;
    std::int64_t reviewable = 0;
    bool sameFindings = false;
    bool sameSelection = false;
    std::chrono::steady_clock::duration cost{};  // of making it ready
    // The basis.
    SharedFindings previousRaw;
    SharedFindings previousShown;
    std::shared_ptr<const Selection> previousSelection;
    std::set<std::string> ids;
    std::optional<std::string> note;
};

namespace {

using SharedFindings = QuillmoorSession::SharedFindings;

}  // namespace

SharedFindings QuillmoorSession::shownFor(const std::set<std::string>& ids, const std::optional<std::string>& note,
                                          const SharedFindings& raw) {
    const bool hasLeftovers =
        std::any_of(raw->begin(), raw->end(), [](const Finding& f) { return f.rule.id == "appLeftovers"; });
    if (!hasLeftovers || (ids.empty() && !note)) return raw;
    return std::make_shared<const QuillmoorSession::Findings>(QuillmoorSession::withoutLeftovers(ids, note, *raw));
}

namespace {

std::unordered_set<std::string> itemPaths(const QuillmoorSession::Findings& findings) {
    std::unordered_set<std::string> paths;
    std::size_t count = 0;
    for (const auto& f : findings) count += f.items.size();
    paths.reserve(count);
    for (const auto& f : findings)
        for (const auto& item : f.items) paths.insert(item.path);
    return paths;
}

}  // namespace

QuillmoorSession::~QuillmoorSession() {
    // The reader resumes once the walk has stopped; it finds the session gone and ends.
    if (scanRun_ && scanRun_->stream) scanRun_->stream->cancel();
}

void QuillmoorSession::abandonScan() {
    raiseGeneration();
    if (scanRun_ && scanRun_->stream) scanRun_->stream->cancel();
}

// ---- Findings as shown -------------------------------------------------------------------------

namespace {
// Threads copying the findings for the shown list.
constexpr std::size_t copyWidth = 4;
}  // namespace

QuillmoorSession::Findings QuillmoorSession::withoutLeftovers(const std::set<std::string>& installed,
                                                              const std::optional<std::string>& note,
                                                              const Findings& findings) {
    if (installed.empty() && !note) return findings;
    // Every other finding is copied as it is: tens of thousands of items, copied side by side.
    std::vector<std::optional<Finding>> copies(findings.size());
    parallelFor(findings.size(), copyWidth, [&](std::size_t f) {
        const Finding& finding = findings[f];
        if (finding.rule.id != "appLeftovers") {
            copies[f] = finding;
            return;
        }
        std::vector<FindingItem> items;
        for (const auto& item : finding.items) {
            if (installed.contains(asciiLower(Leftovers::appIdentifier(item.path)))) continue;
            FindingItem kept = item;
            if (note) {
                kept.tag = note;
                kept.locked = true;
                kept.defaultSelected = false;
            }
            items.push_back(std::move(kept));
        }
        if (!items.empty()) copies[f] = Finding::unsorted(finding.rule, std::move(items));
    });
    Findings result;
    result.reserve(findings.size());
    for (auto& copy : copies)
        if (copy) result.push_back(std::move(*copy));
    return result;
}

// Runs off the GUI thread: everything show() needs, from the basis it was given.
void QuillmoorSession::prepareShown(Shown& s, bool adopt) {
    const auto began = std::chrono::steady_clock::now();
    s.shown = shownFor(s.ids, s.note, s.raw);
    auto selection = std::make_shared<Selection>();
    if (adopt) {
        selection->adopt(*s.shown, *s.previousSelection, itemPaths(*s.previousRaw));
    } else {
        *selection = Selection::defaultsFor(*s.shown);
    }
    s.headline = selection->selectedBytes(*s.shown);
    s.reviewable = selection->reviewableBytes(*s.shown);
    s.sameFindings = s.shown == s.previousShown || *s.shown == *s.previousShown;
    s.sameSelection = selection->selected == s.previousSelection->selected;
    s.selection = std::move(selection);
    s.cost = std::chrono::steady_clock::now() - began;
}

void QuillmoorSession::show(Shown s) {
    const bool stale = s.previousRaw != rawFindings_ || s.previousShown != findings_ ||
                       s.previousSelection.get() != selection_.get() || s.ids != filteredIDs_ ||
                       s.note != filteredNote_;
    if (stale) {
        showOnMain(s.raw);
        return;
    }
    Batch batch(*this);
    setRawFindings(s.raw);
    release(std::exchange(findings_, s.shown));
    if (!s.sameFindings) notify(&QuillmoorSession::findingsChanged);
    release(std::exchange(selection_, std::move(s.selection)));
    if (!s.sameSelection) notify(&QuillmoorSession::selectionChanged);
    put(headlineBytes_, qint64{s.headline}, &QuillmoorSession::headlineBytesChanged);
    put(reviewableBytes_, qint64{s.reviewable}, &QuillmoorSession::reviewableBytesChanged);
    release(std::move(s.previousRaw));
    release(std::move(s.previousShown));
    release(std::move(s.previousSelection));
}

void QuillmoorSession::showOnMain(SharedFindings raw) {
    Batch batch(*this);
    const auto known = itemPaths(*rawFindings_);
    const std::shared_ptr<const Selection> previous = selection_;
    setRawFindings(raw);
    setFindings(shownFor(filteredIDs_, filteredNote_, raw));
    auto selection = std::make_shared<Selection>();
    selection->adopt(*findings_, *previous, known);
    installSelection(std::move(selection));
}

void QuillmoorSession::refilter() {
    if (!phase_.is(Phase::Kind::scanning) && !phase_.is(Phase::Kind::ready)) return;
    auto ids = installedIDs();
    auto note = leftoverLockNote();
    if (ids == filteredIDs_ && note == filteredNote_) return;
    filteredIDs_ = std::move(ids);
    filteredNote_ = std::move(note);
    setFindings(shownFor(filteredIDs_, filteredNote_, rawFindings_));
}

// ---- Scanning ----------------------------------------------------------------------------------

QCoro::Task<void> QuillmoorSession::rescan(QualityOfService priority) {
    QPointer<QuillmoorSession> self(this);
    if (phase_.is(Phase::Kind::done) || phase_.is(Phase::Kind::confirming) || phase_.is(Phase::Kind::cleaning)) {
        rescanPending_ = true;
        co_return;
    }
    rescanPending_ = false;
    raiseGeneration();
    auto run = std::make_shared<ScanRun>();
    run->generation = scanGeneration_;
    run->started = deps_.now();
    run->priority = priority;
    {
        Batch batch(*this);
        put(inventoryIsCurrent_, false, &QuillmoorSession::inventoryIsCurrentChanged);
        put(checkingApps_, true, &QuillmoorSession::checkingAppsChanged);
        setPhase(Phase::scanning());
        refilter();
        put(progress_, ScanProgress{}, &QuillmoorSession::progressChanged);
    }
    run->streaming = rawFindings_->empty();

    // Ages are measured from this scan's start, not from when the dependencies were made.
    TagContext context = deps_.tagContext;
    context.now = run->started;
    if (deps_.defaults) context.idleDays = ScanSettings::idleDays(*deps_.defaults);
    if (deps_.rules) {
        if (auto book = deps_.rules()) book_ = std::move(book);
    }
    run->book = book_;
    DispatchQueue& queue = priority == QualityOfService::utility ? utilityTagQueue() : sessionQueue();
    run->accumulator = std::make_shared<Accumulator>(FindingsBuilder(*book_, deps_.home, std::move(context)), queue);

    if (deps_.disk) {
        auto reading = offMain(sessionQueue(), deps_.disk);
        const DiskInfo disk = co_await reading;
        if (!self) co_return;
        // A failed reading (0/0) would be shown and cached as a full disk.
        if (usable(disk)) put(disk_, disk, &QuillmoorSession::diskChanged);
    }
    if (!current(run->generation)) co_return;

    if (scanRun_ && scanRun_->stream) scanRun_->stream->cancel();
    scanRun_ = run;
    auto reading = readScan(run);
    co_await reading;
}

QCoro::Task<void> QuillmoorSession::readScan(std::shared_ptr<ScanRun> run) {
    QPointer<QuillmoorSession> self(this);
    struct EndRun {  // drops the stream (and so ends the walk) however the reader ends
        std::shared_ptr<ScanRun> run;
        ~EndRun() { run->stream.reset(); }
    } end{run};
    if (!deps_.scan) co_return;
    walkedGone_ = goneNames_;
    walkedLeftFiles_ = leftFiles_;
    run->stream.emplace(deps_.scan(run->priority, *run->book));
    const auto accumulator = run->accumulator;
    std::optional<std::chrono::steady_clock::time_point> lastPublish;
    // Making a list ready costs more as it grows; publishing then spaces out, so the folding
    // spends at most about a quarter of its time on lists for the screen.
    std::chrono::steady_clock::duration interval = publishInterval;

    while (true) {
        auto next = run->stream->next();
        std::optional<ScanEvent> event = co_await next;
        if (!self || !current(run->generation)) co_return;
        if (!event) break;

        if (auto* batch = std::get_if<ScanBatch>(&*event)) {
            const auto now = std::chrono::steady_clock::now();
            std::optional<Shown> basis;
            if (run->streaming && (!lastPublish || now - *lastPublish >= interval)) {
                basis = Shown{};
                basis->previousRaw = rawFindings_;
                basis->previousShown = findings_;
                basis->previousSelection = selection_;
                basis->ids = filteredIDs_;
                basis->note = filteredNote_;
            }
            auto work = [accumulator, hits = std::move(batch->hits), basis = std::move(basis)]() mutable {
                accumulator->builder.add(hits);
                if (!basis) return basis;
                basis->raw = std::make_shared<const Findings>(accumulator->builder.findings());
                prepareShown(*basis, true);
                return basis;
            };
            auto folding = offMain(accumulator->queue, std::move(work));
            std::optional<Shown> shown = co_await folding;
            if (!self || !current(run->generation)) co_return;
            Batch group(*this);
            put(progress_, batch->progress, &QuillmoorSession::progressChanged);
            if (shown) {
                interval = std::max<std::chrono::steady_clock::duration>(publishInterval, 3 * shown->cost);
                show(std::move(*shown));
                // Counted from the end of this publication, so slow ones do not follow each other.
                lastPublish = std::chrono::steady_clock::now();
            }
            continue;
        }

        auto& finished = std::get<ScanFinished>(*event);
        Shown basis;
        basis.previousRaw = rawFindings_;
        basis.previousShown = findings_;
        basis.previousSelection = selection_;
        basis.ids = filteredIDs_;
        basis.note = filteredNote_;
        auto work = [accumulator, basis = std::move(basis), pins = std::move(finished.toolchainPins)]() mutable {
            // Versions chosen by projects are known only now that the whole tree was walked.
            if (pins.size() >= maxToolchainPins)
                qCInfo(logScan) << "read the first" << pins.size() << "version pin files only";
            accumulator->builder.addToolchainsInUse(
                TagContext::readPinnedToolchains(accumulator->builder.home(), pins));
            accumulator->builder.add({});
            basis.raw = std::make_shared<const Findings>(accumulator->builder.findings());
            prepareShown(basis, true);
            return basis;
        };
        auto folding = offMain(accumulator->queue, std::move(work));
        Shown shown = co_await folding;
        if (!self || !current(run->generation)) co_return;

        const ScanSummary summary = finished.summary;
        auto extras = std::make_shared<const ScanExtras>(std::move(finished.extras));
        {
            Batch group(*this);
            show(std::move(shown));
            put(summary_, std::optional<ScanSummary>(summary), &QuillmoorSession::summaryChanged);
            put(lastScanned_, std::optional<Date>(deps_.now()), &QuillmoorSession::lastScannedChanged);
            put(lastScanStarted_, std::optional<Date>(run->started), &QuillmoorSession::lastScanStartedChanged);
            put(lastScanGeneration_, run->generation, &QuillmoorSession::lastScanGenerationChanged);
            extras_ = extras;
            deps_.goneApps->setScannedFolders(extras->appImageFolders);
            notify(&QuillmoorSession::extrasChanged);
            put(showingCachedResults_, false, &QuillmoorSession::showingCachedResultsChanged);
            put(freedToday_, qint64{storedFreed()}, &QuillmoorSession::freedTodayChanged);
        }
        sendEvent(TelemetryEvent::scanFinished(summary.files, summary.bytes, summary.duration));

        auto saving = saveCache();
        co_await saving;
        if (!self) co_return;
        auto batches = batches_->readBack();
        co_await batches;
        if (!self || !current(run->generation)) co_return;
        setPhase(Phase::ready());
        auto measuring = measureStorage(summary, extras, run->generation, run->priority);
        co_await measuring;
        co_return;
    }

    // The stream ended without a finished event.
    if (current(run->generation) && phase_.is(Phase::Kind::scanning)) {
        Batch group(*this);
        setPhase(Phase::ready());
        put(checkingApps_, false, &QuillmoorSession::checkingAppsChanged);
        refilter();
    }
}

// ---- After a scan ------------------------------------------------------------------------------

void QuillmoorSession::inventoryAbsent() {
    // No inventory pass runs: app leftovers stay locked, "Scan again to clear".
    Batch group(*this);
    put(checkingApps_, false, &QuillmoorSession::checkingAppsChanged);
    refilter();
}

QCoro::Task<void> QuillmoorSession::measureStorage(ScanSummary summary, std::shared_ptr<const ScanExtras> extras,
                                                   std::int64_t generation, QualityOfService priority) {
    QPointer<QuillmoorSession> self(this);
    const auto generations = sharedGeneration_;
    const auto superseded = [generations, generation] { return generations->load() != generation; };

    if (deps_.measure) {
        MeasureRequest request{deps_.home, deps_.appRoots, summary,     extras,     rawFindings_,
                               disk_,      priority,       deps_.now(), superseded, deps_.scanQueues};
        auto measuring = offMain(measureQueue(), [measure = deps_.measure, request = std::move(request)] {
            return request.superseded() ? std::nullopt : measure(request);
        });
        std::optional<Measured> measured = co_await measuring;
        if (!self || !current(generation)) co_return;
        if (!measured) {
            // Nothing measured: no inventory follows, and none is being built any more.
            inventoryAbsent();
            co_return;
        }

        if (deps_.recordHistory) {
            auto recording = offMain(measureQueue(), [record = deps_.recordHistory, entry = measured->entry] {
                try {
                    record(entry);
                } catch (const std::exception& error) {
                    qCWarning(logStorage) << "Could not record the storage history:" << error.what();
                }
            });
            co_await recording;
            if (!self || !current(generation)) co_return;
        }
        {
            // The totals of now, not of the scan's end: a clean may have run while measuring.
            Batch group(*this);
            put(storage_, std::optional<StorageSnapshot>(StorageModel::refreshed(measured->storage, disk_)),
                &QuillmoorSession::storageChanged);
            put(apps_, std::move(measured->apps), &QuillmoorSession::appsChanged);
            setGrowth(std::move(measured->growth));
        }
        auto saving = saveCache();
        co_await saving;
        if (!self) co_return;
    }
    if (!current(generation)) co_return;
    if (!deps_.inventory) {
        inventoryAbsent();
        co_return;
    }

    // Apps asked to be listed again from now on are not in this inventory.
    const std::uint64_t asked = appsAsked_;
    InventoryRequest request{apps_, deps_.home, extras, priority, superseded, deps_.scanQueues};
    // Everything the listing needs from the disk is read on the inventory's queue: the apps, the
    // launcher files gone programs left, whether the launcher apps that left the list are gone,
    // and which recorded programs are back.
    struct Listed {
        std::optional<std::vector<AppInfo>> apps;
        std::map<std::string, GoneApps::LeftFile> leftFiles;
        std::map<std::string, Leftovers::Vanished> vanished;
        std::set<std::string> back;
    };
    auto building = offMain(measureQueue(), [inventory = deps_.inventory, left = deps_.leftLaunchers,
                                             isBack = deps_.programBack, before = appInventory_,
                                             programs = recordedPrograms(), request = std::move(request)]() mutable {
        Listed listed;
        if (request.superseded()) return listed;
        listed.apps = inventory(request);
        if (!listed.apps) return listed;
        if (left) listed.leftFiles = left();
        if (*listed.apps != *before) {
            const auto exists = [](const std::string& path) {
                // A path that cannot be looked at counts as there: gone must be certain.
                std::error_code error;
                return std::filesystem::exists(path, error) || bool(error);
            };
            listed.vanished = Leftovers::vanishedDesktopData(*before, *listed.apps, exists);
        }
        for (const auto& [name, app] : listed.vanished)
            if (app.program) programs.insert(*app.program);
        listed.back = programsBack(programs, isBack);
        return listed;
    });
    Listed listed = co_await building;
    if (!self || !current(generation)) co_return;
    auto& apps = listed.apps;
    if (!apps) {
        inventoryAbsent();
        co_return;
    }
    {
        Batch group(*this);
        programsBack_ = std::move(listed.back);
        if (*apps != *appInventory_) {
            // A removed Flatpak app keeps the name it last had here, so its leftovers are named.
            for (const auto& [id, name] : Leftovers::vanishedFlatpaks(*appInventory_, *apps))
                if (!trashedApps_.contains(id)) recordTrashed(id, name);
            // A launcher app that went between two inventories leaves its data named after it:
            // only now may those folders count as leftovers.
            for (const auto& [id, app] : listed.vanished)
                if (!trashedApps_.contains(id)) recordTrashed({id}, app.name, app.program, app.icons);
            appInventory_ = std::make_shared<const std::vector<AppInfo>>(std::move(*apps));
            notify(&QuillmoorSession::appInventoryChanged);
        }
        launcherFiles_ = std::move(listed.leftFiles);
        followInventory();
        // Asked during a scan's inventory: listed again once it is in.
        if (appsAsked_ != asked && !refreshingApps_)
            QMetaObject::invokeMethod(
                this, [this] { [[maybe_unused]] auto task = refreshApps(); }, Qt::QueuedConnection);
        put(appInventoryReady_, true, &QuillmoorSession::appInventoryReadyChanged);
        put(inventoryScanStarted_, lastScanStarted_, &QuillmoorSession::inventoryScanStartedChanged);
        put(inventoryGeneration_, generation, &QuillmoorSession::inventoryGenerationChanged);
        put(inventoryIsCurrent_, true, &QuillmoorSession::inventoryIsCurrentChanged);
        put(checkingApps_, false, &QuillmoorSession::checkingAppsChanged);
        refilter();
    }
    auto saving = saveCache();
    co_await saving;
}

QCoro::Task<void> QuillmoorSession::refreshApps() {
    ++appsAsked_;
    if (refreshingApps_) {
        appsRefreshPending_ = true;
        co_return;
    }
    QPointer<QuillmoorSession> self(this);
    refreshingApps_ = true;
    do {
        appsRefreshPending_ = false;
        if (!summary_ || !extras_ || phase_.is(Phase::Kind::scanning)) break;
        put(checkingApps_, true, &QuillmoorSession::checkingAppsChanged);
        auto measuring = measureStorage(*summary_, extras_, scanGeneration_, QualityOfService::utility);
        co_await measuring;
        if (!self) co_return;
    } while (appsRefreshPending_);
    // An app that went leaves data only a scan finds: the inventory's end starts one when needed.
    refreshingApps_ = false;
}

QCoro::Task<void> QuillmoorSession::saveCache() {
    if (!summary_ || !deps_.cache) co_return;
    // Only shared, immutable values cross: the copy into the stored form happens on the queue.
    auto work = [cache = deps_.cache, raw = rawFindings_, summary = *summary_, disk = disk_, extras = extras_,
                 storage = storage_, apps = apps_, growth = growth_,
                 inventory = appInventoryReady_ ? appInventory_ : nullptr, scanned = lastScanned_] {
        ScanCacheContents contents{
            *raw,    summary, disk,   extras ? std::optional<ScanExtras>(*extras) : std::nullopt,
            storage, apps,    growth, inventory ? std::optional<std::vector<AppInfo>>(*inventory) : std::nullopt,
            scanned};
        cache->save(contents);
    };
    auto saving = offMain(sessionQueue(), std::move(work));
    co_await saving;
}

QCoro::Task<void> QuillmoorSession::refreshDisk() {
    if (!deps_.disk) co_return;
    QPointer<QuillmoorSession> self(this);
    auto reading = offMain(sessionQueue(), deps_.disk);
    const DiskInfo disk = co_await reading;
    if (!self || !usable(disk)) co_return;
    Batch group(*this);
    put(disk_, disk, &QuillmoorSession::diskChanged);
    if (storage_)
        put(storage_, std::optional<StorageSnapshot>(StorageModel::refreshed(*storage_, disk)),
            &QuillmoorSession::storageChanged);
}

}  // namespace quillmoor
