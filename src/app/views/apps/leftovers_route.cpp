// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/views/apps/leftovers_route.h"

#include <set>

#include "support/log.h"
#include "support/path_text.h"

namespace quillmoor {

// Carries out the Leftovers page's moves and undos through the session, and words their progress
// and results. A move hands over the items' paths as a set, so a repeated path counts once. The
// groups must be set before moved() runs, because it counts the cleared apps from them. moved()
// and restored() each replace notice_, which strip() then combines with the session's batch state
// until dismissed() clears it.
QCoro::Task<CleanReport> LeftoversRoute::move(QuillmoorSession& session, std::vector<FindingItem> items, QUuid action) {
    std::set<std::string> ids;
    for (const auto& item : items) ids.insert(item.path);
    return session.clearLeftovers(std::move(ids), action);
}

QCoro::Task<RestoreReport> LeftoversRoute::undo(QuillmoorSession& session) {
    return session.undo();
}

std::optional<QUuid> LeftoversRoute::undoable(const QuillmoorSession& session) const {
    const auto& batch = session.lastLeftoversBatch();
    // The first two arguments are the same batch, so what decides is whether it exists and is
    // still the session's last one.
    return LeftoverRules::mayUndo(batch, batch, session.lastBatch()) ? batch : std::nullopt;
}

QString LeftoversRoute::progressText(const std::optional<std::string>& current) const {
    if (current)
        return QStringLiteral("Moving leftovers of ") + displayText(*current) + QStringLiteral(" to the Trash");
    return QStringLiteral("Moving leftovers to the Trash");
}

std::optional<OutcomeStrip> LeftoversRoute::strip(const QuillmoorSession& session,
                                                  const std::optional<QUuid>& dismissed,
                                                  const std::optional<PickNotice>& /*notice*/,
                                                  std::string_view home) const {
    LeftoverRules::StripInput in;
    // Uses the route's own notice_, which holds the app count and failures, in place of the notice
    // passed in.
    in.notice = notice_;
    in.lastLeftoversBatch = session.lastLeftoversBatch();
    in.dismissedBatch = dismissed;
    in.lastBatch = session.lastBatch();
    in.lastBatchTrashedBytes = session.lastBatchTrashedBytes();
    in.ready = session.phase().is(QuillmoorSession::Phase::Kind::ready);
    in.home = std::string(home);
    const auto strip = LeftoverRules::outcome(in);
    return strip ? std::optional(strip->content) : std::nullopt;
}

void LeftoversRoute::moved(const CleanReport& report) {
    const int apps = LeftoverRules::appsCleared(groups_, report.cleanedIDs);
    if (apps < 1) qCWarning(logApps) << "leftovers: nothing was moved;" << report.failures.size() << "failures";
    // Replaces an earlier Restored notice, which would otherwise win in outcome().
    notice_ = LeftoverRules::Notice{LeftoverRules::Notice::Cleared{apps, report.failures}, std::nullopt};
}

void LeftoversRoute::restored(const RestoreReport& report) {
    notice_ = LeftoverRules::Notice{
        std::nullopt, LeftoverRules::Notice::Restored{int(report.restored.size()), report.skipped, report.reasons}};
}

}  // namespace quillmoor
