// SPDX-License-Identifier: GPL-3.0-or-later
// Picks: files and folders the user moves to the Trash from the explore, large-files and
// duplicates screens, as one undoable batch through the same gate, cleaner and ledger.

#include <QPointer>

#include "core/session/last_batches.h"
#include "core/session/quillmoor_session.h"
#include "core/settings/scan_settings.h"
#include "support/off_main.h"

namespace quillmoor {

// A count, not a flag, because actions can overlap: two at once take it 0, 1, 2, 1, 0, and the
// session counts as busy until the last one ends.
QuillmoorSession::ActionScope::ActionScope(QuillmoorSession& session) : session_(&session) {
    session.setActionsRunning(session.actionsRunning_ + 1);
}

// Runs on every way out of a coroutine that holds the scope, early returns included, so each
// increase is paired with a decrease.
QuillmoorSession::ActionScope::~ActionScope() {
    if (session_) session_->setActionsRunning(session_->actionsRunning_ - 1);
}

QCoro::Task<CleanReport> QuillmoorSession::trashPicks(std::vector<FindingItem> items, PickKind kind, QUuid actionId) {
    QPointer<QuillmoorSession> self(this);
    ActionScope action(*this);
    CleanReport report(QUuid::createUuid());
    // Without a cleaner nothing is moved, and the caller gets the fresh, empty report.
    if (!deps_.cleaner) co_return report;
    std::vector<PickedItem> picks;
    picks.reserve(items.size());
    // Copies rather than moves: `items` is needed again for tellMoved() after the files have gone.
    for (const auto& item : items) picks.push_back(PickedItem{item, kind});
    // The worker captures the cleaner, the picks and the batch id by value, so it can finish even
    // if the session goes away. The id is the one the report was created with.
    auto moving =
        withProgress([cleaner = deps_.cleaner, picks = std::move(picks), batch = report.batch](
                         Cleaner::Progress progress) { return cleaner->trashPicks(picks, batch, std::move(progress)); },
                     actionId);
    report = co_await moving;
    // The session went away during the move. The files were handled all the same, so the report is
    // still returned, but `batches_` is out of reach.
    if (!self) co_return report;
    batches_->tellMoved(items, report);
    auto ending = batches_->endPick(report);
    co_await ending;
    co_return report;
}

QCoro::Task<RestoreReport> QuillmoorSession::undoPicks() {
    auto restoring = batches_->undoPick();
    co_return co_await restoring;
}

// Answers at once on the caller's thread from the path alone, unlike checkPick(), which puts the
// whole item to the gate on the pick queue. An empty answer means no objection, also when there is
// no cleaner to ask.
std::optional<std::string> QuillmoorSession::pickRefusal(const std::string& path) const {
    if (!deps_.cleaner) return std::nullopt;
    const auto error = deps_.cleaner->gate().pickRefusal(path);
    if (!error) return std::nullopt;
    const auto slash = path.find_last_of('/');
    // The reason names the last part of the path: "/home/ana/trip.mp4" gives "trip.mp4", and a
    // path without a slash is used whole.
    return Cleaner::reason(*error, slash == std::string::npos ? path : path.substr(slash + 1));
}

QCoro::Task<std::optional<std::string>> QuillmoorSession::checkPick(FindingItem item) {
    if (!deps_.cleaner) co_return std::nullopt;
    // Works on a copy of the gate, so the queue never touches the session. Nothing after the wait
    // uses a member either, which is why no guard on `this` is needed.
    auto work = [gate = deps_.cleaner->gate(), item = std::move(item)]() -> std::optional<std::string> {
        const auto checked = gate.pickPath(item, PickKind::userFile);
        if (checked) return std::nullopt;
        return Cleaner::reason(checked.error(), item.name);
    };
    auto checking = offMain(pickQueue(), std::move(work));
    auto refusal = co_await checking;
    co_return refusal;
}

// Gives one answer per item in the same order, an empty one meaning accepted. The whole list goes
// to the queue as a single piece of work, so `first` runs there too, not on the caller's thread.
QCoro::Task<std::vector<std::optional<std::string>>> QuillmoorSession::checkPicks(std::vector<FindingItem> items,
                                                                                  PickPrecheck first) {
    std::optional<SafetyGate> gate;
    if (deps_.cleaner) gate = deps_.cleaner->gate();
    auto work = [gate = std::move(gate), items = std::move(items), first = std::move(first)] {
        std::vector<std::optional<std::string>> answers;
        answers.reserve(items.size());
        for (const auto& item : items) {
            std::optional<std::string> refusal;
            if (first) refusal = first(item);
            // A refusal from `first` stands and spares the gate's check. Without a cleaner there
            // is no gate, and `first` alone decides.
            if (!refusal && gate) {
                const auto checked = gate->pickPath(item, PickKind::userFile);
                if (!checked) refusal = Cleaner::reason(checked.error(), item.name);
            }
            answers.push_back(std::move(refusal));
        }
        return answers;
    };
    auto checking = offMain(pickQueue(), std::move(work));
    auto answers = co_await checking;
    co_return answers;
}

std::vector<std::string> QuillmoorSession::excludedFolders() const {
    return deps_.defaults ? ScanSettings::excluded(*deps_.defaults) : std::vector<std::string>{};
}

}  // namespace quillmoor
