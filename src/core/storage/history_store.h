// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The storage history: one entry per local calendar day for the last 60 days, kept in
// "history.json" (a JSON array of entries, oldest first), and the weekly growth worked out against
// it.
//
// HistoryStore runs one operation at a time on its own serial queue: `append` and `growth` are
// coroutines the caller awaits from a thread with a Qt event loop. Its items hold the history
// itself, not the store, so destroying the store (at quit) waits only briefly for an item blocked
// on a hung disk: the file is only ever replaced whole, so an abandoned write cannot corrupt it.
// The constructor reads the file on the calling thread (run it off the GUI thread); an unreadable
// file is moved aside under a unique name ("history.json.corrupt-<unix seconds>[-n]") and the
// history starts empty.

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/storage/history_entry.h"
#include "support/calendar.h"
#include "support/dispatch_queue.h"

namespace quillmoor {

class HistoryStore {
public:
    using Clock = std::function<Date()>;            // callable from any thread
    static constexpr double retention = 5'184'000;  // 60 days of 86,400 s
    static constexpr double baselineAge = 518'400;  // 6 days of 86,400 s
    static constexpr std::size_t topItems = 3;

    explicit HistoryStore(std::string file, Clock now = &Date::now, LocalCalendar calendar = LocalCalendar());
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // <support folder>/history.json
    static std::string defaultFile();

    // Adds the entry (replacing the last one when it falls on the same local day), drops entries
    // older than 60 days by the clock and rewrites the file atomically. On failure the error's
    // sentence comes back and both the file and the history in memory stay as they were.
    QCoro::Task<std::optional<std::string>> append(HistoryEntry entry);
    // The growth of `current` against the newest stored entry at least 6 days older than it;
    // nullopt when there is none. Reads only the history in memory.
    QCoro::Task<std::optional<Growth>> growth(HistoryEntry current);
    // The stored entries in file order (waits for its turn).
    QCoro::Task<std::vector<HistoryEntry>> entries();

    // The growth rules themselves, over a given history: pure, for any thread.
    static std::optional<Growth> growth(const std::vector<HistoryEntry>& history, const HistoryEntry& current);
    // The file's entries, or nullopt when the text is not a readable history.
    static std::optional<std::vector<HistoryEntry>> decode(std::string_view text);

private:
    // What the queue's items read and write, shared with them so that it outlives the store.
    struct State {
        std::string file;
        Clock now;
        LocalCalendar calendar;
        std::vector<HistoryEntry> entries;
    };
    static std::optional<std::string> appendNow(State& state, const HistoryEntry& entry);

    const std::shared_ptr<State> state_;
    std::unique_ptr<DispatchQueue> queue_;
};

}  // namespace quillmoor
