// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the rule-book decoder and the path-pattern parser must refuse bad input with
// their own errors, never crash. Built by tests/fuzz/build.sh, not part of the normal build.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/rules/path_pattern.h"
#include "core/rules/rule_book.h"
#include "core/rules/rule_matcher.h"

namespace quillmoor::resources {
std::string_view builtInRuleBook() {
    return "{}";
}
}  // namespace quillmoor::resources

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillmoor;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const PathPattern pattern(text);
        pattern.matches(text);
    } catch (const PathPattern::InvalidPattern&) {
    }
    try {
        const RuleBook book = RuleBook::fromData(text);
        const RuleMatcher matcher(book.rules, [](const RuleFilter&, const std::string&) { return true; });
        matcher.match("a/b/c", "/h/a/b/c", false);
        matcher.mayMatchBelow("a/b");
        for (const Rule& rule : book.rules) ruleFromJson(toJson(rule));
    } catch (const DecodingError&) {
    } catch (const RuleBookError&) {
    }
    return 0;
}
