// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/storage/explore.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>

#include "support/byte_math.h"
#include "support/natural_order.h"
#include "support/path_below.h"
#include "support/path_text.h"

namespace quillmoor {

namespace Explore {

// Turns a tree of folder sizes into the arcs of a two-ring chart, finds the arc under a point, and
// answers path questions about the same tree. `cut` drops removed items and sorts what is left,
// `addFiles` may then mix in single files, and `layout` turns the result into arcs; a plain node
// is first wrapped as a cut, so both forms share one arithmetic. `hit` returns an index into the
// list it was given, so that list must keep its order while the index is in use. The functions
// keep no state between calls.
std::vector<Segment> layout(const Cut& node) {
    std::int64_t sum = 0;
    for (const auto& child : node.children) sum = bytes::addCount(sum, child.item.bytes);
    const std::int64_t total = std::max(sum, bytes::atLeastZero(node.root.bytes));
    const double divisor = total < 2 ? 1.0 : static_cast<double>(total);
    // The same floor as `divisor`, in whole bytes. An empty node therefore has a remainder of 1
    // and gets one unnamed arc over the full turn instead of an empty chart.
    const std::int64_t wholeDivisor = total < 2 ? 1 : total;

    std::vector<Segment> segments;
    std::vector<std::size_t> ringZero;  // the children behind the named ring-0 arcs
    double cursor = 0;
    std::int64_t small = 0;
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        const Cut::Item& child = node.children[i].item;
        const std::int64_t size = bytes::atLeastZero(child.bytes);
        const double share = static_cast<double>(size) / divisor;
        // Arcs end at the full turn: only saturated (untrusted) sizes or rounding could reach past it.
        if (share >= minFraction && cursor < 1.0) {
            const double end = std::min(cursor + share, 1.0);
            segments.push_back(
                Segment{0, cursor, end, child.node->path, std::nullopt, size, static_cast<int>(ringZero.size())});
            ringZero.push_back(i);
            cursor = end;
        } else {
            small = bytes::add(small, size);
        }
    }
    // Bytes that no child accounts for join the small children. With 1000 bytes at the root and
    // children of 600, 300 and 2, the last has a share of 0.002, below 1/360; the remainder is 2 +
    // (1000 - 902) = 100 and fills 0.9 to 1.
    const std::int64_t remainder = bytes::add(small, std::max<std::int64_t>(wholeDivisor - sum, 0));
    // Unlike the remainders on ring 1, this one is drawn from a single byte up, however thin, so
    // that the ring closes.
    if (remainder >= 1 && cursor < 1.0) {
        segments.push_back(
            Segment{0, cursor, 1.0, std::nullopt, std::nullopt, remainder, static_cast<int>(ringZero.size())});
    }

    // Named ring-0 arcs were pushed first and in step with `ringZero`, so `segments[k]` is the arc
    // of child `ringZero[k]`. Putting anything ahead of them would break that pairing.
    for (std::size_t k = 0; k < ringZero.size(); ++k) {
        const Cut::Child& child = node.children[ringZero[k]];
        // Copied out as values, because the pushes below can reallocate `segments` and would leave
        // a reference dangling.
        const double parentEnd = segments[k].end;
        double at = segments[k].start;
        int rank = 0;
        std::int64_t rest = 0;
        for (std::size_t g = child.first; g < child.first + child.count; ++g) {
            const Cut::Item& grandchild = node.grandchildren[g];
            const std::int64_t size = bytes::atLeastZero(grandchild.bytes);
            // Divided by the whole chart's total, not the parent's bytes, so the same angle means
            // the same size on both rings.
            const double share = static_cast<double>(size) / divisor;
            if (share >= minFraction && at < 1.0) {
                const double end = std::min(at + share, 1.0);
                segments.push_back(Segment{1, at, end, grandchild.node->path, child.item.node->path, size, rank++});
                at = end;
            } else {
                rest = bytes::add(rest, size);
            }
        }
        const double restShare = static_cast<double>(rest) / divisor;
        // Children that claim more than their folder push the cursor past its end: no room is left.
        if (restShare >= minFraction && at < parentEnd) {
            segments.push_back(
                Segment{1, at, std::min(at + restShare, parentEnd), std::nullopt, child.item.node->path, rest, rank});
        }
    }
    return segments;
}

// Nothing is removed or sorted here, and the cut's pointers into `node` are needed only until the
// call returns, since the segments hold copies of the paths.
std::vector<Segment> layout(const SizeNode& node) {
    // The node as it is, in its own order: every child with its children.
    Cut whole{{&node, node.bytes}, {}, {}};
    whole.children.reserve(node.children.size());
    for (const auto& child : node.children) {
        // `first` is taken before the grandchildren are appended, so it is the index at which this
        // child's run begins.
        whole.children.push_back({{&child, child.bytes}, whole.grandchildren.size(), child.children.size()});
        for (const auto& grandchild : child.children) whole.grandchildren.push_back({&grandchild, grandchild.bytes});
    }
    return layout(whole);
}

std::optional<Hit> hit(const std::vector<Segment>& segments, double x, double y) {
    const double r = std::sqrt(x * x + y * y);
    if (r < hole) return Hit::centre();
    // The midpoint of the gap between the rings, (0.69 + 0.72) / 2 = 0.705, so a point in the gap
    // goes to the nearer ring instead of to nothing.
    const double boundary = (rings[0].outer + rings[1].inner) / 2;
    int ring = 0;
    if (r >= boundary) {
        if (r > rings[1].outer + 0.01) return std::nullopt;
        ring = 1;
    }
    // Swapping the arguments and negating y puts 0 at 12 o'clock and makes the angle grow
    // clockwise. The point (0.5, 0) gives π/2 and so t = 0.25; (-0.5, 0) gives -π/2, which the
    // next step lifts to 3π/2, so t = 0.75.
    double t = std::atan2(x, -y);
    if (t < 0) t += 2 * std::numbers::pi;
    t /= 2 * std::numbers::pi;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const Segment& s = segments[i];
        // The half-open range gives a shared edge to the later arc only. Ring-1 arcs can overlap
        // when children claim more than their folder, and then the earlier one in the list wins.
        if (s.ring == ring && s.start <= t && t < s.end) return Hit::segment(i);
    }
    return std::nullopt;
}

