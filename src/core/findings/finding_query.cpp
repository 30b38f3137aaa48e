// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/findings/finding_query.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QString>
#include <algorithm>
#include <optional>

#include "support/path_text.h"

namespace quillmoor {

namespace {

// The order file managers use: case ignored, digits by value, in the user's language.
QCollator standardCollator() {
    QLocale locale;
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setIgnorePunctuation(false);
    return collator;
}

// Stable sort of `values` by the collation of `nameOf(value)`.
template <typename T, typename NameOf>
void sortByName(std::vector<T>& values, const QCollator& collator, NameOf nameOf) {
    if (values.size() < 2) return;
    std::vector<std::pair<QCollatorSortKey, std::size_t>> keys;
    keys.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        keys.emplace_back(collator.sortKey(displayText(nameOf(values[i]))), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
    std::vector<T> sorted;
    sorted.reserve(values.size());
    for (const auto& key : keys) sorted.push_back(std::move(values[key.second]));
    values = std::move(sorted);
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
    return true;
}

}  // namespace

FindingQuery::Result FindingQuery::apply(const std::vector<Finding>& findings) const {
    Result result;
    const QString term = displayText(search).trimmed();
    std::optional<QCollator> collator;
    if (sort == Sort::name) collator = standardCollator();

    for (const auto& finding : findings) {
        if (!passesFilter(filter, finding.rule.safety)) continue;
        Finding shown;
        if (term.isEmpty() || displayText(finding.rule.name).contains(term, Qt::CaseInsensitive)) {
            shown = finding;
        } else {
            std::vector<FindingItem> items;
            for (const auto& item : finding.items) {
                if (displayText(item.name).contains(term, Qt::CaseInsensitive)) items.push_back(item);
            }
            if (items.empty()) continue;
            shown = Finding::unsorted(finding.rule, std::move(items));
            result.expand.insert(finding.id());
        }
        if (collator)
            sortByName(shown.items, *collator, [](const FindingItem& item) -> const std::string& { return item.name; });
        result.findings.push_back(std::move(shown));
    }
    if (collator) {
        sortByName(result.findings, *collator, [](const Finding& f) -> const std::string& { return f.rule.name; });
    }
    return result;
}

std::string rowExplanation(const Rule& rule) {
    const QString lower = displayText(rule.explanation).toLower();
    const auto mentions = [&lower](std::initializer_list<const char*> words) {
        return std::any_of(words.begin(), words.end(),
                           [&lower](const char* w) { return lower.contains(QLatin1String(w)); });
    };
    switch (rule.action) {
        case CleanAction::deleteRegenerable:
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
