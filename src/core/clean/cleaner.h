// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The cleaner: deletes regenerable items, moves the others to the Trash, records every move in
// the undo ledger and streams progress.
//
// Every item passes the safety gate right before it is touched, and the file operation then acts
// through the opened parent folder, checking that the entry still has the device and inode the
// gate saw (so a folder swapped for a link after the check cannot redirect it). Deletions run at
// most four at a time on the concurrent queue "quillmoor.cleaner"; moves to the Trash run on the
// concurrent queue "quillmoor.cleaner.trash", after all deletions of the batch, one after another in
// batch order. Each move writes its ".trashinfo" exclusively
// first and is journaled in the undo ledger as it happens (a move whose journal line cannot be
// written does not happen); a batch's entries are then recorded in one call at its end, in batch
// order. No per-item failure stops
// a batch. A ledger that cannot be saved does not make a move a failure: its undo entry stays in
// the journal, and the report says the ledger was not saved.
//
// Cleaner is a cheap immutable value. clean/trashPicks are coroutines awaited on a thread with a
// Qt event loop; they never block that thread. The progress receiver is called on a sampler
// thread, never with a lock held, first with the batch's initial state, then at most once per
// 34 ms and only with the newest value, and exactly once with the final value before the coroutine
// returns; an exception it throws is logged and ignored. Bytes grow while a deletion runs, as its
// files and folders go (at most the item's size); when the item ends they grow to its exact size,
// and when it fails they keep what it deleted: they never go back. The current item is one still
// running; while several run at once it names each in turn. An item whose operation throws
// becomes a failed item and the batch goes on. Handled failures are logged (quillmoor.clean).
//
// At quit, shutdown() stops every batch of the cleaner before its next item; the items not started are reported
// as failures. Each cleaner owns its queues; dropping them waits a bounded time, so exit never waits
// for long behind an item blocked in the kernel.

#include <qcoro/qcorotask.h>

#include <QUuid>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/clean/clean_report.h"
#include "core/clean/safety_gate.h"
#include "core/clean/undo_ledger.h"
#include "core/findings/pick.h"
#include "platform/file_ops.h"
#include "platform/trash.h"

namespace quillmoor {

class DispatchQueue;

struct CleanItem {
    FindingItem item;
    Rule rule;
};

struct PickedItem {
    FindingItem item;
    PickKind kind = PickKind::userFile;
};

// The blocking file operations the cleaner performs on a gated target. Empty functions use the
// platform's operations; tests inject failures through them.
struct CleanerActions {
    // Delete outright (a folder with its contents, on its own device), telling the bytes deleted
    // as they go.
    std::function<std::optional<platform::FileError>(const GateTarget&, const platform::RemovedBytes&)> remove;
    // Move to the Trash, calling the hook right before the move (it journals the move); an empty
    // `trashed` without error means moved, but no destination known.
    std::function<platform::Trash::Moved(const GateTarget&, const platform::Trash::BeforeMove&)> moveToTrash;
    // Delete an entry that lies inside the Trash, with its ".trashinfo".
    std::function<std::optional<platform::FileError>(const GateTarget&)> deleteFromTrash;
};

class Cleaner {
public:
    using Progress = std::function<void(const CleanProgress&)>;

    // `available` gives the available bytes of the volume being cleaned; callable from any thread.
    Cleaner(SafetyGate gate, std::shared_ptr<UndoLedger> ledger, std::function<std::int64_t()> available,
            platform::Trash trash = platform::Trash(), CleanerActions actions = CleanerActions());

    // Cleans the items under a new batch id: deletions first (actions other than trash), then moves.
    QCoro::Task<CleanReport> clean(std::vector<CleanItem> items, Progress progress = {}) const;
    // Moves every pick to the Trash under the caller's batch id.
    QCoro::Task<CleanReport> trashPicks(std::vector<PickedItem> picks, QUuid batch, Progress progress = {}) const;

    // The gate every item passes; callers check picks with it before asking for a move.
    const SafetyGate& gate() const;

    // The sentence for a refusal; `name` is what the sentence calls the item.
    static std::string reason(const GateError& error, const std::string& name);
    // True for EPERM/EACCES, here or in any underlying error.
    static bool isPermissionDenied(const platform::FileError& error);

    // For quitting: from now on no batch of this cleaner or its copies starts another item, and its
    // gate's walks stop. Waits (awaited on the GUI thread, without blocking it) at most `limit` for
    // the items in flight and their batches' ledger records; true when every batch finished in time.
    // Another cleaner in the process goes on.
    QCoro::Task<bool> shutdown(std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

    struct State;
    struct Quit;

private:
    // The cleaner's own queues, shared by its copies and its running batches; they stop with the
    // last of them, waiting a bounded time for their items.
    struct Queues {
        DispatchQueue batches;  // "quillmoor.cleaner.batches": each batch's loop, a thread of its own
        DispatchQueue work;     // "quillmoor.cleaner", concurrent: deletions
        DispatchQueue trash;    // "quillmoor.cleaner.trash", concurrent: moves to the Trash, one per batch at a time
        DispatchQueue quit;     // "quillmoor.cleaner.quit": shutdown's wait for the batches to end
        Queues();
    };

    std::shared_ptr<const State> state_;
    std::shared_ptr<Queues> queues_ = std::make_shared<Queues>();
};

}  // namespace quillmoor
