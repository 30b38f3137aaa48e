// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/views/apps/uninstall_route.h"

#include <set>

#include "support/log.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

// Carries an uninstall plan through the session and turns the result into the strip's outcome.
// setPlan stores the plan and its wording, move hands a narrowed copy to the session, and moved
// words the result. The task can only return a CleanReport, so a refusal travels beside it in a
// shared cell that moved reads, which is why moved belongs after the task has finished. undo notes
// what it puts back for restored to use.
QCoro::Task<CleanReport> uninstalling(QuillmoorSession& session, UninstallPlan plan, QUuid action,
                                      std::shared_ptr<std::optional<UninstallError>> refused) {
    auto moving = session.uninstall(std::move(plan), action);
    const QuillmoorSession::UninstallResult result = co_await moving;
    if (const auto* report = std::get_if<CleanReport>(&result)) co_return *report;
    *refused = std::get<UninstallError>(result);
    co_return CleanReport{};
}

QCoro::Task<CleanReport> nothingToMove() {
    co_return CleanReport{};
}

}  // namespace

// A refusal is tested before gone, so a plan with both is worded as data: "Foo" becomes "Foo's
// data", not "Foo's leftovers".
void UninstallRoute::setPlan(UninstallPlan plan) {
    // An app removed elsewhere only has its data moved: the strip must not say the app went.
    name_ = plan.refusal ? plan.app.bundle.name + "'s data"
            : plan.gone  ? plan.app.bundle.name + "'s leftovers"
                         : plan.app.bundle.name;
    plan_ = std::move(plan);
}

QCoro::Task<CleanReport> UninstallRoute::move(QuillmoorSession& session, std::vector<FindingItem> items, QUuid action) {
    if (!plan_) return nothingToMove();
    UninstallPlan plan = *plan_;
    // Only what the flow hands over moves, whatever the plan's ticks say.
    std::set<std::string> handed;
    for (const auto& item : items) handed.insert(item.path);
    // Handing over a path can't tick it: with a and b ticked and b and c handed over, only b
    // moves. The change is made on the copy, so plan_ keeps its ticks.
    for (auto& item : plan.items) item.selected = item.selected && handed.contains(item.path);
    // A new cell for each move, so an earlier refusal isn't read as this one's; the task shares
    // ownership of it.
    refused_ = std::make_shared<std::optional<UninstallError>>();
    return uninstalling(session, std::move(plan), action, refused_);
}

QCoro::Task<RestoreReport> UninstallRoute::undo(QuillmoorSession& session) {
    // Copied before the undo starts, because restored gets only the report, which has no app name.
    undoing_ = session.lastUninstall() ? session.lastUninstall()->appName : std::string();
    undoingProgram_ = session.lastUninstall() ? session.lastUninstall()->program : std::string();
    return session.undoUninstall();
}

std::optional<QUuid> UninstallRoute::undoable(const QuillmoorSession& session) const {
    return session.lastUninstall() ? std::optional(session.lastUninstall()->id) : std::nullopt;
}

QString UninstallRoute::progressText(const std::optional<std::string>& /*current*/) const {
    return QStringLiteral("Moving %1 to the Trash").arg(displayText(plan_ ? plan_->app.bundle.name : std::string()));
}

std::optional<OutcomeStrip> UninstallRoute::strip(const QuillmoorSession& session,
                                                  const std::optional<QUuid>& dismissed,
                                                  const std::optional<PickNotice>& /*notice*/,
                                                  std::string_view home) const {
    // With nothing dismissed the ids always differ, so the session's last uninstall is offered;
    // dismissing hides just the batch with that id.
    std::optional<AppsOutcome::Pending> pending;
    if (session.lastUninstall() && session.lastUninstall()->id != dismissed)
        pending = AppsOutcome::Pending{session.lastUninstall()->appName};
    return AppsOutcome::strip(outcome_, pending, systemName_ ? systemName_() : QString(), std::string(home));
}

void UninstallRoute::moved(const CleanReport& report) {
    // The refusal is looked at first: the report that comes with it is empty and would otherwise
    // read as NothingMoved.
    if (const auto refused = *refused_) {
        switch (*refused) {
            case UninstallError::running:
                outcome_ = AppsOutcome::QuitFirst{name_};
                break;
            case UninstallError::appleApp:
                outcome_ = AppsOutcome::PartOfSystem{name_};
                break;
            case UninstallError::needsPermission:
                outcome_ = AppsOutcome::NeedsPermission{plan_ ? plan_->app.id() : std::string()};
                break;
        }
        qCInfo(logApp) << "apps: uninstall refused:" << name_.c_str();
        return;
    }
    // One cleaned item is enough to count as Uninstalled; whatever failed goes along in the
    // outcome.
    if (report.cleanedIDs.empty())
        outcome_ = AppsOutcome::NothingMoved{name_, report.failures};
    else
        outcome_ = AppsOutcome::Uninstalled{name_, report.trashedBytes, report.failures};
    if (!report.failures.empty())
        qCInfo(logApp) << "apps: not moved to the Trash:" << report.failures.size() << "of" << name_.c_str();
}

void UninstallRoute::restored(const RestoreReport& report) {
    const auto skip = report.skipped.find(undoingProgram_);
    // True only when something already stands where the program was; a skip for another reason
    // still reaches the strip through skipped.
    const bool taken = skip != report.skipped.end() && skip->second == RestoreSkip::originalExists;
    outcome_ = AppsOutcome::Restored{undoing_, int(report.restored.size()), report.skipped, report.reasons, taken};
}

}  // namespace quillmoor
