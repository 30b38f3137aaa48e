// SPDX-License-Identifier: GPL-3.0-or-later
#include "leftovers_rules.h"

#include <QTextBoundaryFinder>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

#include "app/components/text/formatters.h"
#include "app/components/text/held_text.h"
#include "app/components/text/key_text.h"
#include "support/path_text.h"
#include "support/shown_text.h"

namespace quillmoor::LeftoverRules {

namespace {}  // namespace

// Holds the page's decisions as free functions without state of their own: which groups are
// ticked, how they fold, whether a focus request or an undo still applies, and how everything is
// worded. tickable() is the base of the tick rules, so a held group can't be ticked by default, by
// choice or through toggleAll(). fold() settles both the rows' grouping and the keyboard ring, in
// which the id returned here stands for the small row.
std::string smallRowID() {
    // Built in two parts because a literal beginning with a zero character would convert to an
    // empty string. The zero also keeps the id apart from any id made of ordinary text.
    return std::string(1, '\0') + "small";
}

// Held comes first, then the user's own choice, then the default: ticked when the app's name is
// known. A group without a name therefore stays unticked until someone ticks it.
bool ticked(const Choice& choice, const LeftoverGroup& group) {
    if (!tickable(group)) return false;
    if (const auto entry = choice.find(group.id); entry != choice.end()) return entry->second;
    return group.displayName.has_value();
}

bool tickable(const LeftoverGroup& group) {
    return !group.held();
}

// Ticks every group unless all are ticked already. With one ticked, one unticked and one held
// group, the first call ticks the first two and the next call unticks both; the held one is
// skipped each time.
void toggleAll(Choice& choice, const std::vector<const LeftoverGroup*>& groups) {
    bool any = false;
    bool all = true;
    for (const auto* group : groups) {
        if (!tickable(*group)) continue;
        any = true;
        all = all && ticked(choice, *group);
    }
    if (!any) return;
    for (const auto* group : groups)
        if (tickable(*group)) choice[group->id] = !all;
}

Folding fold(const std::vector<LeftoverGroup>& groups, bool smallExpanded) {
    Folding out;
    for (std::size_t i = 0; i < groups.size(); ++i) (groups[i].bytes() >= bigBytes ? out.big : out.small).push_back(i);
    // Folding takes at least seven groups, one of them big and two small. One big and six small
    // groups give a ring of two stops, or eight when unfolded; six groups in all stay a flat list.
    out.folded = groups.size() >= 7 && !out.big.empty() && out.small.size() >= 2;
    if (!out.folded) {
        // A flat list leaves both index lists empty, so code that walks the small groups finds
        // none.
        out.big.clear();
        out.small.clear();
        for (const auto& group : groups) out.ring.push_back(group.id);
        return out;
    }
    for (std::size_t i : out.big) out.ring.push_back(groups[i].id);
    out.ring.push_back(smallRowID());
    if (smallExpanded)
        for (std::size_t i : out.small) out.ring.push_back(groups[i].id);
    return out;
}

std::optional<std::size_t> findGroup(const std::vector<LeftoverGroup>& groups, const std::string& id) {
    const QString wanted = keyText(id);
    // Ids are compared without regard to case, and the first match wins.
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (QString::compare(keyText(groups[i].id), wanted, Qt::CaseInsensitive) == 0) return i;
    return std::nullopt;
}

bool dropsFocus(const std::optional<Focus>& focus, bool checkingApps, const std::optional<Date>& inventoryScanStarted,
                const std::vector<LeftoverGroup>& groups) {
    if (!focus || checkingApps || !inventoryScanStarted) return false;
    // Only a scan started at or after the request can answer it. For a request made at 100, a scan
    // from 90 keeps it waiting, while one from 100 may drop it.
    if (*inventoryScanStarted < focus->asked) return false;
    return !findGroup(groups, focus->id);
}

QString nothingLeftName(const std::string& id, const std::map<std::string, TrashedApp>& trashed) {
    // The lookup uses the id in lower case; an app that isn't in the map is named by its id.
    if (const auto entry = trashed.find(keyText(id).toLower().toStdString()); entry != trashed.end())
        return displayText(entry->second.name);
    return displayText(id);
}

QString tileLetter(const std::optional<std::string>& displayName) {
    if (!displayName) return QStringLiteral("?");
    const QString name = decodedText(*displayName);
    // Takes a whole grapheme, so a letter followed by a combining accent keeps the accent.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = graphemes.toNextBoundary();
    // An empty name has no next boundary, and the result is -1.
    if (end <= 0) return QStringLiteral("?");
    const QString first = name.left(end);
    // A name that begins with a combining mark, a space, a control (a direction override) or a lone
    // half of a surrogate pair has no character that can stand alone on the tile.
    const bool pair = first.size() > 1 && first.at(0).isHighSurrogate() && first.at(1).isLowSurrogate();
    // A surrogate pair is joined into one code point first, since the category of either half says
    // nothing about the character.
    const char32_t lead = pair ? QChar::surrogateToUcs4(first.at(0), first.at(1)) : char32_t(first.at(0).unicode());
    const auto category = QChar::category(lead);
    if (QChar::isSurrogate(lead) || QChar::isSpace(lead) || QChar::isMark(lead) || category == QChar::Other_Format ||
        category == QChar::Other_Control)
        return QStringLiteral("?");
    return first.toUpper();
}

QString detailText(const LeftoverGroup& group, const QDateTime& now) {
    return detailText(group, RelativeDateTexts(now));
}

QString detailText(const LeftoverGroup& group, const RelativeDateTexts& now) {
    if (!group.displayName) return QStringLiteral("Couldn't match an app name · review before clearing");
    const QString places =
        countNoun(std::int64_t(group.items.size()), QStringLiteral("place"), QStringLiteral("places"));
    if (!group.removedAbout) return places;
    // The row is made again each minute: a count of seconds would stand still until then.
    if (double(now.now().toMSecsSinceEpoch()) / 1000.0 - group.removedAbout->unix() < 60)
        return QStringLiteral("Removed just now · ") + places;
    return QStringLiteral("Removed about ") + now.text(*group.removedAbout, DatePresentation::named, DateUnits::wide) +
           QStringLiteral(" · ") + places;
}

QString stuckText(const LeftoverGroup& group) {
    const FindingItem* item = group.heldItem();
    if (!item) return {};
    // A lock without a measured stay (an older stored item) still says why, without a size.
    const QString line = heldText(item->unremovableBytes, item->hold);
    if (!line.isEmpty()) return line;
    QString reason = heldReason(item->hold);
    // Indexing an empty string is not allowed, hence the test.
    if (!reason.isEmpty()) reason[0] = reason[0].toUpper();
    return reason;
}

QString helpText(const LeftoverGroup& group, const std::string& home) {
    QStringList lines;
    // One line per item: the full path when relativePath() gives nothing, otherwise the form from
    // tildePath().
    for (const auto& item : group.items)
        lines << displayText(relativePath(item.path, home) == std::string() ? item.path : tildePath(item.path, home));
    return lines.join(QLatin1Char('\n'));
}

int appsCleared(const std::vector<LeftoverGroup>& given, const std::set<std::string>& cleanedIDs) {
    int apps = 0;
    for (const auto& group : given) {
        for (const auto& item : group.items) {
            if (cleanedIDs.contains(item.path)) {
                ++apps;
                // A group counts once however many of its items went: two of three moved still
                // make one app.
                break;
            }
        }
    }
    return apps;
}

std::optional<Strip> outcome(const StripInput& in) {
    // A restore notice comes before everything else, even while a batch is still present.
    if (in.notice && in.notice->restored) {
        const auto& restored = *in.notice->restored;
        QString text;
        if (restored.count == 0)
            text = QStringLiteral("Nothing could be put back");
        else if (restored.count == 1)
            text = QStringLiteral("Put 1 item back where it was");
        else
            text = QStringLiteral("Put %1 items back where they were").arg(formatCount(restored.count));
        return Strip{{OutcomeStrip::Tone::undone, text, std::nullopt,
                      OutcomeStrip::skippedLines(restored.skipped, restored.reasons, in.home)},
                     in.busy};
    }
    // The notice may be absent while the session still has a leftovers batch; the strip then gives
    // the size without the number of apps.
    const std::optional<Notice::Cleared> cleared = in.notice ? in.notice->cleared : std::nullopt;
    const auto failures = cleared ? cleared->failures : std::map<std::string, std::string>{};
    // Undo is offered only for a batch that exists, wasn't dismissed, is still the session's last
    // and moved at least one byte.
    if (in.lastLeftoversBatch && in.lastLeftoversBatch != in.dismissedBatch && in.lastLeftoversBatch == in.lastBatch &&
        in.lastBatchTrashedBytes >= 1) {
        QString apps;
        if (cleared && cleared->apps == 1)
            apps = QStringLiteral("of 1 app ");
        else if (cleared && cleared->apps > 1)
            apps = QStringLiteral("of %1 apps ").arg(formatCount(cleared->apps));
        return Strip{{OutcomeStrip::Tone::done,
                      QStringLiteral("Moved leftovers ") + apps + QStringLiteral("to the Trash · ") +
                          formatBytes(in.lastBatchTrashedBytes),
                      OutcomeStrip::Action{QStringLiteral("Undo"), QStringLiteral("Put them back where they were")},
                      OutcomeStrip::failureLines(failures, in.home)},
                     in.busy || !in.ready};
    }
    if (!cleared) return std::nullopt;
    if (cleared->apps < 1)
        return Strip{{OutcomeStrip::Tone::warning, QStringLiteral("Nothing was moved to the Trash"), std::nullopt,
                      OutcomeStrip::failureLines(failures, in.home)},
                     in.busy};
    // Something was moved but the batch conditions above don't hold, so the strip shows neither a
    // size nor Undo.
    return Strip{{OutcomeStrip::Tone::done, QStringLiteral("Moved leftovers to the Trash"), std::nullopt,
                  OutcomeStrip::failureLines(failures, in.home)},
                 in.busy};
}

bool mayUndo(const std::optional<QUuid>& shown, const std::optional<QUuid>& lastLeftoversBatch,
             const std::optional<QUuid>& lastBatch) {
    // Two empty optionals compare equal, so without the first test the absence of any batch would
    // pass as undoable.
    return shown && shown == lastLeftoversBatch && shown == lastBatch;
}

QString clearTitle(std::int64_t selectedBytes) {
    if (selectedBytes < 1) return QStringLiteral("Clear selected");
    return QStringLiteral("Clear selected · ") + formatBytes(selectedBytes);
}

QString clearHelp(bool ready, bool checkingApps, bool inventoryIsCurrent) {
    // An unfinished scan or app check is named first; the advice to scan again appears only once
    // both are over.
    if (ready && !checkingApps) return inventoryIsCurrent ? QString() : QStringLiteral("Scan again to clear leftovers");
    return QStringLiteral("Wait for the scan to finish");
}

std::size_t clearableCount(const std::vector<LeftoverGroup>& groups) {
    return std::size_t(std::count_if(groups.begin(), groups.end(), [](const LeftoverGroup& g) { return tickable(g); }));
}

QString countLine(std::size_t groups) {
    const QString count =
        groups == 1 ? QStringLiteral("1 app") : formatCount(std::int64_t(groups)) + QStringLiteral(" apps");
    return count + QStringLiteral(" · everything goes to the Trash, undo for 7 days");
}

}  // namespace quillmoor::LeftoverRules
