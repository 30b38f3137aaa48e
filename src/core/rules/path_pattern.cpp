// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rules/path_pattern.h"

#include "support/path_text.h"

namespace quillmoor {

// Parses a slash-separated pattern once into typed segments plus two flags for a leading or
// trailing "**", then compares those segments with the components of a path. The constructor does
// all the checking, so the matching methods can rely on well-formed segments. The text overload of
// matches only splits its argument and hands over to the span overload.
PathPattern::PathPattern(std::string_view text) {
    const auto invalid = [&] { return InvalidPattern(std::string(text)); };
    if (text.empty() || text.front() == '/') throw invalid();

    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = text.find('/', start);
        const std::string_view piece =
            text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (piece.empty() || piece == "..") throw invalid();
        pieces.push_back(piece);
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }

    // A lone "**" takes this branch and leaves no segments, so it matches every path. Testing the
    // end only in the else branch keeps back() off an emptied list.
    if (pieces.front() == "**") {
        anyDepthPrefix_ = true;
        pieces.erase(pieces.begin());
    } else if (pieces.back() == "**") {
        subtree_ = true;
        pieces.pop_back();
    }

    segments_.reserve(pieces.size());
    for (const std::string_view piece : pieces) {
        if (piece == "**") throw invalid();
        Segment segment;
        if (piece == "*") {
            segment.kind = Segment::Kind::any;
        } else if (piece.front() == '*') {
            // The leading star wins: "*.log" becomes the suffix ".log", while "*a*" becomes the
            // suffix "a*" with a literal star.
            segment = {Segment::Kind::suffix, std::string(piece.substr(1))};
        } else if (piece.back() == '*') {
            segment = {Segment::Kind::prefix, std::string(piece.substr(0, piece.size() - 1))};
        } else {
            segment = {Segment::Kind::literal, std::string(piece)};
        }
        segments_.push_back(std::move(segment));
    }
}

bool PathPattern::matches(std::span<const std::string_view> components) const {
    const std::size_t n = segments_.size();
    if (components.size() < n) return false;
    if (!subtree_ && !anyDepthPrefix_ && components.size() != n) return false;
    // subtree and exact compare from the front; anyDepthPrefix compares the last n components.
    const std::size_t offset = anyDepthPrefix_ ? components.size() - n : 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!segments_[i].matches(components[offset + i])) return false;
    }
    return true;
}

bool PathPattern::matches(std::string_view relativePath) const {
    const auto components = pathComponents(relativePath);
    return matches(std::span<const std::string_view>(components));
}

}  // namespace quillmoor
