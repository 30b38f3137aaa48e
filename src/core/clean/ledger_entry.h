// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One move to the Trash as the undo ledger records it, and the ledger file's JSON form.

#include <QUuid>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/date.h"
#include "support/json.h"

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
    // The rest of the item's identity in the Trash, read right after the move; absent in entries
    // written before they were recorded (those compare the inode alone).
    std::optional<std::uint64_t> device;
    std::optional<std::int64_t> size;         // lstat's st_size
    std::optional<std::int64_t> changeTime;   // lstat's st_ctim, nanoseconds since 1970
    std::optional<std::string> deletionDate;  // "DeletionDate" of its ".trashinfo"

    // lstat's inode of the entry at `path` (a final link not followed); nullopt when lstat fails.
    static std::optional<std::uint64_t> inodeAt(const std::string& path);

    // The identity fields (inode, device, size, changeTime, deletionDate) of the Trash item at
    // `trashed` as it is now; all absent when lstat fails, deletionDate absent without an info file.
    // A non-empty `deletionDate` (what the move just wrote) saves reading the info file.
    static LedgerEntry identityAt(const std::string& trashed, const std::string& deletionDate = {});
    // Copies the identity fields of `identity` into this entry.
    void setIdentity(const LedgerEntry& identity);
    // True when every identity field recorded here has the same value in `now` (from identityAt).
    bool sameItem(const LedgerEntry& now) const;

    bool operator==(const LedgerEntry&) const = default;
};

// JSON: "id", "batch" (36-character UUID text), "original", "trashed", "bytes", "date" (seconds
// since 2001), then "inode", "isDirectory", "device", "size", "changeTime" and "deletionDate" only
// when present. Reading throws DecodingError.
Json toJson(const LedgerEntry& entry);
LedgerEntry ledgerEntryFromJson(const Json& value);

// A ledger file decoded: the entries that decoded, in file order, and how many did not.
struct LedgerDocument {
    std::vector<LedgerEntry> entries;
    std::size_t dropped = 0;
};
// Throws DecodingError when `text` is not a JSON array; a bad element is counted, not thrown.
LedgerDocument decodeLedger(std::string_view text);
// The journal beside the ledger file ("ledger.json.journal"): one JSON object a line, appended as
// each move happens, so that a move is recorded even when the process dies before the ledger
// file is saved. Folded into the ledger file when it is next saved or read.
//   {"moving": <entry>}  right before the move: where the item goes, the deletion date written in
//                        its ".trashinfo", and the device and inode it keeps through the move
//   {"moved": <entry>}   right after it, with the whole identity read in the Trash
//   {"failed": "<id>"}   the move did not happen
enum class JournalKind { moving, moved, failed };
struct JournalLine {
    JournalKind kind = JournalKind::moved;
    LedgerEntry entry;  // only its id for `failed`
};
// The line, newline included.
std::string journalLine(JournalKind kind, const LedgerEntry& entry);
// Throws DecodingError.
JournalLine journalLineFromText(std::string_view line);

// The UUID text form used in stored files (upper case, 36 characters).
std::string uuidText(const QUuid& id);

}  // namespace quillmoor
