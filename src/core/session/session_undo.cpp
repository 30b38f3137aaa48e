// SPDX-License-Identifier: GPL-3.0-or-later
// Undo of the last clean, and emptying its trashed items for good.

#include <QPointer>

#include "core/session/quillmoor_session.h"
#include "support/byte_math.h"
#include "support/log.h"

namespace quillmoor {

QCoro::Task<RestoreReport> QuillmoorSession::undo() {
    RestoreReport empty;
    if (phase_.is(Phase::Kind::confirming) || phase_.is(Phase::Kind::cleaning)) co_return empty;
    if (restoring_ || !lastBatch_ || !deps_.ledger) co_return empty;
    QPointer<QuillmoorSession> self(this);
    // A running action while it lasts (from the clean's toast or the leftovers page alike), so no
    // screen's move or undo starts beside it.
    ActionScope action(*this);
    const QUuid batch = *lastBatch_;
    const std::int64_t generation = scanGeneration_;
    // Before the first suspension, so no batch of the running scan shows after the undo began.
    if (phase_.is(Phase::Kind::scanning)) abandonScan();
    setPhase(Phase::scanning());
    restoring_ = true;

    auto restoring = deps_.ledger->restore(batch);
    RestoreReport report = co_await restoring;
    if (!self) co_return report;
    restoring_ = false;
    tellPutBack(generation, report);
    auto counting = trashedBytes(batch);
    const std::int64_t trashed = co_await counting;
    if (!self) co_return report;

    std::unordered_set<std::string> restored;
    for (const auto& entry : report.restored) restored.insert(entry.original);
    std::unordered_set<std::string> present;
    for (const auto& finding : *rawFindings_)
        for (const auto& item : finding.items) present.insert(item.path);
    Findings rebuilt;
    for (const auto& finding : *beforeClean_) {
        std::vector<FindingItem> items;
        for (const auto& item : finding.items)
            if (present.contains(item.path) || restored.contains(item.path)) items.push_back(item);
        if (!items.empty()) rebuilt.push_back(Finding::unsorted(finding.rule, std::move(items)));
    }
    {
        Batch group(*this);
        if (lastBatch_ == batch)
            put(lastBatchTrashedBytes_, qint64{trashed}, &QuillmoorSession::lastBatchTrashedBytesChanged);
        auto raw = std::make_shared<const Findings>(std::move(rebuilt));
        setRawFindings(raw);
        setFindings(shownFor(filteredIDs_, filteredNote_, raw));
        refilter();
        std::unordered_set<std::string> again;
        for (const auto& path : selectedBeforeClean_)
            if (restored.contains(path)) again.insert(path);
        changeSelection([&](Selection& selection) { selection.select(again, *findings_); });
    }
    startRescan(QualityOfService::userInitiated);
    co_return report;
}

QCoro::Task<std::int64_t> QuillmoorSession::emptyTrashedFromLastClean() {
    if (!phase_.is(Phase::Kind::done) || !lastBatch_ || !deps_.ledger) co_return 0;
    QPointer<QuillmoorSession> self(this);
    // Busy while it runs, so an automatic clean cannot slip in and take these figures.
    ActionScope action(*this);
    const QUuid batch = *lastBatch_;
    auto emptying = deps_.ledger->emptyFromTrash(batch);
    const EmptyReport report = co_await emptying;
    const std::int64_t emptied = report.bytes;
    if (report.saveError)
        qCWarning(logSession) << "Emptied the trashed items, but the undo list was not saved:"
                              << report.saveError->c_str();
    if (!self) co_return emptied;
    if (lastBatch_ == batch) {
        lastCleanFreedBytes_ = bytes::addCount(lastCleanFreedBytes_, emptied);
        notify(&QuillmoorSession::lastCleanFreedBytesChanged);
    }
    addFreed(emptied);
    auto counting = trashedBytes(batch);
    const std::int64_t trashed = co_await counting;
    if (!self) co_return emptied;
    if (lastBatch_ == batch)
        put(lastBatchTrashedBytes_, qint64{trashed}, &QuillmoorSession::lastBatchTrashedBytesChanged);
    auto refreshing = refreshDisk();
    co_await refreshing;
    co_return emptied;
}

}  // namespace quillmoor
