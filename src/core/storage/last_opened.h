// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// When a file was last opened, for the large-files list: a blocking lookup (the file's status,
// then its last-use date) on the serial utility queue "quillmoor.lastOpened", and a cache of the
// dates found. Only found dates are kept: a file that was missing or never opened is asked about
// again next time, since either can change while the app runs. The cache is dropped once a newer
// scan has finished (`sync`): the app may run for weeks in the tray, and files get opened.
// One per app (AppContext's); tests make their own over a scripted lookup.
//
// Thread: `date` is awaited from the GUI thread; the cache is guarded and safe from any thread.

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/storage/large_files.h"
#include "support/dispatch_queue.h"
#include "support/locked.h"

namespace quillmoor {

class LastOpened {
public:
    using Lookup = std::function<LargeFiles::LastUse(const std::string& path)>;

    // `missing` when the path can't be examined (links are not followed), `unrecorded` on a mount
    // without access times, else `opened` with the last-use date, or `never` when there is none.
    static LargeFiles::LastUse lookup(const std::string& path);

    explicit LastOpened(Lookup lookup = &LastOpened::lookup);

    // The cached date, or a fresh lookup on the queue. Two requests that miss at once both look
    // up; the later store wins.
    QCoro::Task<LargeFiles::LastUse> date(std::string path);
    // The answers for several paths, in their order, from one trip to the queue: a list of
    // thousands pays for a few hundred trips, not one per file.
    QCoro::Task<std::vector<LargeFiles::LastUse>> dates(std::vector<std::string> paths);

    // The latest finished scan is from `scanned`: a newer one than the cache was filled under
    // empties it.
    void sync(std::optional<Date> scanned);
    void clear();

private:
    Lookup lookup_;
    // "quillmoor.lastOpened", held by each lookup in flight too: it stops once the last is done,
    // waiting a bounded time for one blocked in the kernel (a hung mount).
    std::shared_ptr<DispatchQueue> queue_;
    std::shared_ptr<Locked<std::unordered_map<std::string, LargeFiles::LastUse>>> cache_;
    std::optional<Date> scanned_;
};

}  // namespace quillmoor
