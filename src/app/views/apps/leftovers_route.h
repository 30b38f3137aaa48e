// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Leftovers page's kind of batch for its PickFlow: the leftovers of removed apps, moved by the
// session's `clearLeftovers` and put back by its `undo`, which puts back the session's last batch
// whatever it was; so Undo is offered (and runs) only while that batch is still the leftovers
// batch. The strip says how many apps' leftovers went (leftovers_rules.h).
//
// Thread: GUI thread.

#include <vector>

#include "app/components/picks/pick_route.h"
#include "app/views/apps/leftovers_rules.h"
#include "core/apps/leftovers.h"

namespace quillmoor {

class LeftoversRoute final : public PickRoute {
public:
    // The groups the sheet lists, frozen when it opens: what the strip counts apps by.
    void setGroups(std::vector<LeftoverGroup> groups) { groups_ = std::move(groups); }

    QCoro::Task<CleanReport> move(QuillmoorSession& session, std::vector<FindingItem> items, QUuid action) override;
    QCoro::Task<RestoreReport> undo(QuillmoorSession& session) override;
    std::optional<QUuid> undoable(const QuillmoorSession& session) const override;
    QString progressText(const std::optional<std::string>& current) const override;
    std::optional<OutcomeStrip> strip(const QuillmoorSession& session, const std::optional<QUuid>& dismissed,
                                      const std::optional<PickNotice>& notice, std::string_view home) const override;
    void moved(const CleanReport& report) override;
    void restored(const RestoreReport& report) override;
    void dismissed() override { notice_.reset(); }

private:
    std::vector<LeftoverGroup> groups_;
    std::optional<LeftoverRules::Notice> notice_;
};

}  // namespace quillmoor