std::map<std::string, int> assignHues(const std::vector<std::string>& paths, std::map<std::string, int> existing,
                                      int hues) {
    if (hues <= 0) return existing;
    std::set<int> used;
    // Entries for paths outside `paths` also keep their index reserved, so a hue already given out
    // is not reused while its entry remains.
    for (const auto& [path, index] : existing) used.insert(index);
    for (const auto& path : paths) {
        // Also covers a path listed twice: the second time it is already in the map.
        if (existing.contains(path)) continue;
        int free = 0;
        while (free < hues && used.contains(free)) ++free;
        // `used` only grows, so no later path could find a free index either. With 4 hues and 0
        // and 2 held, new paths get 1, then 3, and the next one ends the loop.
        if (free == hues) return existing;
        existing.emplace(path, free);
        used.insert(free);
    }
    return existing;
}

std::optional<int> hue(std::string_view path, const std::map<std::string, int>& hues) {
    // From the path itself up through its folders: the first key met is the deepest that fits.
    std::string_view key = path;
    for (;;) {
        if (const auto it = hues.find(std::string(key)); it != hues.end()) return it->second;
        // Cutting at a slash keeps the match on whole components: "/a/bc" goes on to "/a" and
        // never tries "/a/b".
        const auto slash = key.rfind('/');
        if (slash == std::string_view::npos) return std::nullopt;
        key = key.substr(0, slash);
    }
}

std::optional<std::string> note(std::string_view path, std::string_view home, const std::vector<Rule>& rules) {
    if (!isBelow(path, home)) return std::nullopt;
    const std::string rest = asciiLower(path.substr(home.size() + 1));
    const auto parts = pathComponents(rest);
    if (parts.size() == 1 && parts[0] == "library") return std::string("app data");
    // Only the last component decides here, so ".config/app" gets no note although `isHidden` is
    // true for it.
    if (parts.empty() || !parts.back().starts_with('.')) return std::nullopt;

    std::set<std::string> names;
    for (const auto& rule : rules) {
        if (rule.filter) continue;
        for (const auto& pattern : rule.patterns) {
            const std::string lower = asciiLower(pattern);
            const auto fixed = pathComponents(lower);
            std::size_t count = 0;
            while (count < fixed.size() && fixed[count].find('*') == std::string_view::npos) ++count;
            if (count < parts.size()) continue;
            if (std::equal(parts.begin(), parts.end(), fixed.begin())) {
                names.insert(rule.name);
                break;
            }
        }
    }
    // Rules that share a name count once in the set; two different names leave no single owner, so
    // the note stays general.
    if (names.size() == 1) return "hidden \u00B7 " + *names.begin();
    return std::string("hidden");
}

bool isHidden(std::string_view path, std::string_view home) {
    if (!isBelow(path, home)) return false;
    // Components of `home` itself are cut off first, so a home that lies in a dotted folder does
    // not make everything in it hidden.
    for (const auto part : pathComponents(path.substr(home.size() + 1))) {
        if (part.starts_with('.')) return true;
    }
    return false;
}

