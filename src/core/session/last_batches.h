// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The session's last batch of each kind that can still be put back (the clean, the pick, the
// uninstall, the clearing of leftovers) and their life: the end of a move (its record kept, the
// moved paths told and dropped), the records read back from the ledger, and the undo of each.
//
// Owned by the session and called on the GUI thread only. It writes the records through the
// session's grouped writes, so their signals are the session's; it reaches back into the session
// for the action count, the scan generation, the findings (`drop`, `bringBack`), the volume totals,
// rescans and the freed-today count. Its coroutines may outlive both: after every suspension each
// checks that the session (and with it this object) still exists before touching either.

#include <QPointer>
#include <QUuid>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/session/quillmoor_session.h"

namespace quillmoor {

class QuillmoorSession::LastBatches {
public:
    explicit LastBatches(QuillmoorSession& session);
    LastBatches(const LastBatches&) = delete;
    LastBatches& operator=(const LastBatches&) = delete;

    // ---- The records -----------------------------------------------------------------------

    const std::optional<QUuid>& clean() const { return clean_; }
    qint64 cleanFreedBytes() const { return cleanFreedBytes_; }
    // What of the clean's batch is still in the Trash (what an undo can put back).
    qint64 cleanTrashedBytes() const { return cleanTrashedBytes_; }
    const std::optional<PickBatch>& pick() const { return pick_; }
    const std::optional<UninstallBatch>& uninstall() const { return uninstall_; }
    const std::optional<QUuid>& leftovers() const { return leftovers_; }

    // Reads the stored last pick, then the stored last uninstall, back from the ledger.
    QCoro::Task<void> readBack();

    // ---- The end of a move -----------------------------------------------------------------

    // trashChanged for what `report` moved of `items`, told as the move ends: a scan started
    // before then may have walked a folder before it went, so only a later scan's result shows the
    // disk without it.
    void tellMoved(const std::vector<FindingItem>& items, const CleanReport& report);
    // A clean's batch becomes the last clean, its freed bytes counted, then its trashed bytes read.
    QCoro::Task<void> endClean(const CleanReport& report);
    // A clearing of leftovers (a clean) is also the last batch the leftovers page may put back.
    void endLeftovers(QUuid batch);
    // A pick's or an uninstall's batch becomes the last of its kind when anything moved (`record`
    // is what is stored for the uninstall); then the move is finished.
    QCoro::Task<void> endPick(CleanReport report);
    QCoro::Task<void> endUninstall(CleanReport report, platform::DefaultsValue record);
    // After a move (a pick, an uninstall, a clearing of caches): what went leaves the findings,
    // the volume totals are read again and a rescan starts. Nothing when nothing went.
    QCoro::Task<void> finishClean(CleanReport report);

    // ---- Undo ------------------------------------------------------------------------------

    QCoro::Task<RestoreReport> undoPick();
    // Puts the last uninstall's batch back; what it recorded as gone is `uninstallGone()`.
    QCoro::Task<RestoreReport> undoUninstall();
    // The names the last uninstall recorded as gone, as stored.
    std::set<std::string> uninstallGone() const;
    // Whether the last clean can be put back now (none running, a batch and a ledger).
    bool mayUndoClean() const;
    // Puts the clean's `batch` back; the findings it dropped return with what came back
    // (`bringBack`), then a rescan starts.
    QCoro::Task<RestoreReport> undoClean(QUuid batch);
    // Empties the last clean's trashed items for good: what it deleted and what stayed.
    QCoro::Task<EmptyReport> emptyClean();

private:
    using Refresh = QCoro::Task<void> (LastBatches::*)();
    QCoro::Task<void> refreshPick();
    QCoro::Task<void> refreshUninstall();
    // The end of a move of an undoable batch: when anything moved, `record` is kept under `key`
    // and `refresh` reads it back as the last batch of its kind; then the move is finished.
    QCoro::Task<void> endBatch(CleanReport report, const char* key, platform::DefaultsValue record, Refresh refresh);
    // Restores a batch, reads its record back, rescans when anything came back.
    QCoro::Task<RestoreReport> restoreBatch(QUuid batch, Refresh refresh);
    // trashChanged for what an undo put back, told as the undo ends (as tellMoved).
    void tellPutBack(const RestoreReport& report);
    // The bytes of `batch` the ledger still holds in the Trash.
    QCoro::Task<std::int64_t> trashedBytes(QUuid batch);

    QuillmoorSession& session_;
    std::optional<QUuid> clean_;
    qint64 cleanFreedBytes_ = 0;
    qint64 cleanTrashedBytes_ = 0;
    bool restoringClean_ = false;
    std::optional<PickBatch> pick_;
    std::optional<UninstallBatch> uninstall_;
    std::optional<QUuid> leftovers_;
};

}  // namespace quillmoor
