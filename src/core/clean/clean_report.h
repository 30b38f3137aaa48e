// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A clean batch described to the rest of the system: CleanProgress while it runs, CleanReport
// when it is over, and CleanCopy, the one-line sentences the user reads. Plain values.

#include <QUuid>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "core/findings/finding.h"

namespace quillmoor {

struct CleanReport {
    QUuid batch;                                  // the same id stands in every ledger entry the batch wrote
    std::int64_t deletedBytes = 0;                // deleted outright (deleteRegenerable), also of failed items
    std::int64_t trashedBytes = 0;                // moved to the Trash (trash, and every pick)
    std::int64_t emptiedBytes = 0;                // deleted from inside the Trash (emptyTrash)
    std::map<std::string, std::string> failures;  // item path -> why it was not cleaned
    std::int64_t measuredFreed = 0;               // available bytes after minus before; may be negative
    std::set<std::string> cleanedIDs;             // paths cleaned successfully
    std::set<std::string> permissionDenied;       // paths whose move to the Trash was refused for permission
    // Failed items whose deletion removed part of them first: path -> the bytes it removed, so
    // what is left of them can be told before the next scan measures it.
    std::map<std::string, std::int64_t> partlyRemoved;
    // Failed items of which files stayed: path -> how many (folders not counted) and their bytes.
    struct Stayed {
        std::int64_t files = 0;
        std::int64_t bytes = 0;
        bool operator==(const Stayed&) const = default;
    };
    std::map<std::string, Stayed> stayed;
    // Set when the undo ledger could not be saved after the moves (its entries are kept in the
    // ledger's journal and saved later); the sentence says why and may name the ledger's file,
    // handed over beside it so that a screen can write that path the way it writes every path.
    std::optional<std::string> ledgerError;
    std::string ledgerFile;

    CleanReport() = default;
    explicit CleanReport(QUuid batchID) : batch(batchID) {}

    // Sums held at the ends of the 64-bit range: item sizes may come from a stored cache.
    std::int64_t cleanedBytes() const;
    // Bytes moved to the Trash are not free until the Trash is emptied.
    std::int64_t freedBytes() const;

    // Merges another report: sums add up (the bytes partly removed of a shared path too), the
    // other's failure text and what stayed win for a shared path, the sets are united; this
    // report's batch stays.
    void add(const CleanReport& other);

    bool operator==(const CleanReport&) const = default;
};

struct CleanProgress {
    int done = 0;  // items finished, successfully or not
    int total = 0;
    std::int64_t bytesCleaned = 0;       // bytes of the items finished successfully, and those deleted so far
    std::int64_t bytesRemoved = 0;       // the part already free (deleted outright or from the Trash)
    std::optional<std::string> current;  // display name of an item running now
    std::set<std::string> cleaned;       // paths finished successfully since the run's previous report
    QUuid action;                        // the action this belongs to, when its caller named one

    CleanProgress() = default;
    explicit CleanProgress(int totalItems) : total(totalItems) {}

    // A copy with the delta's counts and bytes added, `newTotal` as total, the sets united and
    // this progress's own current item.
    CleanProgress after(const CleanProgress& delta, int newTotal) const;

    // The name shown while an item is cleaned: "<last path component> in <last component of name>"
    // for names that are project paths, else the name.
    static std::string displayName(const FindingItem& item);

    bool operator==(const CleanProgress&) const = default;
};

// Sentences about a clean; `format` turns a byte count into text and is inserted verbatim.
namespace CleanCopy {
using Format = std::function<std::string(std::int64_t)>;
std::string summary(std::int64_t freed, std::int64_t trashed, const Format& format);
std::string progress(const CleanProgress& progress, const Format& format);
std::string notificationTitle(const CleanReport& report, const Format& format);
// Why the item at `path` was not cleaned, with how much of it stayed when files did:
// "2 files (15.2 MB) stayed — <reason>"; the reason alone otherwise.
std::string skipReason(const CleanReport& report, const std::string& path, const Format& format);
}  // namespace CleanCopy

}  // namespace quillmoor