Resolved resolve(std::string_view target, const SizeNode& root, int rootKnown,
                 const std::map<std::string, SizeNode>& loaded) {
    Resolved result;
    result.node = &root;
    result.known = rootKnown;
    if (const auto it = loaded.find(root.path); it != loaded.end()) {
        result.node = &it->second;
        result.known = SizeNode::maxDepth;
    }
    result.chain.push_back(root.path);
    // Ends at the target, or at the deepest node held on the way to it; a caller tells the two
    // apart by comparing `node->path` with the target.
    while (result.node->path != target) {
        const SizeNode* next = nullptr;
        for (const auto& child : result.node->children) {
            if (child.path == target || isBelow(target, child.path)) {
                next = &child;
                break;
            }
        }
        if (!next) break;
        if (const auto it = loaded.find(next->path); it != loaded.end()) {
            result.node = &it->second;
            result.known = SizeNode::maxDepth;
        } else {
            result.node = next;
            // Each step down without a loaded subtree uses up one known level: from `rootKnown` 3,
            // two such steps leave 1. A loaded subtree starts again from its full depth.
            --result.known;
        }
        result.chain.push_back(next->path);
    }
    return result;
}

std::vector<std::string> outermost(std::vector<std::string> paths) {
    // A folder sorts ahead of everything inside it, so by the time a path is tested its outermost
    // folder is already in `kept`.
    std::sort(paths.begin(), paths.end());
    std::set<std::string, std::less<>> kept;
    std::vector<std::string> result;
    for (auto& path : paths) {
        bool inside = false;
        // Every ancestor is tried, because the folder need not be the previous entry: "/a-b" sorts
        // between "/a" and "/a/c". The path itself is not tried, which lets duplicates through.
        for (auto slash = path.rfind('/'); slash != std::string::npos && slash > 0;
             slash = path.rfind('/', slash - 1)) {
            if (kept.contains(std::string_view(path).substr(0, slash))) {
                inside = true;
                break;
            }
        }
        if (!inside && !path.empty() && path.front() == '/' && kept.contains("")) inside = true;
        if (inside) continue;
        result.push_back(std::move(path));
        kept.insert(result.back());
    }
    return result;
}

std::vector<std::string> wholeDiskRoots(const std::vector<std::string>& base, const std::string& users,
                                        const std::string& excluding) {
    std::vector<std::string> names;
    // If the folder can't be opened, `names` stays empty and only the base folders remain.
    if (DIR* stream = ::opendir(users.c_str())) {
        while (const dirent* entry = ::readdir(stream)) {
            if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
        }
        ::closedir(stream);
    }
    // `readdir` promises no order, so sorting keeps the result the same from call to call.
    std::sort(names.begin(), names.end());
    std::vector<std::string> candidates = base;
    for (const auto& name : names) {
        std::string path = joinPath(users, name);
        if (path != excluding) candidates.push_back(std::move(path));
    }
    std::vector<std::string> roots;
    for (auto& path : candidates) {
        struct stat st {};
        // `lstat` does not follow links, so a link to a folder is left out, as is a path that
        // doesn't exist.
        if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) roots.push_back(std::move(path));
    }
    return roots;
}

}  // namespace Explore

namespace {

// The node's bytes less those of removed items strictly inside it, never below 0.
std::int64_t trimmedBytes(const SizeNode& node, const std::map<std::string, std::int64_t>& removing) {
    if (removing.empty()) return bytes::atLeastZero(node.bytes);
    // Keys that begin with the node's path sort together from the path on; those strictly inside
    // it go on with "/".
    std::int64_t removed = 0;
    // The range also takes in siblings such as "/a-b" for the node "/a", which `isBelow` filters
    // out. Each key is subtracted in full, so keys must not lie inside one another.
    for (auto it = removing.lower_bound(node.path); it != removing.end() && it->first.starts_with(node.path); ++it) {
        if (isBelow(it->first, node.path)) removed = bytes::addCount(removed, it->second);
    }
    return bytes::atLeastZero(bytes::subtract(bytes::atLeastZero(node.bytes), removed));
}

}  // namespace

SizeNode trimmed(const SizeNode& node, int levels, const std::map<std::string, std::int64_t>& removing) {
    SizeNode copy{node.path, trimmedBytes(node, removing), {}};
    // The bytes above come from the removal map, not from the copied children, so even a copy
    // without children has lost what was removed deep below it.
    if (levels < 1) return copy;
    // Sorted before copying, so whole subtrees are never moved around by the sort.
    struct Kept {
        std::int64_t bytes;
        const SizeNode* node;
    };
    std::vector<Kept> kept;
    kept.reserve(node.children.size());
    for (const auto& child : node.children) {
        if (removing.empty() || !removing.contains(child.path))
            kept.push_back(Kept{trimmedBytes(child, removing), &child});
    }
    const auto before = [](const Kept& a, const Kept& b) {
        return a.bytes != b.bytes ? a.bytes > b.bytes : naturalLess(a.node->path, b.node->path);
    };
    // A scan's tree comes sorted already; only what a removal reordered needs sorting.
    if (!std::is_sorted(kept.begin(), kept.end(), before)) std::sort(kept.begin(), kept.end(), before);
    copy.children.reserve(kept.size());
    for (const auto& child : kept) copy.children.push_back(trimmed(*child.node, levels - 1, removing));
    return copy;
}

