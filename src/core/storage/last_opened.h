// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// When a file was last opened, for the large-files list: a blocking lookup (the file's status,
// then its last-use date) on the serial utility queue "quillmoor.lastOpened", and a cache of the
// dates found, kept for the run. Only found dates are kept: a file that was missing or never
// opened is asked about again next time, since either can change while the app runs.
//
// Thread: `date` is awaited from the GUI thread; the cache is guarded and safe from any thread.

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/storage/large_files.h"
#include "support/dispatch_queue.h"
#include "support/locked.h"

namespace quillmoor {

class LastOpened {
public:
    using Lookup = std::function<LargeFiles::LastUse(const std::string& path)>;

    // `missing` when the path can't be examined (links are not followed), else `opened` with the
    // last-use date, or `never` when there is none.
    static LargeFiles::LastUse lookup(const std::string& path);
    static DispatchQueue& queue();
    // The one cache of the process, over `lookup`.
    static LastOpened& shared();

    explicit LastOpened(Lookup lookup = &LastOpened::lookup);

    // The cached date, or a fresh lookup on the queue. Two requests that miss at once both look
    // up; the later store wins.
    QCoro::Task<LargeFiles::LastUse> date(std::string path);

private:
    Lookup lookup_;
    std::shared_ptr<Locked<std::unordered_map<std::string, LargeFiles::LastUse>>> cache_;
};

}  // namespace quillmoor
