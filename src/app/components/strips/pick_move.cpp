// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/strips/pick_move.h"

namespace quillmoor::PickMove {

// Runs the session's move and undo as coroutines and updates the app's record of moved paths
// before the caller gets the result. The session pointer is tested before its call, and `moved`
// only after the await, since its object may be destroyed meanwhile.
QCoro::Task<Moved> toTrash(QPointer<QuillmoorSession> session, QPointer<RecentlyMoved> moved,
                           std::vector<FindingItem> items, std::map<std::string, std::int64_t> held, QUuid action) {
    Moved result;
    if (!session) co_return result;
    std::vector<std::string> paths;
    paths.reserve(items.size());
    // Copied now because `items` is given away in the call below.
    for (const auto& item : items) paths.push_back(item.path);
    auto moving = session->trashPicks(std::move(items), PickKind::userFile, action);
    result.report = co_await moving;
    // Walking the paths, not cleanedIDs, keeps the items' order in `done`.
    for (auto& path : paths)
        if (result.report.cleanedIDs.contains(path)) result.done.push_back(std::move(path));
    if (moved)
        for (const auto& path : result.done) moved->record(path, held.contains(path) ? held.at(path) : 0);
    co_return result;
}

QCoro::Task<RestoreReport> undo(QPointer<QuillmoorSession> session, QPointer<RecentlyMoved> moved,
                                std::function<void(const RestoreReport&)> cameBack) {
    if (!session) co_return RestoreReport();
    auto undoing = session->undoPicks();
    RestoreReport report = co_await undoing;
    if (cameBack) cameBack(report);
    if (moved)
        for (const auto& entry : report.restored) moved->forget(entry.original);
    co_return report;
}

}  // namespace quillmoor::PickMove
