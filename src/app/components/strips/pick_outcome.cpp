// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/strips/pick_outcome.h"

#include "app/components/text/formatters.h"
#include "support/path_text.h"

namespace quillmoor {

// Chooses the strip shown after picked files were moved, refused or put back. A PickNotice holds
// either a refusal or a restoration, and content reads it together with the pick, if there is one,
// to settle tone, sentence, button and detail lines. A pick without a notice reads as a finished
// move with Undo; with neither, the strip is empty.
PickNotice PickNotice::refused(std::map<std::string, std::string> failures, bool movedAny) {
    return PickNotice{Refused{std::move(failures), movedAny}};
}

PickNotice PickNotice::restored(std::int64_t count, std::string noun, const RestoreReport& report) {
    return PickNotice{Restored{count, std::move(noun), report.skipped, report.reasons}};
}

// Count and noun come from the entries that really came back, not from the batch, so a partial
// undo does not claim the rest.
PickNotice PickNotice::restored(const RestoreReport& report) {
    std::vector<std::optional<bool>> kinds;
    kinds.reserve(report.restored.size());
    for (const auto& entry : report.restored) kinds.push_back(entry.isDirectory);
    return restored(std::int64_t(report.restored.size()), QuillmoorSession::PickBatch::nounFor(kinds), report);
}

namespace PickOutcomeStrip {

namespace {

const QString dot = QStringLiteral(" \u00b7 ");

QString countOf(const QuillmoorSession::PickBatch& pick) {
    return count(pick.count, displayText(pick.noun));
}

QString whereItWas(std::int64_t n) {
    return n == 1 ? QStringLiteral("it was") : QStringLiteral("they were");
}

OutcomeStrip moved(const QuillmoorSession::PickBatch& pick, QList<OutcomeLine> lines) {
    const QString help = QStringLiteral("Put ") + (pick.count == 1 ? QStringLiteral("it") : QStringLiteral("them")) +
                         QStringLiteral(" back where ") + whereItWas(pick.count);
    return {OutcomeStrip::Tone::done,
            QStringLiteral("Moved ") + countOf(pick) + QStringLiteral(" to the Trash") + dot + formatBytes(pick.bytes),
            OutcomeStrip::Action{QStringLiteral("Undo"), help}, std::move(lines)};
}

}  // namespace

// The plural is a bare "s", so `noun` must be a singular that takes one: 0 gives "0 files", 1
// gives "1 file".
QString count(std::int64_t n, const QString& noun) {
    if (n == 1) return QStringLiteral("1 ") + noun;
    return QString::number(n) + QLatin1Char(' ') + noun + QLatin1Char('s');
}

OutcomeStrip content(const std::optional<QuillmoorSession::PickBatch>& pick, const std::optional<PickNotice>& notice,
                     std::string_view home) {
    if (!notice) {
        if (!pick) return {};
        return moved(*pick, {});
    }
    if (const auto* refused = std::get_if<PickNotice::Refused>(&notice->value)) {
        auto lines = OutcomeStrip::failureLines(refused->failures, home);
        // Tested before `pick`, so an attempt that moved nothing says so and offers no Undo even
        // when a pick is present.
        if (!refused->movedAny)
            return {OutcomeStrip::Tone::warning, QStringLiteral("Nothing was moved to the Trash"), std::nullopt,
                    std::move(lines)};
        if (pick) return moved(*pick, std::move(lines));
        // Something moved but there is no pick to count or undo, so only the failures are listed,
        // without icon or sentence.
        return {std::nullopt, QString(), std::nullopt, std::move(lines)};
    }
    // A refusal has returned above; std::get would throw if the notice held anything but a
    // restoration.
    const auto& restored = std::get<PickNotice::Restored>(notice->value);
    auto lines = OutcomeStrip::skippedLines(restored.skipped, restored.reasons, home);
    // Comes before the restored count, so what is left wins over what came back: with 2 files
    // restored and a pick of 3, the strip reads "3 files still in the Trash" and offers another
    // try.
    if (pick)
        return {OutcomeStrip::Tone::warning,
                countOf(*pick) + QStringLiteral(" still in the Trash") + dot + formatBytes(pick->bytes),
                OutcomeStrip::Action{QStringLiteral("Try Again"), QString()}, std::move(lines)};
    if (restored.count >= 1)
        return {OutcomeStrip::Tone::undone,
                QStringLiteral("Put ") + count(restored.count, displayText(restored.noun)) +
                    QStringLiteral(" back where ") + whereItWas(restored.count),
                std::nullopt, std::move(lines)};
    // Reached with no pick and a count below 1; the skipped lines then carry the reasons.
    return {OutcomeStrip::Tone::undone, QStringLiteral("Nothing could be put back"), std::nullopt, std::move(lines)};
}

QString progressText(const std::optional<std::string>& current) {
    if (!current) return QStringLiteral("Moving to the Trash");
    return QStringLiteral("Moving ") + displayText(*current) + QStringLiteral(" to the Trash");
}

}  // namespace PickOutcomeStrip

}  // namespace quillmoor
