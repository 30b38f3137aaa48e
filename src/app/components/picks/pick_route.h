// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What kind of batch a PickFlow moves: how it goes to the Trash, how it comes back, which of the
// session's batches its Undo puts back, and how the strips word it. The flow runs the sheet, the
// move, its progress, Undo and the sound the same way for every kind; `UserPicksRoute` (the default)
// moves the user's picks, a screen whose batch is another kind of the session's hands its own.
//
// A move or undo still running keeps the route alive after its flow went; `moved`, `restored` and
// `dismissed` are called on the GUI thread only while the flow exists.
//
// Thread: GUI thread.

#include <qcoro/qcorotask.h>

#include <QString>
#include <QUuid>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/components/strips/outcome_strip.h"
#include "app/components/strips/pick_outcome.h"

#ifndef Q_MOC_RUN
#include "core/session/quillmoor_session.h"
#endif

namespace quillmoor {

class PickRoute {
public:
    virtual ~PickRoute() = default;

    // Moves `items` (the sheet's, less those refused) as one undoable batch.
    virtual QCoro::Task<CleanReport> move(QuillmoorSession& session, std::vector<FindingItem> items, QUuid action) = 0;
    // Puts back the batch `undoable` names.
    virtual QCoro::Task<RestoreReport> undo(QuillmoorSession& session) = 0;
    // The session's batch this route's Undo puts back now, or none.
    virtual std::optional<QUuid> undoable(const QuillmoorSession& session) const = 0;
    // The progress strip's sentence while `current` moves.
    virtual QString progressText(const std::optional<std::string>& current) const = 0;
    // The outcome strip, or none: `dismissed` the batch whose strip the user closed, `notice` what
    // the flow's last move refused or its last undo reported.
    virtual std::optional<OutcomeStrip> strip(const QuillmoorSession& session, const std::optional<QUuid>& dismissed,
                                              const std::optional<PickNotice>& notice, std::string_view home) const = 0;

    // The flow's move ended with `report`, its undo with `restored`, the user closed the strip.
    virtual void moved(const CleanReport& /*report*/) {}
    virtual void restored(const RestoreReport& /*report*/) {}
    virtual void dismissed() {}
};

// The user's picks (explore, large files, duplicates): the session's `trashPicks` and `undoPicks`.
class UserPicksRoute final : public PickRoute {
public:
    QCoro::Task<CleanReport> move(QuillmoorSession& session, std::vector<FindingItem> items, QUuid action) override;
    QCoro::Task<RestoreReport> undo(QuillmoorSession& session) override;
    std::optional<QUuid> undoable(const QuillmoorSession& session) const override;
    QString progressText(const std::optional<std::string>& current) const override;
    std::optional<OutcomeStrip> strip(const QuillmoorSession& session, const std::optional<QUuid>& dismissed,
                                      const std::optional<PickNotice>& notice, std::string_view home) const override;
};

}  // namespace quillmoor
