// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the user moved to the Trash from a screen since a scan last saw the disk, kept for the life
// of the app (one in AppContext), so that every screen built on the scan's tree (explore, large
// files, duplicates) and the Apps screen, built on the app inventory, leave those paths out until
// data made after the move shows the disk without them; the older data still holds them.
//
//     moved.follow(session);      // every screen on showing: the session's moves and undos reach it
//     moved.sync(session->lastScanGeneration(), session->inventoryGeneration());  // on showing, on each result
//
// A move (`TrashChange`) records each path moved, hidden with its bytes; an undo forgets each path
// put back, and lists a file put back again on the large-files screen (`returned`). Whichever
// screen moved or undid, and whether or not any screen is shown, every screen sees the same
// state. A path found gone by a screen's own check is recorded directly:
//
//     moved.begin(session->scanGeneration());
//     moved.record(path, bytes);
//
// Each entry keeps the newest scan generation started by the time its move or undo ended (scans
// number themselves as they start). A scan result of a later generation clears it from the tree,
// and an app inventory of a later generation clears it from the apps; results of a scan started
// before the move ended (or of an older one) never do, since they may have walked a folder before
// it went. Any screen may call `sync` at any time; the answer depends only on the session.
//
// Thread: GUI thread.

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/clean/trash_change.h"
#include "core/scan/scan_extras.h"

namespace quillmoor {

class QuillmoorSession;

// The files of `restored` to list again: one per path not already in `returned`, folders and
// entries of unknown type left out.
std::vector<BigFile> returnedFiles(const std::vector<LedgerEntry>& restored, const std::vector<BigFile>& returned);

class RecentlyMoved : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Path → the bytes its tree node held when it was moved: left out of the scan's tree.
    const std::map<std::string, std::int64_t>& paths() const { return paths_; }
    // Whether `path` is still left out anywhere: of the scan's tree, or of the app inventory (the
    // Apps screen asks this of a bundle path). An inventory follows its scan's result, so a path
    // leaves the tree's entries first.
    bool contains(const std::string& path) const { return paths_.contains(path) || apps_.contains(path); }

    // Hears the session's moves and undos from now on (another session's no more).
    void follow(QuillmoorSession* session);
    // A move or undo of the session; `applied` follows.
    void apply(const TrashChange& change);

    // A move or undo is known while `generation` is the newest scan generation started.
    void begin(std::int64_t generation);
    // `path` was moved with `bytes`: it replaces what was recorded below it, whose bytes it holds
    // on top (the bytes a screen shows of a folder are already less those).
    void record(const std::string& path, std::int64_t bytes);
    void forget(const std::string& path);
    // Files an undo put back, to be listed again even where a scan made after the move lacks them;
    // one record per path, in the order they came back.
    const std::vector<BigFile>& returned() const { return returned_; }
    void putBack(BigFile file);
    // The session shows the result of scan generation `scanned` and the app inventory of
    // generation `inventoried`.
    void sync(std::int64_t scanned, std::int64_t inventoried);

signals:
    void changed();
    // A change of the session applied: stores beside this one (the duplicates result) follow it.
    void applied(const quillmoor::TrashChange& change);

private:
    QPointer<QuillmoorSession> followed_;
    QMetaObject::Connection following_;
    std::map<std::string, std::int64_t> paths_;
    std::map<std::string, std::int64_t> treeGenerations_;  // path → generation of its move
    std::map<std::string, std::int64_t> apps_;             // path → generation of its move
    std::vector<BigFile> returned_;
    std::vector<std::int64_t> returnedGenerations_;
    std::int64_t generation_ = 0;  // of the latest move or undo known
};

}  // namespace quillmoor
