// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Apps screen's kind of batch for its PickFlow: an app and its ticked data (or its data only,
// for an app removed elsewhere) moved by the session's `uninstall` and put back by its
// `undoUninstall`. The session may refuse the whole plan (the app runs, is the system's, or needs
// a permission); the strip then says so instead of what moved (apps_outcome.h). The strip also
// tells the outcome of the screen's other action, clearing caches, which the screen hands in.
//
// Thread: GUI thread.

#include <functional>
#include <memory>
#include <optional>

#include "app/components/picks/pick_route.h"
#include "app/views/apps/apps_outcome.h"
#include "core/apps/uninstall_plan.h"

namespace quillmoor {

class UninstallRoute final : public PickRoute {
public:
    // `systemName` names the operating system in the strip ("Debian GNU/Linux").
    explicit UninstallRoute(std::function<QString()> systemName) : systemName_(std::move(systemName)) {}

    // The plan the next move carries out, as the sheet left it.
    void setPlan(UninstallPlan plan);
    // The strip's outcome from now on (the caches cleared), until the next move, undo or dismissal.
    void setOutcome(AppsOutcome::Outcome outcome) { outcome_ = std::move(outcome); }
    const std::optional<AppsOutcome::Outcome>& outcome() const { return outcome_; }

    QCoro::Task<CleanReport> move(QuillmoorSession& session, std::vector<FindingItem> items, QUuid action) override;
    QCoro::Task<RestoreReport> undo(QuillmoorSession& session) override;
    std::optional<QUuid> undoable(const QuillmoorSession& session) const override;
    QString progressText(const std::optional<std::string>& current) const override;
    std::optional<OutcomeStrip> strip(const QuillmoorSession& session, const std::optional<QUuid>& dismissed,
                                      const std::optional<PickNotice>& notice, std::string_view home) const override;
    void moved(const CleanReport& report) override;
    void restored(const RestoreReport& report) override;
    void dismissed() override { outcome_.reset(); }

private:
    std::function<QString()> systemName_;
    std::optional<UninstallPlan> plan_;
    std::string name_;  // what the strip calls what the plan moves
    // The session's refusal of the plan the last move carried, written by that move's task.
    std::shared_ptr<std::optional<UninstallError>> refused_ = std::make_shared<std::optional<UninstallError>>();
    std::string undoing_;         // the app name of the batch the running undo puts back
    std::string undoingProgram_;  // where that batch's app was ("" when only data moved)
    std::optional<AppsOutcome::Outcome> outcome_;
};

}  // namespace quillmoor
