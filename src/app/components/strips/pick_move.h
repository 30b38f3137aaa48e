// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The session's side of moving a screen's picked files to the Trash and of putting them back,
// shared by the screens that pick files (explore, large files, duplicates). The app's
// `RecentlyMoved` hears of what moved or came back even when the screen went away during the
// await: a screen shown again must not list what is in the Trash, nor hide what is back.
//
//     auto moving = PickMove::toTrash(session_, moved_, std::move(items), held, action);
//     const PickMove::Moved result = co_await moving;   // then `if (!guard) co_return;`
//
// Thread: GUI thread. Parameters are taken by value: the coroutines outlive the caller's frame.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QUuid>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/components/strips/recently_moved.h"
#include "core/session/quillmoor_session.h"

namespace quillmoor::PickMove {

struct Moved {
    CleanReport report;
    std::vector<std::string> done;  // the items' paths that went to the Trash, in the items' order
};

// Moves `items` to the Trash as the session's pick under `action`; each path moved is recorded in
// `moved` with its bytes from `held` (0 when absent). No session: nothing moves, an empty report.
QCoro::Task<Moved> toTrash(QPointer<QuillmoorSession> session, QPointer<RecentlyMoved> moved,
                           std::vector<FindingItem> items, std::map<std::string, std::int64_t> held, QUuid action);

// Puts the session's last pick back. `cameBack` sees the report first, then `moved` forgets every
// path restored; both happen whether or not the screen still exists.
QCoro::Task<RestoreReport> undo(QPointer<QuillmoorSession> session, QPointer<RecentlyMoved> moved,
                                std::function<void(const RestoreReport&)> cameBack = {});

}  // namespace quillmoor::PickMove
