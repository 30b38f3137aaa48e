// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The versioned list of rules a scan matches against, read from a "rules.json" document: the
// built-in copy compiled into the engine, or a newer one from the signed rules feed.
// Reading validates the book: unique ids, no "keep" rule that could clean, well-formed patterns.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/rules/rule.h"

namespace quillmoor {

struct RuleBookError : std::exception {
    enum class Kind { duplicateID, keepMustHaveNoAction, emptyPatterns, invalidPattern, unsupportedSchema };

    Kind kind = Kind::duplicateID;
    std::string ruleID;              // every case but unsupportedSchema
    std::string pattern;             // invalidPattern
    std::int64_t schemaVersion = 0;  // unsupportedSchema

    static RuleBookError duplicateID(std::string id) { return {Kind::duplicateID, std::move(id), {}, 0}; }
    static RuleBookError keepMustHaveNoAction(std::string id) {
        return {Kind::keepMustHaveNoAction, std::move(id), {}, 0};
    }
    static RuleBookError emptyPatterns(std::string id) { return {Kind::emptyPatterns, std::move(id), {}, 0}; }
    static RuleBookError invalidPattern(std::string id, std::string p) {
        return {Kind::invalidPattern, std::move(id), std::move(p), 0};
    }
    static RuleBookError unsupportedSchema(std::int64_t v) { return {Kind::unsupportedSchema, {}, {}, v}; }

    RuleBookError(Kind k, std::string id, std::string p, std::int64_t v)
        : kind(k), ruleID(std::move(id)), pattern(std::move(p)), schemaVersion(v) {}
    bool operator==(const RuleBookError& o) const {
        return kind == o.kind && ruleID == o.ruleID && pattern == o.pattern && schemaVersion == o.schemaVersion;
    }
    // For logs only; the error carries no user-facing text.
    const char* what() const noexcept override { return "rule book error"; }
};

struct RuleBook {
    static constexpr std::int64_t supportedSchema = 2;

    std::int64_t schemaVersion = 1;
    std::int64_t version = 0;
    std::vector<Rule> rules;

    // Reads and validates a "rules.json" document. Throws DecodingError (not JSON, a missing key,
    // a wrong type, an unknown case) or RuleBookError; never yields a partial book.
    static RuleBook fromData(std::string_view data);
    // The built-in book compiled into the engine; throws like fromData.
    static RuleBook bundled();
    // The bytes of the built-in "rules.json".
    static std::string_view bundledData();

    // The first rule with exactly this id, or nullptr.
    const Rule* rule(std::string_view id) const;

    bool operator==(const RuleBook&) const = default;
};

}  // namespace quillmoor
