// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the outcome strip of an action shows, and the detail lines built from the engine's results.
//
// failureLines: one line per item that was not moved to the Trash, "<name> wasn't moved: <reason>";
// notClearedLines: one line per item a deletion did not take, "<name> wasn't cleared: <reason>";
// skippedLines: one line per item that stayed in the Trash when a batch was put back,
// "<name> stayed in the Trash: <reason>". <name> is the last component of the path (a trailing
// slash ignored), with any bytes that are not UTF-8 shown as U+FFFD. Lines come sorted by path,
// compared by code point after canonical (NFC) normalisation; paths whose texts are equal that way
// keep the order of their bytes. There is no limit on their number. Each line also carries its
// whole path, shortened to "~/..." under `home`, for the tooltip that tells two same-named items
// apart.
//
// Thread: GUI thread.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/clean/undo_ledger.h"

namespace quillmoor {

struct OutcomeLine {
    QString text;
    QString path;  // the whole path, "~/..." under home
    bool operator==(const OutcomeLine&) const = default;
};

struct OutcomeStrip {
    enum class Tone { done, warning, undone };

    struct Action {
        QString title;
        QString help;  // empty: no tooltip
        bool operator==(const Action&) const = default;
    };

    std::optional<Tone> tone;  // absent: no icon
    QString text;              // shown verbatim
    std::optional<Action> action;
    QList<OutcomeLine> lines;

    bool operator==(const OutcomeStrip&) const = default;

    static QList<OutcomeLine> failureLines(const std::map<std::string, std::string>& failures, std::string_view home);
    static QList<OutcomeLine> notClearedLines(const std::map<std::string, std::string>& failures,
                                              std::string_view home);
    // `reasons` holds the sentence of each item that could not be moved back for another reason
    // (RestoreSkip::moveFailed); without one such an item reads "it couldn't be moved back".
    static QList<OutcomeLine> skippedLines(const std::map<std::string, RestoreSkip>& skipped,
                                           const std::map<std::string, std::string>& reasons, std::string_view home);
    static QString reasonText(RestoreSkip skip);
    // "The undo record of this <what> was not saved — <error>": the ledger could not be saved
    // after a move or a clean (its entries wait in the journal). `file`, the ledger's, is
    // shortened under `home` in the sentence and is the line's path.
    static OutcomeLine ledgerLine(const QString& what, const std::string& error, const std::string& file,
                                  std::string_view home);
};

// The texts of the lines, in order.
QStringList lineTexts(const QList<OutcomeLine>& lines);
QStringList linePaths(const QList<OutcomeLine>& lines);

}  // namespace quillmoor
