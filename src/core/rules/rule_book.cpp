// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rules/rule_book.h"

#include <unordered_set>

#include "core/rules/path_pattern.h"

namespace quillmoor {

namespace resources {
// Builds a rule book from JSON text in a fixed order: decode everything, check the schema number,
// then validate the rules as a set. The compiled-in document goes through the same reader as any
// other, so it gets no exemption from these checks.
std::string_view builtInRuleBook();  // generated from resources/rules.json
}

namespace {

// Checks what decoding a single rule cannot see, and throws at the first offence in book order.
void validate(const std::vector<Rule>& rules) {
    std::unordered_set<std::string> seen;
    for (const Rule& rule : rules) {
        // insert reports false in second when the id was already there, so the later of two
        // duplicates triggers the error.
        if (!seen.insert(rule.id).second) throw RuleBookError::duplicateID(rule.id);
        if (rule.safety == Safety::keep && rule.action != CleanAction::none)
            throw RuleBookError::keepMustHaveNoAction(rule.id);
        if (rule.patterns.empty()) throw RuleBookError::emptyPatterns(rule.id);
        for (const auto* list : {&rule.patterns, &rule.excludes}) {
            for (const std::string& text : *list) {
                try {
                    // Built only for its parsing, which throws on bad syntax; the object is
                    // discarded at once.
                    PathPattern pattern(text);
                } catch (const PathPattern::InvalidPattern&) {
                    // Rethrown as a book error so that the id of the offending rule travels with
                    // the pattern text.
                    throw RuleBookError::invalidPattern(rule.id, text);
                }
            }
        }
    }
}

}  // namespace

RuleBook RuleBook::fromData(std::string_view data) {
    const Json document = json::parse(data);
    RuleBook book;
    // Decode everything first: a later schema whose rules do not decode fails with the decoding error.
    const Json* schema = json::optional(document, "schemaVersion");
    // A document without the key counts as schema 1.
    const std::int64_t schemaVersion = schema ? json::asInt64(*schema, "schemaVersion") : 1;
    book.version = json::int64At(document, "version");
    const Json& rules = json::require(document, "rules");
    if (!rules.is_array()) throw DecodingError("Expected to decode an array for \"rules\".");
    book.rules.reserve(rules.size());
    for (const Json& rule : rules) book.rules.push_back(ruleFromJson(rule));

    // Runs before validation, so a schema 3 book that decodes is reported as unsupported even if
    // its patterns or ids would also fail. Lower numbers are accepted.
    if (schemaVersion > supportedSchema) throw RuleBookError::unsupportedSchema(schemaVersion);
    book.schemaVersion = schemaVersion;
    validate(book.rules);
    return book;
}

std::string_view RuleBook::bundledData() {
    return resources::builtInRuleBook();
}

RuleBook RuleBook::bundled() {
    return fromData(bundledData());
}

// A linear search. The pointer refers into the rules vector, so it is valid only while this book
// lives and that vector is not changed.
const Rule* RuleBook::rule(std::string_view id) const {
    for (const Rule& r : rules) {
        if (r.id == id) return &r;
    }
    return nullptr;
}

}  // namespace quillmoor
