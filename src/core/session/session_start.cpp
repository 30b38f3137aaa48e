// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: expired undo records go, the last pick and uninstall come back, the cached scan is
// shown at once, then a rescan or the ready phase.

#include <QPointer>

#include "core/session/last_batches.h"
#include "core/session/quillmoor_session.h"
#include "support/log.h"
#include "support/off_main.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

// Starts `work` on `queue` at once; the task gives its result when awaited.
template <typename T>
QCoro::Task<T> startedOn(DispatchQueue& queue, std::function<T()> work) {
    auto awaiter = offMain(queue, std::move(work));
    T result = co_await awaiter;
    co_return result;
}

}  // namespace

void QuillmoorSession::showWithNote(CachedScan& scan, std::optional<std::string> note) {
    scan.note = std::move(note);
    scan.shown = shownFor(scan.ids, scan.note, scan.raw);
    scan.selection = std::make_shared<Selection>(Selection::defaultsFor(*scan.shown));
    scan.headline = scan.selection->selectedBytes(*scan.shown);
    scan.reviewable = scan.selection->reviewableBytes(*scan.shown);
}

QuillmoorSession::CachedScan QuillmoorSession::readyToShow(ScanCacheContents contents) {
    CachedScan scan;
    if (contents.appInventory) {
        for (const auto& app : *contents.appInventory)
            if (app.bundle.bundleID) scan.ids.insert(asciiLower(*app.bundle.bundleID));
        scan.inventory = std::make_shared<const std::vector<AppInfo>>(std::move(*contents.appInventory));
    }
    scan.raw = std::make_shared<const Findings>(std::move(contents.findings));
    if (contents.extras) scan.extras = std::make_shared<const ScanExtras>(std::move(*contents.extras));
    scan.contents = std::move(contents);
    // A session just made has not checked the apps yet: its leftovers stay locked with this note.
    showWithNote(scan, scanAgainNote);
    return scan;
}

QCoro::Task<void> QuillmoorSession::start(bool rescanAfter) {
    QPointer<QuillmoorSession> self(this);
    // The cache is read while the ledger is pruned and read: neither waits for the other.
    std::optional<QCoro::Task<std::optional<CachedScan>>> loading;
    std::optional<CachedScan> loaded;
    if (deps_.cache) {
        auto ahead = std::exchange(deps_.cacheReadAhead, nullptr);
        auto note = leftoverLockNote();
        // Read and made ready ahead for this note: shown in this very turn, so that the frame the
        // session's screen is first drawn in already holds it.
        std::optional<std::optional<CachedScan>> readAhead;
        if (ahead && ahead->valid() && ahead->wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            readAhead = ahead->get();
            ahead = nullptr;
        }
        if (readAhead && (!*readAhead || (*readAhead)->note == note)) {
            loaded = std::move(*readAhead);
        } else {
            // What was read ahead was made with a new session's lock note; it is made again for
            // another.
            std::function<std::optional<CachedScan>()> work =
                [cache = deps_.cache, ahead = std::move(ahead), readAhead = std::move(readAhead),
                 note = std::move(note)]() mutable -> std::optional<CachedScan> {
                std::optional<CachedScan> read;
                if (readAhead) {
                    read = std::move(*readAhead);
                } else if (ahead && ahead->valid()) {
                    read = ahead->get();
                } else if (auto contents = cache->load()) {
                    read = readyToShow(std::move(*contents));
                }
                if (read && read->note != note) showWithNote(*read, note);
                return read;
            };
            loading = startedOn(sessionQueue(), std::move(work));
        }
    }
    // Pruning starts now too; the cached scan is shown as soon as it is read.
    std::optional<QCoro::Task<std::optional<std::string>>> pruning;
    if (deps_.ledger) pruning = deps_.ledger->pruneExpired();

    if (loading) {
        loaded = co_await *loading;
        if (!self) co_return;
    }
    // A scan started meanwhile: it decides what is shown and the phase.
    if (loaded && scanGeneration_ == 0) {
        Batch group(*this);
        auto& c = loaded->contents;
        const bool hasInventory = loaded->inventory != nullptr;
        if (hasInventory && *loaded->inventory != *appInventory_) {
            appInventory_ = loaded->inventory;
            notify(&QuillmoorSession::appInventoryChanged);
        }
        // Where the cached scan saw AppImages: copies of a gone app are looked for there too.
        if (loaded->extras) deps_.goneApps->setScannedFolders(loaded->extras->appImageFolders);
        // The shown scan was walked with the gone names of then, which are taken as those of now.
        rememberGoneApps();
        walkedGone_ = goneNames_;
        walkedLeftFiles_ = leftFiles_;
        put(appInventoryReady_, hasInventory, &QuillmoorSession::appInventoryReadyChanged);
        filteredIDs_ = std::move(loaded->ids);
        filteredNote_ = leftoverLockNote();
        setRawFindings(loaded->raw);
        const bool findingsDiffer = !(*loaded->shown == *findings_);
        release(std::exchange(findings_, loaded->shown));
        if (findingsDiffer) notify(&QuillmoorSession::findingsChanged);
        const bool ticksDiffer = loaded->selection->selected != selection_->selected;
        selection_ = loaded->selection;
        if (ticksDiffer) notify(&QuillmoorSession::selectionChanged);
        put(headlineBytes_, qint64{loaded->headline}, &QuillmoorSession::headlineBytesChanged);
        put(reviewableBytes_, qint64{loaded->reviewable}, &QuillmoorSession::reviewableBytesChanged);
        put(summary_, std::optional<ScanSummary>(c.summary), &QuillmoorSession::summaryChanged);
        // A cache written from a failed reading holds 0/0: keep what we have.
        if (c.disk.total >= 1 && c.disk.available >= 1) put(disk_, c.disk, &QuillmoorSession::diskChanged);
        extras_ = loaded->extras;
        notify(&QuillmoorSession::extrasChanged);
        put(storage_, std::move(c.storage), &QuillmoorSession::storageChanged);
        put(apps_, std::move(c.apps), &QuillmoorSession::appsChanged);
        setGrowth(std::move(c.growth));
        put(lastScanned_, c.scanned, &QuillmoorSession::lastScannedChanged);
        put(showingCachedResults_, true, &QuillmoorSession::showingCachedResultsChanged);
    }

    if (pruning) {
        const auto error = co_await *pruning;
        if (!self) co_return;
        if (error) qCWarning(logSession) << "Could not prune the undo ledger:" << error->c_str();
    }
    auto batches = batches_->readBack();
    co_await batches;
    if (!self || scanGeneration_ != 0) co_return;

    if (rescanAfter) {
        auto scanning = rescan(QualityOfService::userInitiated);
        co_await scanning;
    } else {
        setPhase(Phase::ready());
    }
}

}  // namespace quillmoor
