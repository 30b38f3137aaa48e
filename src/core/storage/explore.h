// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The geometry and tree logic behind the explore screen's two-ring chart, free of any drawing.
//
// Positions on the chart are fractions of a full turn: 0 at 12 o'clock, growing clockwise on a
// screen whose y axis points down (an arc from `start` to `end` covers the angles
// 2π·start − π/2 to 2π·end − π/2). Radii are fractions of the chart's radius (half its shorter
// side). Everything here is pure, except `wholeDiskRoots`, which lists one folder.
//
// Sizes come from the scan cache and on-demand walks, so they are not trusted: negative bytes count
// as 0 and sums saturate instead of overflowing.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/rules/rule.h"
#include "core/scan/scan_extras.h"

namespace quillmoor {

namespace Explore {

// One arc of the chart.
struct Segment {
    int ring = 0;  // 0: children of the laid-out node; 1: their children
    double start = 0;
    double end = 0;
    std::optional<std::string> path;    // none for a remainder of small items
    std::optional<std::string> parent;  // on ring 1 the ring-0 item the arc lies over; none on ring 0
    std::int64_t bytes = 0;
    int rank = 0;  // position among the named arcs of its ring and parent; a remainder takes the next number
    bool operator==(const Segment&) const = default;
};

// What lies under a point: a segment (its index in the tested list) or the centre disc.
struct Hit {
    enum class Kind { segment, centre };
    Kind kind = Kind::centre;
    std::size_t index = 0;  // segment only

    static Hit segment(std::size_t i) { return Hit{Kind::segment, i}; }
    static Hit centre() { return Hit{Kind::centre, 0}; }
    bool operator==(const Hit&) const = default;
};

struct RingRange {
    double inner;
    double outer;
};

inline constexpr double minFraction = 1.0 / 360.0;  // the smallest share with an arc of its own
inline constexpr std::array<RingRange, 2> rings{{{0.41, 0.69}, {0.72, 0.95}}};
inline constexpr double hole = 0.39;  // radius of the centre disc

// The top-level folders of the whole-disk view, and the folder holding the users' homes. Nested
// entries are left out so no byte is mapped twice; the kernel's and the runtime's own file systems
// ("/proc", "/sys", "/dev", "/run") are never mapped.
inline const std::vector<std::string> wholeDiskBase{"/usr", "/opt", "/var", "/srv"};
inline constexpr std::string_view usersFolder = "/home";

// The two levels of a node that the chart and a list of its items read, cut without copying the
// tree: pointers into it (the tree must outlive the cut and stay unchanged), bytes less removed
// items as `trimmed` gives them, children sorted as `trimmed` sorts them. Only the children large
// enough for an arc of their own (1/360 of the total) have their children listed.
struct Cut {
    struct Item {
        const SizeNode* node = nullptr;
        std::int64_t bytes = 0;
    };
    struct Child {
        Item item;
        std::size_t first = 0;  // its children are grandchildren[first, first + count)
        std::size_t count = 0;
    };
    Item root;
    std::vector<Child> children;
    std::vector<Item> grandchildren;
};
// `trimmed(node, 2, removing)` as a cut: the same bytes, order and arcs, at the cost of the
// children (and the large children's children) instead of a copy of both levels.
Cut cut(const SizeNode& node, const std::map<std::string, std::int64_t>& removing);

// The scan's large files (`top`) that lie directly in `folder`, less those in `removing`, as nodes
// without children: the folder's children are folders only, and its own files would otherwise all
// count towards its remainder, however large.
std::vector<SizeNode> looseFiles(const std::vector<BigFile>& top, std::string_view folder,
                                 const std::map<std::string, std::int64_t>& removing);
// The cut with `files` (nodes that must outlive it) among its children, in the cut's order; they
// have no children of their own.
void addFiles(Cut& cut, const std::vector<SizeNode>& files);

// The arcs of a node: its children on ring 0 and their children on ring 1, each as its share of
// the node's total (the larger of its bytes and its children's sum; 1 below 2), items under 1/360
// lumped into remainders. Named ring-0 arcs, the ring-0 remainder, then per ring-0 arc its ring-1
// arcs and their remainder.
std::vector<Segment> layout(const SizeNode& node);
std::vector<Segment> layout(const Cut& node);

// The segment or centre at (x, y), relative to the chart's centre in units of its radius (x right,
// y down): the centre below 0.39, ring 0 below 0.705, ring 1 up to 0.96, nothing beyond; the first
// segment in list order on that ring with start ≤ t < end.
std::optional<Hit> hit(const std::vector<Segment>& segments, double x, double y);

// Gives every listed path without a hue the smallest index below `hues` that no entry of the map
// holds; once all are taken (or `hues` is not positive) the rest get none.
std::map<std::string, int> assignHues(const std::vector<std::string>& paths, std::map<std::string, int> existing,
                                      int hues);

// The hue of the path, or of the deepest mapped folder that contains it.
std::optional<int> hue(std::string_view path, const std::map<std::string, int>& hues);

// "app data" for the home Library folder (any letter case); for a hidden item below home,
// "hidden · " and the name of the one filterless rule whose patterns start at it, else "hidden";
// none otherwise.
std::optional<std::string> note(std::string_view path, std::string_view home, const std::vector<Rule>& rules);

// True when the path lies below home and a component below home begins with ".".
bool isHidden(std::string_view path, std::string_view home);

struct Resolved {
    const SizeNode* node = nullptr;  // points into `root` or `loaded`
    int known = 0;                   // levels below `node` held completely (may be negative)
    std::vector<std::string> chain;  // the paths walked, the root's first
};
// Walks from the root (or its loaded subtree) towards `target` through the children that are the
// target or hold it, preferring a loaded subtree at every step.
Resolved resolve(std::string_view target, const SizeNode& root, int rootKnown,
                 const std::map<std::string, SizeNode>& loaded);

// The paths sorted, without those inside another listed path; a path given twice stays twice.
std::vector<std::string> outermost(std::vector<std::string> paths);

// The base folders (in their order) and the folders in `users` (names not beginning with ".",
// sorted) except `excluding`, keeping only those that lstat reports as folders.
std::vector<std::string> wholeDiskRoots(const std::vector<std::string>& base, const std::string& users,
                                        const std::string& excluding);

}  // namespace Explore

// A copy of the node cut to `levels` levels below it: removed paths (keys of `removing`) leave the
// children, their bytes leave every node above them (never below 0), children sorted by bytes
// (largest first), equal bytes by path in natural order ("a2" before "a10").
SizeNode trimmed(const SizeNode& node, int levels, const std::map<std::string, std::int64_t>& removing);

}  // namespace quillmoor