namespace {

// The node's children less the removed ones, with their trimmed bytes, sorted as `trimmed` sorts.
template <typename Out>
void keptChildren(const SizeNode& node, const std::map<std::string, std::int64_t>& removing, Out& out,
                  std::size_t from) {
    for (const auto& child : node.children)
        if (removing.empty() || !removing.contains(child.path))
            out.push_back(Explore::Cut::Item{&child, trimmedBytes(child, removing)});
    const auto before = [](const Explore::Cut::Item& a, const Explore::Cut::Item& b) {
        return a.bytes != b.bytes ? a.bytes > b.bytes : naturalLess(a.node->path, b.node->path);
    };
    // `out` may already hold the runs of other children, so only the part from `from` on is
    // sorted; sorting it all would mix runs that `first` and `count` refer to.
    const auto first = out.begin() + std::ptrdiff_t(from);
    // A scan's tree comes sorted already; only what a removal reordered needs sorting.
    if (!std::is_sorted(first, out.end(), before)) std::sort(first, out.end(), before);
}

}  // namespace

namespace Explore {

Cut cut(const SizeNode& node, const std::map<std::string, std::int64_t>& removing) {
    // Only removals inside the node count; most cuts have none and skip every lookup.
    std::map<std::string, std::int64_t> inside;
    for (auto it = removing.lower_bound(node.path); it != removing.end() && it->first.starts_with(node.path); ++it)
        if (isBelow(it->first, node.path)) inside.insert(*it);

    Cut out{{&node, trimmedBytes(node, inside)}, {}, {}};
    std::vector<Cut::Item> children;
    children.reserve(node.children.size());
    keptChildren(node, inside, children, 0);
    std::int64_t sum = 0;
    for (const auto& child : children) sum = bytes::addCount(sum, child.bytes);
    const std::int64_t total = std::max(sum, out.root.bytes);
    // Must stay the same formula as in `layout`. Files added later can only raise the total and
    // shrink the shares, so a child that gets an arc there has had its children listed here.
    const double divisor = total < 2 ? 1.0 : static_cast<double>(total);
    out.children.reserve(children.size());
    for (const auto& child : children) {
        Cut::Child entry{child, out.grandchildren.size(), 0};
        // The layout reads the children of a child with an arc of its own, and only those.
        if (static_cast<double>(child.bytes) / divisor >= minFraction) {
            keptChildren(*child.node, inside, out.grandchildren, entry.first);
            entry.count = out.grandchildren.size() - entry.first;
        }
        out.children.push_back(entry);
    }
    return out;
}

std::vector<SizeNode> looseFiles(const std::vector<BigFile>& top, std::string_view folder,
                                 const std::map<std::string, std::int64_t>& removing) {
    std::vector<SizeNode> files;
    for (const BigFile& file : top) {
        // The search starts just past the folder's own slash: for "/home/a", the file
        // "/home/a/big" has no further slash and stays, while "/home/a/x/big" is skipped.
        if (!isBelow(file.path, folder) || file.path.find('/', folder.size() + 1) != std::string::npos) continue;
        if (removing.contains(file.path)) continue;
        files.push_back(SizeNode{file.path, bytes::atLeastZero(file.bytes), {}});
    }
    return files;
}

void addFiles(Cut& cut, const std::vector<SizeNode>& files) {
    if (files.empty()) return;
    // The root's bytes are left alone, so the files' share comes out of the remainder: at 1000
    // bytes with folders of 700, adding a file of 200 shrinks it from 300 to 100.
    for (const SizeNode& file : files) cut.children.push_back({{&file, file.bytes}, 0, 0});
    // Moving the children is harmless to their runs, since each carries its own indexes into
    // `grandchildren`, which is not touched.
    std::stable_sort(cut.children.begin(), cut.children.end(), [](const Cut::Child& a, const Cut::Child& b) {
        return a.item.bytes != b.item.bytes ? a.item.bytes > b.item.bytes
                                            : naturalLess(a.item.node->path, b.item.node->path);
    });
}

}  // namespace Explore

}  // namespace quillmoor
