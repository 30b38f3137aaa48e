// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/telemetry/problem_report.h"

#include <algorithm>

#include "support/path_text.h"

namespace quillmoor::ProblemReport {

// Names the first folder below home for each of the largest findings, biggest first, without
// repeats. The limit counts items, not names: with a limit of 3 and items under Downloads,
// Downloads and Videos, two names come back.
std::vector<std::string> topFolders(const std::vector<Finding>& findings, const std::string& home, std::size_t limit) {
    std::string prefix = home;
    while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
    // The closing slash keeps a home of /home/u from matching /home/u2, while a home of / stays as
    // it is.
    if (prefix.empty() || prefix.back() != '/') prefix += '/';

    std::vector<const FindingItem*> items;
    for (const auto& finding : findings) {
        for (const auto& item : finding.items) items.push_back(&item);
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const FindingItem* a, const FindingItem* b) { return a->bytes > b->bytes; });
    if (items.size() > limit) items.resize(limit);

    std::vector<std::string> names;
    for (const FindingItem* item : items) {
        std::string_view rest = item->path;
        if (rest.starts_with(prefix)) rest.remove_prefix(prefix.size());
        const auto components = pathComponents(rest);
        if (components.empty()) continue;
        // A file directly in home has its own name as the only component, which is no folder.
        if (components.size() == 1 && !item->isDirectory) continue;
        const std::string name(components.front());
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return names;
}

}  // namespace quillmoor::ProblemReport
