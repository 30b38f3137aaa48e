// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What one move to the Trash that a screen asked for, or the undo of one, did to the disk: the
// session tells it once per operation, whichever screen started it, so that every screen's idea of
// what is gone (and what is back) follows the same event.
//
// Thread: a plain value.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/clean/ledger_entry.h"

namespace quillmoor {

struct TrashChange {
    enum class Kind { moved, putBack };
    Kind kind = Kind::moved;
    // The newest scan generation started when the operation ended: results of that scan, or of
    // older ones, may have read the disk before the change was done.
    std::int64_t generation = 0;
    std::map<std::string, std::int64_t> moved;  // moved: path → the bytes the item was moved with
    std::vector<LedgerEntry> restored;          // put back: the entries restored, in ledger order

    // The paths moved or put back.
    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        for (const auto& [path, bytes] : moved) out.push_back(path);
        for (const auto& entry : restored) out.push_back(entry.original);
        return out;
    }
};

}  // namespace quillmoor
