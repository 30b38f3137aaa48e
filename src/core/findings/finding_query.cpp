// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/findings/finding_query.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QString>
#include <algorithm>
#include <numeric>
#include <optional>

#include "support/name_matcher.h"
#include "support/path_text.h"
#include "support/shown_text.h"

namespace quillmoor {

namespace {

// The order file managers use: case ignored, digits by value, in the user's language.
QCollator standardCollator() {
    QLocale locale;
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    // Numeric mode puts "file2" before "file10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setIgnorePunctuation(false);
    return collator;
}

// Stable sort of the positions `order` by the collation of `nameOf(position)`.
template <typename NameOf>
void sortByName(std::vector<std::size_t>& order, const QCollator& collator, NameOf nameOf) {
    if (order.size() < 2) return;
    // Each name is decoded and turned into a collation key once, so the many comparisons of the
    // sort work on prepared keys. Only the positions are written back; the named objects stay
    // where they are.
    std::vector<std::pair<QCollatorSortKey, std::size_t>> keys;
    keys.reserve(order.size());
    for (const std::size_t position : order)
        keys.emplace_back(collator.sortKey(decodedText(nameOf(position))), position);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
    for (std::size_t i = 0; i < keys.size(); ++i) order[i] = keys[i].second;
}

bool passesFilter(FindingQuery::Filter filter, Safety safety) {
    switch (filter) {
        case FindingQuery::Filter::all:
            return true;
        case FindingQuery::Filter::safe:
            return safety == Safety::safe;
        case FindingQuery::Filter::review:
            return safety == Safety::review;
    }
    // Reached only for a value outside the enumerators, which then filters nothing out.
    return true;
}

}  // namespace

FindingQuery::Picks FindingQuery::pick(const std::vector<Finding>& findings) const {
    Picks picks;
    const QString term = decodedText(search).trimmed();
    const NameMatcher matches(term);
    // Set only for the name order; its presence also switches on both sorting steps below.
    std::optional<QCollator> collator;
    if (sort == Sort::name) collator = standardCollator();

    for (std::size_t f = 0; f < findings.size(); ++f) {
        const Finding& finding = findings[f];
        if (!passesFilter(filter, finding.rule.safety)) continue;
        Shown shown{f, {}};
        // A blank term or a match on the rule name keeps every item, so a finding without items
        // stays listed here, while the other branch drops it.
        if (term.isEmpty() || matches(finding.rule.name)) {
            shown.items.resize(finding.items.size());
            std::iota(shown.items.begin(), shown.items.end(), std::size_t{0});
        } else {
            for (std::size_t i = 0; i < finding.items.size(); ++i) {
                if (matches(finding.items[i].name)) shown.items.push_back(i);
            }
            if (shown.items.empty()) continue;
            // Runs after the empty check, so `expand` holds only ids of findings that are also
            // listed.
            picks.expand.insert(finding.id());
        }
        if (collator)
            sortByName(shown.items, *collator,
                       [&finding](std::size_t i) -> const std::string& { return finding.items[i].name; });
        picks.findings.push_back(std::move(shown));
    }
    if (collator) {
        // These are positions in `picks.findings`, not in `findings`, so the name is looked up in
        // two steps. If the filter left findings 1 and 4, the positions are 0 and 1, and an order
        // of {1, 0} shows finding 4 first.
        std::vector<std::size_t> order(picks.findings.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        sortByName(order, *collator,
                   [&](std::size_t i) -> const std::string& { return findings[picks.findings[i].finding].rule.name; });
        std::vector<Shown> sorted;
        sorted.reserve(order.size());
        // `order` holds each position once, so no entry is moved from twice.
        for (const std::size_t i : order) sorted.push_back(std::move(picks.findings[i]));
        picks.findings = std::move(sorted);
    }
    return picks;
}

// Builds on pick(), so both give the same choice in the same order; here the chosen rules and
// items are copied out.
FindingQuery::Result FindingQuery::apply(const std::vector<Finding>& findings) const {
    Picks picks = pick(findings);
    Result result;
    result.expand = std::move(picks.expand);
    result.findings.reserve(picks.findings.size());
    for (const Shown& shown : picks.findings) {
        const Finding& finding = findings[shown.finding];
        std::vector<FindingItem> items;
        items.reserve(shown.items.size());
        for (const std::size_t i : shown.items) items.push_back(finding.items[i]);
        // The items are already in the order to show; the sorting constructor would put them back
        // by size.
        result.findings.push_back(Finding::unsorted(finding.rule, std::move(items)));
    }
    return result;
}

std::string rowExplanation(const Rule& rule) {
    // Only the text is lower-cased, so the words searched for below have to be written in lower
    // case.
    const QString lower = decodedText(rule.explanation).toLower();
    const auto mentions = [&lower](std::initializer_list<const char*> words) {
        return std::any_of(words.begin(), words.end(),
                           [&lower](const char* w) { return lower.contains(QLatin1String(w)); });
    };
    switch (rule.action) {
        case CleanAction::deleteRegenerable:
            // "rebuil" is a stem that covers both "rebuild" and "rebuilt". With none of the words
            // present, "Build caches" becomes "Build caches · rebuilds itself".
            if (mentions({"rebuil", "re-download", "re-creat", "again", "brings them back"})) return rule.explanation;
            return rule.explanation + " \u00B7 rebuilds itself";
        case CleanAction::trash:
            if (mentions({"trash"})) return rule.explanation;
            return rule.explanation + " \u00B7 goes to Trash";
        case CleanAction::emptyTrash:
        case CleanAction::none:
            return rule.explanation;
    }
    return rule.explanation;
}

}  // namespace quillmoor
