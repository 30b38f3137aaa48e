// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/strips/outcome_strip.h"

#include <algorithm>
#include <vector>

#include "support/path_text.h"
#include "support/shown_text.h"

namespace quillmoor {

namespace {

// One entry to be listed: its sort key (code points of the NFC text), its bytes for ties, its line.
struct Keyed {
    // Kept as UTF-32 so that comparing units compares code points. In UTF-16 a character above
    // U+FFFF starts with a surrogate (U+D800 to U+DBFF) and would sort before U+FF01.
    std::u32string key;
    // A view of the map's own key, not a copy: the map must stay alive and unchanged until the
    // lines are sorted.
    std::string_view path;
    OutcomeLine line;
};

// The map's value type differs by caller, a message or a RestoreSkip, so `text` gets path and
// value and returns the reason that follows `middle`.
template <typename Map, typename Text>
QList<OutcomeLine> linesOf(const Map& entries, std::string_view home, const char* middle, Text text) {
    std::vector<Keyed> keyed;
    keyed.reserve(entries.size());
    for (const auto& [path, value] : entries) {
        const QString name = displayText(lastComponent(path));
        // After NFC, "é" as one code point and "e" with a combining accent give the same key, so
        // such names sort together.
        keyed.push_back({decodedText(path).normalized(QString::NormalizationForm_C).toStdU32String(),
                         path,
                         {name + QLatin1String(middle) + text(path, value), displayText(tildePath(path, home))}});
    }
    // Map keys are unique, so the tie on path bytes leaves no two entries equal, and std::sort not
    // being stable cannot change the order.
    std::sort(keyed.begin(), keyed.end(),
              [](const Keyed& a, const Keyed& b) { return std::tie(a.key, a.path) < std::tie(b.key, b.path); });
    QList<OutcomeLine> out;
    out.reserve(qsizetype(keyed.size()));
    for (auto& entry : keyed) out.push_back(std::move(entry.line));
    return out;
}

}  // namespace

QList<OutcomeLine> OutcomeStrip::failureLines(const std::map<std::string, std::string>& failures,
                                              std::string_view home) {
    return linesOf(failures, home, " wasn't moved: ", [](const std::string&, const std::string& message) {
        return displayText(message);
    });
}

QList<OutcomeLine> OutcomeStrip::notClearedLines(const std::map<std::string, std::string>& failures,
                                                 std::string_view home) {
    return linesOf(failures, home, " wasn't cleared: ", [](const std::string&, const std::string& message) {
        return displayText(message);
    });
}

QList<OutcomeLine> OutcomeStrip::skippedLines(const std::map<std::string, RestoreSkip>& skipped,
                                              const std::map<std::string, std::string>& reasons,
                                              std::string_view home) {
    return linesOf(skipped, home, " stayed in the Trash: ", [&reasons](const std::string& path, RestoreSkip skip) {
        // A recorded sentence is used only for moveFailed; for the other skips an entry in
        // `reasons` is ignored. When none is found, control falls to the general text below.
        if (skip == RestoreSkip::moveFailed)
            if (const auto found = reasons.find(path); found != reasons.end()) return displayText(found->second);
        return reasonText(skip);
    });
}

OutcomeLine OutcomeStrip::ledgerLine(const QString& what, const std::string& error, const std::string& file,
                                     std::string_view home) {
    QString reason = displayText(error);
    const QString shownFile = displayText(tildePath(file, home));
    // Both sides pass through displayText so that the path matches as it appears in the reason:
    // with home /home/u, "/home/u/l.json" inside the error becomes "~/l.json". The empty test
    // matters because replacing an empty string would insert the new text between all the
    // characters.
    if (!file.empty()) reason.replace(displayText(file), shownFile);
    return {QStringLiteral("The undo record of this ") + what + QStringLiteral(" was not saved \u2014 ") + reason,
            shownFile};
}

QString OutcomeStrip::reasonText(RestoreSkip skip) {
    switch (skip) {
        case RestoreSkip::alreadyEmptied:
            return QStringLiteral("it's no longer there");
        case RestoreSkip::originalExists:
            return QStringLiteral("something else is in its place now");
        case RestoreSkip::moveFailed:
            // Leaves the switch to share the closing sentence with values outside the enumerators.
            break;
    }
    return QStringLiteral("it couldn't be moved back");
}

QStringList lineTexts(const QList<OutcomeLine>& lines) {
    QStringList out;
    for (const auto& line : lines) out.append(line.text);
    return out;
}

QStringList linePaths(const QList<OutcomeLine>& lines) {
    QStringList out;
    for (const auto& line : lines) out.append(line.path);
    return out;
}

}  // namespace quillmoor
