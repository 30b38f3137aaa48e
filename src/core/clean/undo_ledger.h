#pragma once

// The undo ledger: every move to the Trash is recorded under the id of its batch (one clean, one
// pick, one uninstall) in "ledger.json" in the support folder, so that a batch can be put back,
// emptied from the Trash for good, or forgotten after the window (7 days in production).
//
// UndoLedger runs one operation at a time on its own serial queue: each public operation is a
// coroutine that the caller awaits (on a thread with a Qt event loop); the entry list and the file
// are only touched inside those turns. The constructor reads the file on the calling thread.

#include <qcoro/qcorotask.h>

#include <QUuid>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/date.h"
#include "support/dispatch_queue.h"
#include "support/enum_names.h"
#include "support/json.h"
#include "platform/trash.h"

namespace quillmoor {

struct LedgerEntry {
    QUuid id;
    QUuid batch;
    std::string original;  // where the item was; restore moves it back here
    std::string trashed;   // where it is inside the Trash
    std::int64_t bytes = 0;
    Date date;                           // when it was moved; the window counts from here
    std::optional<std::uint64_t> inode;  // of the item in the Trash, read right after the move
    std::optional<bool> isDirectory;

    // lstat's inode of the entry at `path` (a final link not followed); nullopt when lstat fails.
    static std::optional<std::uint64_t> inodeAt(const std::string& path);

    bool operator==(const LedgerEntry&) const = default;
};

// JSON: "id", "batch" (36-character UUID text), "original", "trashed", "bytes", "date" (seconds
// since 2001), then "inode" and "isDirectory" only when present. Reading throws DecodingError.
Json toJson(const LedgerEntry& entry);
LedgerEntry ledgerEntryFromJson(const Json& value);
// The UUID text form used in stored files (upper case, 36 characters).
std::string uuidText(const QUuid& id);

enum class RestoreSkip { alreadyEmptied, originalExists };

struct RestoreReport {
    std::vector<LedgerEntry> restored;           // put back, in ledger order
    std::map<std::string, RestoreSkip> skipped;  // original path -> why not
    bool operator==(const RestoreReport&) const = default;
};

class UndoLedger {
public:
    using Clock = std::function<Date()>;
    static constexpr double productionWindow = 604800;

    // Opens the ledger at `file`, reading it when it exists. An unreadable or undecodable file is
    // moved aside as "<file>.corrupt-<unix seconds>" (never replacing an earlier one) and the ledger
    // starts empty. Restores re-create missing folders only below `home`.
    explicit UndoLedger(std::string file, double window = productionWindow, Clock now = &Date::now,
                        platform::Trash trash = platform::Trash(), std::string home = defaultHome());

    static std::string defaultFile();  // <support folder>/ledger.json
    static std::string defaultHome();

    // Appends the entries and saves; the save error's sentence, if any (the entries stay all the same).
    QCoro::Task<std::optional<std::string>> record(std::vector<LedgerEntry> entries);
    // The batch's entries still inside the window, in ledger order.
    QCoro::Task<std::vector<LedgerEntry>> entries(QUuid batch);
    // Puts the batch back; never replaces anything at an original path.
    QCoro::Task<RestoreReport> restore(QUuid batch);
    // Deletes the batch's items from the Trash (whatever their age); the bytes deleted.
    QCoro::Task<std::int64_t> emptyFromTrash(QUuid batch);
    // Drops entries older than the window and saves (even when nothing changed); the save error.
    QCoro::Task<std::optional<std::string>> pruneExpired();

    // Every entry, oldest record first (waits for its turn).
    QCoro::Task<std::vector<LedgerEntry>> all();

    const std::string& file() const { return file_; }

private:
    std::optional<std::string> save();
    std::vector<LedgerEntry> entriesNow(const QUuid& batch) const;
    RestoreReport restoreNow(const QUuid& batch);
    std::int64_t emptyNow(const QUuid& batch);
    bool isStillTrashed(const LedgerEntry& entry) const;

    const std::string file_;
    const double window_;
    const Clock now_;
    const platform::Trash trash_;
    const std::string home_;
    std::vector<LedgerEntry> all_;
    std::unique_ptr<DispatchQueue> queue_;
};

}  // namespace quillmoor

template <>
struct quillmoor::EnumNames<quillmoor::RestoreSkip> {
    static constexpr std::array<std::string_view, 2> names{"alreadyEmptied", "originalExists"};
};
