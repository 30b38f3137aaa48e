// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A rule describes one kind of reclaimable data: where it lives under the home folder (path
// patterns), how safe it is to remove, what a clean does with it, and how its items are named and
// tagged. Rules are immutable values read from the rule book and carried inside every finding.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/enum_names.h"
#include "support/json.h"

namespace quillmoor {

enum class RuleGroup { everyone, developer };
enum class Safety { safe, review, keep };
enum class CleanAction { deleteRegenerable, trash, emptyTrash, none };
enum class Tagger { idleProject, aerialInUse, staleTool, ownerRunning };
enum class ChildNaming { lastComponent, projectPath, appName };

template <>
struct EnumNames<RuleGroup> {
    static constexpr std::array<std::string_view, 2> names{"everyone", "developer"};
};
template <>
struct EnumNames<Safety> {
    static constexpr std::array<std::string_view, 3> names{"safe", "review", "keep"};
};
template <>
struct EnumNames<CleanAction> {
    static constexpr std::array<std::string_view, 4> names{"deleteRegenerable", "trash", "emptyTrash", "none"};
};
template <>
struct EnumNames<Tagger> {
    static constexpr std::array<std::string_view, 4> names{"idleProject", "aerialInUse", "staleTool", "ownerRunning"};
};
template <>
struct EnumNames<ChildNaming> {
    static constexpr std::array<std::string_view, 3> names{"lastComponent", "projectPath", "appName"};
};

// Extra condition a matched path must pass. JSON: {"olderThan": {"days": 30}} or {"uninstalledApp": {}}.
struct RuleFilter {
    enum class Kind { uninstalledApp, olderThan };

    Kind kind = Kind::uninstalledApp;
    std::int64_t days = 0;  // olderThan only

    static RuleFilter uninstalledApp() { return {Kind::uninstalledApp, 0}; }
    static RuleFilter olderThan(std::int64_t days) { return {Kind::olderThan, days}; }

    bool operator==(const RuleFilter& other) const {
        return kind == other.kind && (kind != Kind::olderThan || days == other.days);
    }
};

struct Rule {
    std::string id;
    RuleGroup group = RuleGroup::everyone;
    std::string name;
    std::string explanation;
    std::string symbol;
    Safety safety = Safety::review;
    CleanAction action = CleanAction::none;
    std::vector<std::string> patterns;
    std::vector<std::string> excludes;
    std::optional<RuleFilter> filter;
    std::optional<Tagger> tagger;
    ChildNaming naming = ChildNaming::lastComponent;
    bool allowInProtectedFolders = false;
    bool filesOnly = false;

    bool operator==(const Rule&) const = default;
};

// Encodes every key in table order; "filter" and "tagger" are left out when absent.
Json toJson(const RuleFilter& filter);
Json toJson(const Rule& rule);

// Decoders throw DecodingError: a missing required key, a wrong type, an unknown case name, or a
// filter object that does not hold exactly one key ("Invalid number of keys found, expected one.").
RuleFilter ruleFilterFromJson(const Json& value);
Rule ruleFromJson(const Json& value);

}  // namespace quillmoor
