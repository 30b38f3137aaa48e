// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rules/rule_matcher.h"

#include <array>
#include <span>
#include <unordered_map>

namespace quillmoor {

namespace {

// Finds the first rule in book order that claims a path, and tells a scan whether going into a
// folder could still yield a match. Construction parses every pattern and sorts the rules into an
// index by literal first component plus a list of those that cannot be indexed. A lookup splits
// the path, merges the two candidate lists by rule index, and tests patterns, excludes and filter
// in that order. All of this sits in one Data block that neither lookup modifies.
struct Compiled {
    std::vector<PathPattern> patterns;
    std::vector<PathPattern> excludes;
};

// Marked transparent so that the map can be searched with a string_view, without building a
// std::string for each lookup.
struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// Splits a path at "/" into views, dropping empty pieces, without touching the heap for paths up
// to 64 components deep.
class Components {
public:
    // The views point into the given text, which must outlive this object. "a//b/" yields "a" and
    // "b".
    explicit Components(std::string_view path) {
        std::size_t start = 0;
        while (start < path.size()) {
            std::size_t end = path.find('/', start);
            if (end == std::string_view::npos) end = path.size();
            if (end > start) push(path.substr(start, end - start));
            start = end + 1;
        }
    }
    // Once the overflow vector is in use it holds all the pieces, not just the extra ones, so the
    // result is one contiguous run either way.
    std::span<const std::string_view> span() const {
        return overflow_.empty() ? std::span<const std::string_view>(inline_.data(), size_)
                                 : std::span<const std::string_view>(overflow_);
    }

private:
    void push(std::string_view piece) {
        if (overflow_.empty() && size_ < inline_.size()) {
            inline_[size_++] = piece;
            return;
        }
        // Reached once, at the 65th piece: the 64 stored inline are copied over first to keep the
        // order, and later pieces go straight to the vector.
        if (overflow_.empty()) overflow_.assign(inline_.begin(), inline_.begin() + static_cast<std::ptrdiff_t>(size_));
        overflow_.push_back(piece);
    }
    std::array<std::string_view, 64> inline_{};
    std::size_t size_ = 0;
    std::vector<std::string_view> overflow_;
};

}  // namespace

// Holds pointers into itself, so rules and compiled must not change once the constructor has
// finished. Both vectors are parallel: index i means the same rule in each.
struct RuleMatcher::Data {
    std::vector<Rule> rules;
    std::vector<Compiled> compiled;
    FilterCheck filterCheck;
    // Rules whose every pattern starts with a literal component, by that literal.
    std::unordered_map<std::string, std::vector<std::uint32_t>, StringHash, std::equal_to<>> byFirstComponent;
    // Rules that may claim a path whatever its first component (wildcards, "**" first).
    std::vector<std::uint32_t> anyFirstComponent;
    // Some pattern starts or ends with "**": every folder may hold a match.
    bool unboundedPattern = false;
    std::vector<const PathPattern*> plainPatterns;  // every pattern without "**", for mayMatchBelow
};

// Throws PathPattern::InvalidPattern when a pattern or exclude is malformed, since rules need not
// have come through a validated book.
RuleMatcher::RuleMatcher(std::vector<Rule> rules, FilterCheck filterCheck) {
    auto data = std::make_shared<Data>();
    data->rules = std::move(rules);
    data->filterCheck = std::move(filterCheck);
    data->compiled.reserve(data->rules.size());
    for (const Rule& rule : data->rules) {
        Compiled c;
        for (const auto& p : rule.patterns) c.patterns.emplace_back(p);
        for (const auto& e : rule.excludes) c.excludes.emplace_back(e);
        data->compiled.push_back(std::move(c));
    }

    // A separate pass, because plainPatterns keeps addresses into compiled, which must have
    // stopped growing by then.
    for (std::uint32_t i = 0; i < data->compiled.size(); ++i) {
        const Compiled& c = data->compiled[i];
        // A rule without patterns enters neither list and so can never match.
        bool indexable = !c.patterns.empty();
        for (const PathPattern& p : c.patterns) {
            if (p.anyDepthPrefix() || p.segments().empty() ||
                p.segments().front().kind != PathPattern::Segment::Kind::literal) {
                indexable = false;
            }
        }
        if (indexable) {
            for (const PathPattern& p : c.patterns) {
                auto& list = data->byFirstComponent[p.segments().front().text];
                // Two patterns such as "a/x" and "a/y" share a key, but the rule is listed once.
                // Checking the last entry is enough because i only grows, which also keeps the
                // list sorted.
                if (list.empty() || list.back() != i) list.push_back(i);
            }
        } else if (!c.patterns.empty()) {
            data->anyFirstComponent.push_back(i);
        }
        for (const PathPattern& p : c.patterns) {
            if (p.anyDepthPrefix() || p.subtree()) {
                data->unboundedPattern = true;
            } else {
                data->plainPatterns.push_back(&p);
            }
        }
    }
    data_ = std::move(data);
}

const std::vector<Rule>& RuleMatcher::rules() const {
    return data_->rules;
}

// The returned pointer refers to a rule inside Data, and nullptr means that no rule claims the
// path. Rules earlier in the book win, so their order matters.
const Rule* RuleMatcher::match(std::string_view relativePath, const std::string& absolutePath, bool isDirectory) const {
    const Data& d = *data_;
    const Components split(relativePath);
    const auto components = split.span();

    // A shared empty list lets the merge below run without a null check when nothing is indexed
    // under the first component.
    static const std::vector<std::uint32_t> none;
    const std::vector<std::uint32_t>* indexed = &none;
    if (!components.empty()) {
        if (const auto it = d.byFirstComponent.find(components.front()); it != d.byFirstComponent.end())
            indexed = &it->second;
    }
    const std::vector<std::uint32_t>& wild = d.anyFirstComponent;

    // Walk both candidate lists in book order (both are sorted by rule index).
    std::size_t a = 0;
    std::size_t b = 0;
    while (a < indexed->size() || b < wild.size()) {
        std::uint32_t index = 0;
        // Takes the smaller index: lists {1, 4} and {2} are visited as 1, 2, 4. No tie can occur,
        // as each rule is in at most one list.
        if (b >= wild.size() || (a < indexed->size() && (*indexed)[a] < wild[b])) {
            index = (*indexed)[a++];
        } else {
            index = wild[b++];
        }
        const Rule& rule = d.rules[index];
        if (isDirectory && rule.filesOnly) continue;
        const Compiled& c = d.compiled[index];
        bool matched = false;
        for (const PathPattern& p : c.patterns) {
            if (p.matches(components)) {
                matched = true;
                break;
            }
        }
        if (!matched) continue;
        bool excluded = false;
        for (const PathPattern& e : c.excludes) {
            if (e.matches(components)) {
                excluded = true;
                break;
            }
        }
        // An exclude rejects only its own rule; later candidates may still claim the path.
        if (excluded) continue;
        if (!rule.filter) return &rule;
        // The filter comes last, so the callback runs only for paths that passed everything else.
        // Without a callback a filtered rule never matches, and a refusal moves on to the next
        // candidate.
        if (d.filterCheck && d.filterCheck(*rule.filter, absolutePath)) return &rule;
    }
    return nullptr;
}

bool RuleMatcher::mayMatchBelow(std::string_view relativePath) const {
    const Data& d = *data_;
    if (d.unboundedPattern) return true;
    const Components split(relativePath);
    const auto folder = split.span();
    for (const PathPattern* p : d.plainPatterns) {
        const auto& segments = p->segments();
        // A pattern without "**" matches at one fixed depth, so a folder deeper than that has
        // nothing to offer it.
        if (segments.size() < folder.size()) continue;
        bool prefixMatches = true;
        for (std::size_t i = 0; i < folder.size(); ++i) {
            if (!segments[i].matches(folder[i])) {
                prefixMatches = false;
                break;
            }
        }
        // An empty path compares no components, so the top folder gives true as soon as one
        // pattern exists.
        if (prefixMatches) return true;
    }
    return false;
}

}  // namespace quillmoor
