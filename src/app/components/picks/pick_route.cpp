// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/picks/pick_route.h"

namespace quillmoor {

// Sends a flow's batch through the session's pick calls as user files and answers for it from the
// session's lastPick. undoable gives that batch's id, which the flow hands back as `dismissed`
// once the user closes the strip, and strip then leaves the batch out.
QCoro::Task<CleanReport> UserPicksRoute::move(QuillmoorSession& session, std::vector<FindingItem> items, QUuid action) {
    return session.trashPicks(std::move(items), PickKind::userFile, action);
}

QCoro::Task<RestoreReport> UserPicksRoute::undo(QuillmoorSession& session) {
    return session.undoPicks();
}

std::optional<QUuid> UserPicksRoute::undoable(const QuillmoorSession& session) const {
    return session.lastPick() ? std::optional(session.lastPick()->id) : std::nullopt;
}

QString UserPicksRoute::progressText(const std::optional<std::string>& current) const {
    return PickOutcomeStrip::progressText(current);
}

std::optional<OutcomeStrip> UserPicksRoute::strip(const QuillmoorSession& session,
                                                  const std::optional<QUuid>& dismissed,
                                                  const std::optional<PickNotice>& notice,
                                                  std::string_view home) const {
    std::optional<QuillmoorSession::PickBatch> pick;
    // An empty `dismissed` differs from every id, so it hides nothing. A notice still yields a
    // strip when the batch is dismissed.
    if (session.lastPick() && session.lastPick()->id != dismissed) pick = session.lastPick();
    if (!pick && !notice) return std::nullopt;
    return PickOutcomeStrip::content(pick, notice, home);
}

}  // namespace quillmoor
