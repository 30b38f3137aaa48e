// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The undo ledger: every move to the Trash is recorded under the id of its batch (one clean, one
// pick, one uninstall) in "ledger.json" in the support folder, so that a batch can be put back,
// emptied from the Trash for good, or forgotten after the window (7 days in production).
//
// UndoLedger runs one operation at a time on its own serial queue: each public operation is a
// coroutine that the caller awaits (on a thread with a Qt event loop); the entry list and the file
// are only touched inside those turns. The constructor does no file work: the file is read in the
// first turn. The destructor waits at most a few seconds for the turns in flight, so quitting never
// hangs on a restore blocked in the kernel; such a turn finishes on its own afterwards.
//
// Each move is also recorded as it happens, before the batch's record, in an append-only journal
// beside the file (see ledger_entry.h): a line right before the item goes to the Trash and one
// right after. The journal is folded into the file whenever the file is saved or first read, so
// after the process is killed at any moment every item it moved to the Trash still has its entry.
//
// An entry acts on its Trash item only while the item is still the one that was moved: same device,
// inode, size and change time as read right after the move, and the same deletion date in its
// ".trashinfo". Inode numbers are reused, so a new file trashed under the same name by another tool
// after ours was emptied must never be restored or deleted in its place. An entry whose item is gone
// or different is dropped as emptied.

#include <qcoro/qcorotask.h>

#include <QUuid>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/clean/ledger_entry.h"
#include "platform/trash.h"
#include "support/date.h"
#include "support/dispatch_queue.h"
#include "support/enum_names.h"
#include "support/json.h"

namespace quillmoor {

// alreadyEmptied: the item is gone from the Trash or is not the one moved; originalExists: something
// is at the original path; moveFailed: putting it back failed for another reason (no permission, no
// space, a folder that could not be made), told in RestoreReport::reasons. The entry stays for
// originalExists and moveFailed.
enum class RestoreSkip { alreadyEmptied, originalExists, moveFailed };

struct RestoreReport {
    std::vector<LedgerEntry> restored;           // put back, in ledger order
    std::map<std::string, RestoreSkip> skipped;  // original path -> why not
    std::map<std::string, std::string> reasons;  // original path -> sentence, for moveFailed
    std::optional<std::string> saveError;        // the ledger file could not be saved afterwards
    bool operator==(const RestoreReport&) const = default;
};

// What an empty deleted and what stayed. An item the delete took only part of keeps its entry,
// with the bytes left and its identity as it is now, so Undo puts back what is left.
struct EmptyReport {
    std::int64_t bytes = 0;                     // deleted: whole items and the parts taken of the others
    std::map<std::string, std::string> stayed;  // original path -> why its item stayed in the Trash
    std::int64_t stayedBytes = 0;               // what the items that stayed still hold
    std::optional<std::string> saveError;       // the ledger file could not be saved afterwards
    bool operator==(const EmptyReport&) const = default;
};

class UndoLedger {
public:
    using Clock = std::function<Date()>;
    static constexpr double productionWindow = 604800;

    // Opens the ledger at `file`, read in the first operation's turn. A file read whole that is not
    // a JSON array (or is too large to be one) is moved aside as "<file>.corrupt-<unix seconds>"
    // (never replacing an earlier one) and the ledger starts empty; when only some entries fail to
    // decode, the others are kept and a copy of the file is put aside under that name. A file that
    // cannot be read just now (no permission, no descriptors left) is left alone: the operation
    // fails with a sentence saying so and the next one reads it again. Restores re-create missing
    // folders only below `home`. Handled failures are logged (quillmoor.clean).
    explicit UndoLedger(std::string file, double window = productionWindow, Clock now = &Date::now,
                        platform::Trash trash = platform::Trash(), std::string home = defaultHome());

    static std::string defaultFile();  // <support folder>/ledger.json
    static std::string defaultHome();

    // Appends the entries in their order (replacing any of the same id, as folded from the journal)
    // and saves; the error's sentence, if any. Entries not saved stay in the journal and are saved later.
    QCoro::Task<std::optional<std::string>> record(std::vector<LedgerEntry> entries);

    // The journal, written at once on the caller's thread (any thread). journalMoving: right before
    // the move, with the entry's destination, date, deletion date, device and inode; the error's
    // sentence when the line could not be written, and then the move must not happen.
    std::optional<std::string> journalMoving(const LedgerEntry& entry) const;
    // The outcome of a move journaled as moving: the entry with its identity, or its failure. A
    // line that cannot be written is logged (a moved item is still found from its moving line).
    void journalMoved(const LedgerEntry& entry) const;
    void journalFailed(const QUuid& id) const;
    // "<file>.journal"
    std::string journalFile() const { return file_ + ".journal"; }

    // The batch's entries still inside the window, in ledger order.
    QCoro::Task<std::vector<LedgerEntry>> entries(QUuid batch);
    // Puts the batch back; never replaces anything at an original path.
    QCoro::Task<RestoreReport> restore(QUuid batch);
    // Deletes the batch's items from the Trash (whatever their age). A socket, named pipe or device
    // node stays, with the folders holding it, as does what the user may not delete.
    QCoro::Task<EmptyReport> emptyFromTrash(QUuid batch);
    // Drops the entries whose Trash item is one of `trashed` or lies inside one (they were deleted
    // from the Trash by other means) and saves when any was dropped; the save error.
    QCoro::Task<std::optional<std::string>> forget(std::vector<std::string> trashed);
    // Drops entries older than the window and saves (even when nothing changed); the save error.
    QCoro::Task<std::optional<std::string>> pruneExpired();

    // Every entry, oldest record first (waits for its turn).
    QCoro::Task<std::vector<LedgerEntry>> all();

    const std::string& file() const { return file_; }

private:
    // The entries and everything a turn uses. Each turn holds it, so a turn blocked in the kernel
    // (a restore from a hung mount) keeps it alive after the ledger is gone.
    struct Core;

    const std::string file_;
    std::shared_ptr<Core> core_;
    // Destroyed first. At quit it waits a moment for a turn in flight (a record's save), never for
    // one that stays blocked.
    std::unique_ptr<DispatchQueue> queue_;
};

}  // namespace quillmoor

template <>
struct quillmoor::EnumNames<quillmoor::RestoreSkip> {
    static constexpr std::array<std::string_view, 3> names{"alreadyEmptied", "originalExists", "moveFailed"};
};
