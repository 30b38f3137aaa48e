// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Home-relative path patterns: components separated by "/", each one of
//   "*"        any one component
//   "*text"    a component ending with text (further stars are ordinary characters)
//   "text*"    a component starting with text
//   "text"     exactly that component
// plus "**" as the first component (any number of leading components, `anyDepthPrefix`) or as the
// last one (the path and everything below it, `subtree`). Components compare byte by byte: Linux
// names are bytes, and two differently normalised names are two different files there.

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quillmoor {

class PathPattern {
public:
    struct Segment {
        enum class Kind { literal, suffix, prefix, any };
        Kind kind = Kind::any;
        std::string text;

        bool matches(std::string_view component) const {
            switch (kind) {
                case Kind::literal:
                    return component == text;
                case Kind::suffix:
                    return component.ends_with(text);
                case Kind::prefix:
                    return component.starts_with(text);
                case Kind::any:
                    return true;
            }
            return false;
        }
        bool operator==(const Segment&) const = default;
    };

    // Raised for a malformed pattern; `pattern` is the whole text.
    struct InvalidPattern : std::invalid_argument {
        explicit InvalidPattern(std::string text)
            : std::invalid_argument("Invalid path pattern: " + text), pattern(std::move(text)) {}
        std::string pattern;
        bool operator==(const InvalidPattern& other) const { return pattern == other.pattern; }
    };

    // Parses `text`; throws InvalidPattern when it is empty, starts with "/", has an empty
    // component, a ".." component, or "**" anywhere but first or last (or at both ends).
    explicit PathPattern(std::string_view text);

    const std::vector<Segment>& segments() const { return segments_; }
    bool anyDepthPrefix() const { return anyDepthPrefix_; }
    bool subtree() const { return subtree_; }

    bool matches(std::span<const std::string_view> components) const;
    // Splits at "/" dropping empty components, then matches.
    bool matches(std::string_view relativePath) const;

    bool operator==(const PathPattern&) const = default;

private:
    std::vector<Segment> segments_;
    bool anyDepthPrefix_ = false;
    bool subtree_ = false;
};

}  // namespace quillmoor
