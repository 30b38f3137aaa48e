// SPDX-License-Identifier: GPL-3.0-or-later
// Undo of the last clean, and emptying its trashed items for good: the phase and the findings.
// The batch itself is put back or emptied by LastBatches (last_batches.cpp).

#include "core/session/last_batches.h"
#include "core/session/quillmoor_session.h"

namespace quillmoor {

QCoro::Task<RestoreReport> QuillmoorSession::undo() {
    RestoreReport empty;
    if (phase_.is(Phase::Kind::confirming) || phase_.is(Phase::Kind::cleaning)) co_return empty;
    if (!batches_->mayUndoClean()) co_return empty;
    // A running action while it lasts (from the clean's toast or the leftovers page alike), so no
    // screen's move or undo starts beside it.
    ActionScope action(*this);
    const QUuid batch = *batches_->clean();
    // Before the first suspension, so no batch of the running scan shows after the undo began.
    if (phase_.is(Phase::Kind::scanning)) abandonScan();
    setPhase(Phase::scanning());
    auto undoing = batches_->undoClean(batch);
    co_return co_await undoing;
}

void QuillmoorSession::bringBack(const RestoreReport& report) {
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
    Batch group(*this);
    auto raw = std::make_shared<const Findings>(std::move(rebuilt));
    setRawFindings(raw);
    setFindings(shownFor(filteredIDs_, filteredNote_, raw));
    refilter();
    std::unordered_set<std::string> again;
    for (const auto& path : selectedBeforeClean_)
        if (restored.contains(path)) again.insert(path);
    changeSelection([&](Selection& selection) { selection.select(again, *findings_); });
}

QCoro::Task<EmptyReport> QuillmoorSession::emptyTrashedFromLastClean() {
    if (!phase_.is(Phase::Kind::done)) co_return EmptyReport{};
    auto emptying = batches_->emptyClean();
    co_return co_await emptying;
}

}  // namespace quillmoor
