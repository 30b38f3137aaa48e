// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the user moved to the Trash from a screen since the last scan, kept for the life of the
// app (one in AppContext), so that every screen built on the scan's tree (explore, apps, large
// files) leaves those paths out until a scan sees the disk without them; the scan's own data still
// holds them until then.
//
//     moved.begin(session->lastScanStarted());   // a move or an undo starts
//     moved.record(path, bytes);                  // moved: hidden, with the bytes its node held
//     moved.forget(path);                         // put back by undo
//     moved.putBack(file);                        // ...and listed again by the large-files screen
//     moved.sync(session->lastScanStarted(), session->lastScanned());  // on showing, on each result
//
// Everything is cleared once a scan that started after the latest move or undo began has finished
// (its start differs from the one recorded then, since starts only grow, and the last result is
// not older than that start), so a scan already running during a move does not bring the moved
// paths back. Any screen may call `sync` at any time; the answer depends only on the session.
//
// Thread: GUI thread.

#include <QObject>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/scan/scan_extras.h"
#include "support/date.h"

namespace quillmoor {

class RecentlyMoved : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Path → the bytes its tree node held when it was moved.
    const std::map<std::string, std::int64_t>& paths() const { return paths_; }
    bool contains(const std::string& path) const { return paths_.contains(path); }

    // A move or undo starts while the latest scan known started at `lastScanStarted`.
    void begin(std::optional<Date> lastScanStarted);
    // `path` was moved: it replaces what was recorded below it.
    void record(const std::string& path, std::int64_t bytes);
    void forget(const std::string& path);
    // Files an undo put back, to be listed again even where a scan made after the move lacks them;
    // one record per path, in the order they came back.
    const std::vector<BigFile>& returned() const { return returned_; }
    void putBack(BigFile file);
    // The session's latest scan started at `started` and its latest result is from `scanned`.
    void sync(std::optional<Date> started, std::optional<Date> scanned);

signals:
    void changed();

private:
    std::map<std::string, std::int64_t> paths_;
    std::vector<BigFile> returned_;
    std::optional<Date> marker_;  // lastScanStarted when the latest move or undo began
    bool begun_ = false;
};

}  // namespace quillmoor
