// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rules/rule.h"

namespace quillmoor {

namespace {

// Translates rules and their filters to and from JSON. Encoding writes the fields straight out,
// while decoding checks types as it goes and stops at the first problem by throwing, so a caller
// never receives a half-read rule. Required keys are fetched through helpers that insist on them;
// optional ones overwrite the defaults of a fresh Rule only when found. Values are checked for
// form here, not for sense: pattern syntax and unique ids are left to the code that builds the
// book.
std::vector<std::string> stringList(const Json& value, const char* what) {
    if (!value.is_array()) throw DecodingError(std::string("Expected to decode an array for \"") + what + "\".");
    std::vector<std::string> out;
    out.reserve(value.size());
    for (const auto& item : value) out.push_back(json::asString(item, what));
    return out;
}

}  // namespace

// The case name becomes the single key, with its data nested below: a 30-day filter gives
// {"olderThan": {"days": 30}}. The other case has no data but still writes an empty object,
// because the decoder insists on one.
Json toJson(const RuleFilter& filter) {
    Json out = Json::object();
    if (filter.kind == RuleFilter::Kind::olderThan) {
        out["olderThan"] = Json{{"days", filter.days}};
    } else {
        out["uninstalledApp"] = Json::object();
    }
    return out;
}

Json toJson(const Rule& rule) {
    Json out = Json::object();
    out["id"] = rule.id;
    out["group"] = enumToJson(rule.group);
    out["name"] = rule.name;
    out["explanation"] = rule.explanation;
    out["symbol"] = rule.symbol;
    out["safety"] = enumToJson(rule.safety);
    out["action"] = enumToJson(rule.action);
    out["patterns"] = rule.patterns;
    out["excludes"] = rule.excludes;
    // Absent optionals are omitted rather than written as null; the remaining keys are written
    // even when they hold their defaults.
    if (rule.filter) out["filter"] = toJson(*rule.filter);
    if (rule.tagger) out["tagger"] = enumToJson(*rule.tagger);
    out["naming"] = enumToJson(rule.naming);
    out["allowInProtectedFolders"] = rule.allowInProtectedFolders;
    out["filesOnly"] = rule.filesOnly;
    return out;
}

// Reads the one-key form that toJson writes, choosing the case by the key's name.
RuleFilter ruleFilterFromJson(const Json& value) {
    if (!value.is_object()) throw DecodingError("Expected to decode a dictionary for \"filter\".");
    // Must come before begin() is dereferenced: an empty object has no first entry, and with two
    // keys the choice of case would be ambiguous.
    if (value.size() != 1) throw DecodingError("Invalid number of keys found, expected one.");
    const auto entry = value.begin();
    const std::string& key = entry.key();
    const Json& payload = entry.value();
    if (key == "olderThan") return RuleFilter::olderThan(json::int64At(payload, "days"));
    if (key == "uninstalledApp") {
        // Only the type of the payload is checked; keys inside it are ignored.
        if (!payload.is_object()) throw DecodingError("Expected to decode a dictionary for \"uninstalledApp\".");
        return RuleFilter::uninstalledApp();
    }
    // A single key with an unknown name ends here and reports the same message as a wrong number
    // of keys.
    throw DecodingError("Invalid number of keys found, expected one.");
}

// Keys that are not looked up here are ignored. When several fields are bad, the error names the
// first in the order below.
Rule ruleFromJson(const Json& value) {
    Rule rule;
    rule.id = json::stringAt(value, "id");
    rule.group = enumFromJson<RuleGroup>(json::require(value, "group"), "group");
    rule.name = json::stringAt(value, "name");
    rule.explanation = json::stringAt(value, "explanation");
    rule.symbol = json::stringAt(value, "symbol");
    rule.safety = enumFromJson<Safety>(json::require(value, "safety"), "safety");
    rule.action = enumFromJson<CleanAction>(json::require(value, "action"), "action");
    rule.patterns = stringList(json::require(value, "patterns"), "patterns");
    // From here on a key may be missing, and the member initialisers in Rule then stand: no
    // excludes, no filter or tagger, lastComponent naming and both flags false.
    if (const Json* excludes = json::optional(value, "excludes")) rule.excludes = stringList(*excludes, "excludes");
    if (const Json* filter = json::optional(value, "filter")) rule.filter = ruleFilterFromJson(*filter);
    if (const Json* tagger = json::optional(value, "tagger")) rule.tagger = enumFromJson<Tagger>(*tagger, "tagger");
    if (const Json* naming = json::optional(value, "naming"))
        rule.naming = enumFromJson<ChildNaming>(*naming, "naming");
    if (const Json* allow = json::optional(value, "allowInProtectedFolders")) {
        rule.allowInProtectedFolders = json::asBool(*allow, "allowInProtectedFolders");
    }
    if (const Json* filesOnly = json::optional(value, "filesOnly"))
        rule.filesOnly = json::asBool(*filesOnly, "filesOnly");
    return rule;
}

}  // namespace quillmoor
