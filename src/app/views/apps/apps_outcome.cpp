// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/views/apps/apps_outcome.h"

#include <algorithm>

#include "app/components/text/formatters.h"
#include "support/path_text.h"

namespace quillmoor::AppsOutcome {

namespace {

using Tone = OutcomeStrip::Tone;

// Turns the last action's outcome into the strip's tone, sentence, button and detail lines, using
// std::visit with one lambda for each outcome type. Overloaded joins those lambdas into one
// visitor, so a type added to Outcome without a lambda here fails to compile. The pending
// uninstall decides separately whether Undo or a retry is offered, which is why it is passed
// beside the outcome. Nothing is stored between calls.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

QString name(const std::string& app) {
    return displayText(app);
}

}  // namespace

std::optional<OutcomeStrip> strip(const std::optional<Outcome>& outcome, const std::optional<Pending>& pending,
                                  const QString& systemName, const std::string& home) {
    // Its help text also serves the "Try Again" buttons below, which put back the same batch.
    const OutcomeStrip::Action undo{QStringLiteral("Undo"), QStringLiteral("Put it back where it was")};
    std::optional<OutcomeStrip::Action> undoAction;
    if (pending) undoAction = undo;
    // No outcome but a batch that can still be put back: the strip falls back to the app's name,
    // without a size or failure lines. With neither there is no strip.
    if (!outcome) {
        if (!pending) return std::nullopt;
        return OutcomeStrip{Tone::done, QStringLiteral("Moved %1 to the Trash").arg(name(pending->appName)), undo, {}};
    }
    return std::visit(
        Overloaded{
            [&](const Uninstalled& o) {
                // Both values go into one arg() call, so a "%2" inside an app's name is not taken
                // for the place of the size.
                return OutcomeStrip{
                    Tone::done,
                    QStringLiteral("Moved %1 to the Trash \u00B7 %2").arg(name(o.app), formatBytes(o.bytes)),
                    undoAction, OutcomeStrip::failureLines(o.failures, home)};
            },
            [&](const NothingMoved& o) {
                // Carries no Undo even when an earlier batch is pending, since this attempt moved
                // nothing.
                return OutcomeStrip{Tone::warning, QStringLiteral("%1 wasn't uninstalled").arg(name(o.app)),
                                    std::nullopt, OutcomeStrip::failureLines(o.failures, home)};
            },
            [&](const NeedsPermission&) {
                // The outcome holds the bundle's path and no app name, so the sentence names the
                // system. AppsPageModel::stripAction answers this button by revealing that path.
                return OutcomeStrip{
                    Tone::warning,
                    QStringLiteral("%1 needs your permission \u2014 Reveal in Files to remove it").arg(systemName),
                    OutcomeStrip::Action{QStringLiteral("Reveal in Files"), QStringLiteral("Show the app in Files")},
                    {}};
            },
            [&](const QuitFirst& o) {
                return OutcomeStrip{
                    Tone::warning, QStringLiteral("Quit %1 before uninstalling").arg(name(o.app)), std::nullopt, {}};
            },
            [&](const PartOfSystem& o) {
                return OutcomeStrip{
                    Tone::warning, QStringLiteral("%1 is part of %2").arg(name(o.app), systemName), std::nullopt, {}};
            },
            [&](const UseSoftwareManager& o) {
                return OutcomeStrip{
                    Tone::warning,
                    QStringLiteral(
                        "Remove %1 with your software manager \u2014 its data can be cleaned here afterwards")
                        .arg(name(o.app)),
                    std::nullopt,
                    {}};
            },
            [&](const Restored& o) {
                const auto lines = OutcomeStrip::skippedLines(o.skipped, o.reasons, home);
                // Trying again cannot move the old copy where the new one is; only a failed move may
                // go better a second time.
                if (pending && o.appTaken) {
                    // Of two skipped items, one moveFailed is enough to offer the retry; with
                    // other reasons alone the strip has no button.
                    const bool retry = std::any_of(o.skipped.begin(), o.skipped.end(),
                                                   [](const auto& s) { return s.second == RestoreSkip::moveFailed; });
                    return OutcomeStrip{
                        Tone::warning,
                        QStringLiteral("%1 is installed again, so its old copy stays in the Trash").arg(name(o.app)),
                        retry ? std::optional(OutcomeStrip::Action{QStringLiteral("Try Again"), undo.help})
                              : std::nullopt,
                        lines};
                }
                // From here the app's own place was free, or nothing is pending any more. A batch
                // still pending means that some items did not come back, so the retry is offered.
                if (pending)
                    return OutcomeStrip{Tone::warning,
                                        QStringLiteral("Some of %1 is still in the Trash").arg(name(o.app)),
                                        OutcomeStrip::Action{QStringLiteral("Try Again"), undo.help}, lines};
                // Reached without a pending batch: a count of 0 is worded as a failure to put
                // anything back, 1 or more as a success.
                if (o.count < 1)
                    return OutcomeStrip{Tone::undone, QStringLiteral("Nothing could be put back"), std::nullopt, lines};
                return OutcomeStrip{Tone::undone, QStringLiteral("Put %1 back where it was").arg(name(o.app)),
                                    std::nullopt, lines};
            },
            [&](const CachesCleared& o) {
                // The tone follows the failures and the sentence follows the bytes: a clear that
                // freed 5 MB but left one item reads "Cleared" in the warning tone, with the item
                // below.
                const Tone tone = o.failures.empty() ? Tone::done : Tone::warning;
                const QString text =
                    o.bytes < 1 ? QStringLiteral("%1's caches weren't cleared").arg(name(o.app))
                                : QStringLiteral("Cleared %1 of %2's caches").arg(formatBytes(o.bytes), name(o.app));
                // A clear deletes: what it did not take was not cleared, never "not moved".
                return OutcomeStrip{tone, text, std::nullopt, OutcomeStrip::notClearedLines(o.failures, home)};
            },
        },
        *outcome);
}

}  // namespace quillmoor::AppsOutcome
