// SPDX-License-Identifier: GPL-3.0-or-later
#include "explore_rules.h"

#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <set>
#include <utility>

#include "app/components/disk/ring_chart.h"
#include "app/components/text/formatters.h"
#include "support/byte_math.h"
#include "support/floor_mod.h"
#include "support/natural_order.h"
#include "support/path_text.h"

namespace quillmoor::ExploreRules {

bool within(std::string_view path, std::string_view folder) {
    return path == folder || (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

std::vector<std::string> rootsOutsideHome(std::vector<std::string> roots, std::string_view home) {
    std::erase_if(roots, [&](const std::string& root) { return within(root, home); });
    return roots;
}

SizeNode wholeDiskRoot(const SizeNode& home, const std::vector<std::string>& roots,
                       const std::map<std::string, SizeNode>& loaded) {
    SizeNode root{"", 0, {}};
    root.children.reserve(roots.size() + 1);
    root.children.push_back(home);
    for (const auto& path : roots) {
        if (auto it = loaded.find(path); it != loaded.end()) root.children.push_back(it->second);
    }
    std::stable_sort(root.children.begin(), root.children.end(), [](const SizeNode& a, const SizeNode& b) {
        return a.bytes != b.bytes ? a.bytes > b.bytes : naturalLess(a.path, b.path);
    });
    for (const auto& child : root.children) root.bytes = bytes::add(root.bytes, bytes::atLeastZero(child.bytes));
    return root;
}

namespace {
bool shaded(const Explore::Segment& segment, bool zoomed) {
    return segment.path && (segment.ring == 1 || zoomed);
}
int rankShade(const Explore::Segment& segment) {
    return floorMod(segment.ring == 1 ? segment.rank + 1 : segment.rank, ExplorePalette::shadeCount);
}
}  // namespace

Tint tint(const Explore::Segment& segment, const std::map<std::string, int>& hues, bool zoomed,
          const std::map<std::string, int>& shades) {
    if (segment.path) {
        int shade = 0;
        if (shaded(segment, zoomed)) {
            const auto kept = shades.find(*segment.path);
            shade = kept != shades.end() ? kept->second : rankShade(segment);
        }
        return {Explore::hue(*segment.path, hues), shade};
    }
    return {std::nullopt, segment.parent ? segment.rank + 1 : 0};
}

std::map<std::string, int> keptShades(const std::vector<Explore::Segment>& segments,
                                      const std::map<std::string, int>& kept, bool zoomed) {
    std::map<std::string, int> shades;
    std::map<std::pair<int, std::optional<std::string>>, std::set<int>> held;  // by ring and parent
    for (const auto& s : segments) {
        if (!shaded(s, zoomed)) continue;
        if (const auto it = kept.find(*s.path); it != kept.end()) {
            shades.emplace(*s.path, it->second);
            held[{s.ring, s.parent}].insert(it->second);
        }
    }
    for (const auto& s : segments) {
        if (!shaded(s, zoomed) || kept.contains(*s.path)) continue;
        auto& siblings = held[{s.ring, s.parent}];
        int shade = rankShade(s);
        if (siblings.contains(shade)) {
            int free = s.ring == 1 ? 1 : 0;
            while (free < ExplorePalette::shadeCount && siblings.contains(free)) ++free;
            if (free < ExplorePalette::shadeCount) shade = free;
        }
        shades.emplace(*s.path, shade);
        siblings.insert(shade);
    }
    return shades;
}

std::map<std::string, int> rankedHues(const std::vector<std::string>& ranked, std::map<std::string, int> stored,
                                      int hues) {
    const std::size_t leading = std::min(ranked.size(), static_cast<std::size_t>(std::max(hues, 0)));
    const std::set<std::string> first(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(leading));
    std::set<int> used;
    for (const auto& [path, hue] : stored) used.insert(hue);
    std::size_t missing = 0;
    for (const auto& path : first) missing += stored.contains(path) ? 0 : 1;
    const auto all = static_cast<std::size_t>(std::max(hues, 0));
    const std::size_t free = used.size() < all ? all - used.size() : 0;
    if (missing > free) {
        std::vector<std::string> spare;
        const std::set<std::string> listed(ranked.begin(), ranked.end());
        for (const auto& [path, hue] : stored)
            if (!listed.contains(path)) spare.push_back(path);
        for (auto it = ranked.rbegin(); it != ranked.rend(); ++it)
            if (!first.contains(*it) && stored.contains(*it)) spare.push_back(*it);
        for (std::size_t i = 0; i < missing - free && i < spare.size(); ++i) stored.erase(spare[i]);
    }
    return Explore::assignHues(ranked, std::move(stored), hues);
}

QString name(std::string_view path, std::string_view home, const std::vector<std::string>& diskRoots) {
    if (path != home && std::find(diskRoots.begin(), diskRoots.end(), path) != diskRoots.end())
        return displayText(path);
    return displayText(lastComponent(path));
}

std::optional<std::string> note(std::string_view path, std::string_view home, const std::vector<Rule>& rules,
                                const Holds& holds) {
    auto spoken = Explore::note(path, home, rules);
    if (!spoken || !spoken->starts_with("hidden")) return spoken;
    const std::string rest = asciiLower(path.substr(home.size() + 1));
    const auto parts = pathComponents(rest);
    const auto wild = [](std::string_view part) { return part.find('*') != std::string_view::npos; };
    const auto held = [&](std::string_view name) { return holds && holds(path, name); };
    std::set<std::string> named;
    for (const auto& rule : rules) {
        if (rule.filter) continue;
        for (const auto& pattern : rule.patterns) {
            const std::string lower = asciiLower(pattern);
            const auto fixed = pathComponents(lower);
            if (fixed.size() < parts.size() || !std::equal(parts.begin(), parts.end(), fixed.begin())) continue;
            if (std::any_of(fixed.begin(), fixed.begin() + std::ptrdiff_t(parts.size()), wild)) continue;
            const std::vector<std::string_view> below(fixed.begin() + std::ptrdiff_t(parts.size()), fixed.end());
            const bool itself = below.empty() || (below.size() == 1 && wild(below[0]));
            const bool inside =
                (below.size() == 1 || (below.size() == 2 && wild(below[1]))) && !wild(below[0]) && held(below[0]);
            if (itself || inside) {
                named.insert(rule.name);
                break;
            }
        }
    }
    if (named.size() == 1) return "hidden \u00B7 " + *named.begin();
    return std::string("hidden");
}

QString label(const Explore::Segment& segment, std::string_view home, const std::vector<std::string>& diskRoots,
              const std::vector<Rule>& rules, const QString& otherText, const Holds& holds) {
    if (!segment.path)
        return segment.parent        ? QStringLiteral("Small items in ") + name(*segment.parent, home, diskRoots)
               : otherText.isEmpty() ? otherRowText(Other{0, 1, true, true})
                                     : otherText;
    QString text = name(*segment.path, home, diskRoots);
    const auto spoken = holds ? note(*segment.path, home, rules, holds) : Explore::note(*segment.path, home, rules);
    if (spoken) text += QStringLiteral(", ") + displayText(*spoken);
    return text;
}

QStringList relativeParts(std::string_view path, std::string_view rootPath) {
    std::string_view rest = path;
    if (!rootPath.empty()) rest = rest.substr(std::min(rootPath.size(), rest.size()));
    QStringList parts;
    for (auto part : pathComponents(rest)) parts << displayText(part);
    return parts;
}

QString relativeName(std::string_view path, std::string_view rootPath) {
    return relativeParts(path, rootPath).join(QStringLiteral(" \u203A "));
}

HoverLine hoverLine(const std::optional<std::pair<std::optional<std::string>, std::int64_t>>& item,
                    std::string_view rootPath, bool atRoot, std::string_view inView, std::string_view otherIn,
                    const QString& holds) {
    if (!item)
        return {atRoot ? QStringLiteral("Click a ring to zoom in") : QStringLiteral("Click the centre to go back"),
                {},
                {},
                {},
                {}};
    const auto& [path, bytes] = *item;
    // The dot goes with the size: a line wrapped after the name never ends on it.
    const QString size = QStringLiteral(" \u00B7\u00A0") + unbreakable(formatBytes(bytes));
    if (!path) {
        // An outer-ring remainder lumps a folder's small items together, not its files.
        if (!otherIn.empty())
            return {QStringLiteral("Hovering: "),
                    QStringLiteral("Small items in ") + relativeName(otherIn, rootPath),
                    size,
                    {},
                    {}};
        // The folder in view's "Other": the folder is the name, what it holds the line under it.
        if (inView.empty()) inView = rootPath;
        if (inView != rootPath)
            return {QStringLiteral("Hovering: Other in "), relativeName(inView, rootPath), size, holds,
                    relativeParts(inView, rootPath)};
        if (rootPath.empty())
            return {QStringLiteral("Hovering: Other on "), QStringLiteral("the whole disk"), size, holds, {}};
        return {QStringLiteral("Hovering: Other in "), QStringLiteral("your home folder"), size, holds, {}};
    }
    return {QStringLiteral("Hovering: "), relativeName(*path, rootPath), size, {}, relativeParts(*path, rootPath)};
}

HoverLine restLine(const QString& label, std::int64_t bytes, std::string_view rootPath, std::string_view inView) {
    const QString size = QStringLiteral(" \u00B7\u00A0") + unbreakable(formatBytes(bytes));
    const QString lead = QStringLiteral("Hovering: ") + label;
    if (inView.empty()) inView = rootPath;
    if (inView != rootPath)
        return {
            lead + QStringLiteral(" in "), relativeName(inView, rootPath), size, {}, relativeParts(inView, rootPath)};
    if (rootPath.empty()) return {lead + QStringLiteral(" on "), QStringLiteral("the whole disk"), size, {}, {}};
    return {lead + QStringLiteral(" in "), QStringLiteral("your home folder"), size, {}, {}};
}

namespace {
// The text in graphemes, so a cut never splits a letter from its marks or a surrogate pair.
QStringList graphemes(const QString& text) {
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype from = 0;
    while (finder.toNextBoundary() != -1) {
        out << text.mid(from, finder.position() - from);
        from = finder.position();
    }
    return out;
}

// `name` cut in its middle to `kept` of its graphemes, the start keeping the odd one; a name
// isolated for its direction stays isolated.
QString cutMiddle(const QStringList& letters, qsizetype kept, bool isolated) {
    const qsizetype head = kept - kept / 2;
    const qsizetype tail = kept / 2;
    QString out =
        letters.mid(0, head).join(QString()) + QChar(0x2026) + letters.mid(letters.size() - tail).join(QString());
    return isolated ? QChar(0x2068) + out + QChar(0x2069) : out;
}
}  // namespace

QString fitName(const QStringList& parts, const std::function<bool(const QString& name)>& fits) {
    if (parts.isEmpty()) return {};
    const QString joint = QStringLiteral(" \u203A ");
    const QString whole = parts.join(joint);
    if (fits(whole)) return whole;
    // The folders give way, the outermost first: what is nearest the item says most about it, and
    // the breadcrumb above shows the way down.
    const QString gone = QString(QChar(0x2026)) + joint;
    for (qsizetype dropped = 1; dropped < parts.size(); ++dropped) {
        const QString shorter = gone + parts.mid(dropped).join(joint);
        if (fits(shorter)) return shorter;
    }
    // Then the name, in its middle: the longest cut that fits, found by halving.
    const QString prefix = parts.size() > 1 ? gone : QString();
    QString name = parts.last();
    const bool isolated = name.size() >= 2 && name.front() == QChar(0x2068) && name.back() == QChar(0x2069);
    if (isolated) name = name.mid(1, name.size() - 2);
    const QStringList letters = graphemes(name);
    qsizetype low = 0;
    qsizetype high = letters.size() - 1;
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (fits(prefix + cutMiddle(letters, mid, isolated)))
            low = mid;
        else
            high = mid - 1;
    }
    return prefix + cutMiddle(letters, low, isolated);
}

bool fitsInLines(const QString& lead, const QString& name, const QString& tail, const QFont& font, qreal width,
                 int lines) {
    if (width <= 0) return false;
    QTextLayout layout(lead + name + tail, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QTextCharFormat strong;
    strong.setFontWeight(QFont::Bold);
    layout.setFormats({QTextLayout::FormatRange{int(lead.size()), int(name.size()), strong}});
    layout.beginLayout();
    int count = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (++count > lines) break;
    }
    layout.endLayout();
    return count <= lines;
}

qreal chartColumnWidth(qreal rowWidth, qreal spacing, qreal listNarrowest) {
    constexpr qreal column = 320;
    const qreal room = std::max<qreal>(0, rowWidth - spacing - listNarrowest);
    return std::min(room, column);
}

Other other(const Explore::Cut& shown, const std::vector<Explore::Segment>& segments,
            const std::set<std::string, std::less<>>& files, const std::optional<FolderContents>& contents) {
    // The children with a ring-0 arc of their own are the named ring-0 segments.
    std::set<std::string_view> arcs;
    for (const auto& s : segments)
        if (s.ring == 0 && s.path) arcs.insert(*s.path);
    // A listed item is a folder when the read found it as one; unread, when the scan did not list
    // it as a file.
    const auto isFolder = [&](const std::string& path) {
        if (contents) return contents->folders.contains(lastComponent(path));
        return !files.contains(path);
    };
    Other out;
    std::int64_t children = 0;
    int listedFiles = 0;
    std::set<std::string_view, std::less<>> listedNames;
    for (const auto& child : shown.children) {
        const std::string& path = child.item.node->path;
        const std::int64_t size = bytes::atLeastZero(child.item.bytes);
        const bool folder = isFolder(path);
        children = bytes::addCount(children, size);
        listedNames.insert(lastComponent(path));
        if (!folder) ++listedFiles;
        if (arcs.contains(path)) continue;
        out.bytes = bytes::addCount(out.bytes, size);
        (folder ? out.folders : out.files) = true;
    }
    out.unlisted = std::max<std::int64_t>(bytes::subtract(bytes::atLeastZero(shown.root.bytes), children), 0);
    out.bytes = bytes::addCount(out.bytes, out.unlisted);
    if (out.unlisted >= 1) {
        if (!contents) {
            // Unread: its own files, or folders too small for the scan's tree.
            out.unlistedFolders = out.unlistedFiles = true;
        } else {
            out.unlistedFolders = std::any_of(contents->folders.begin(), contents->folders.end(),
                                              [&](const std::string& f) { return !listedNames.contains(f); });
            out.unlistedFiles = contents->others > listedFiles;
        }
        out.folders = out.folders || out.unlistedFolders;
        out.files = out.files || out.unlistedFiles;
    }
    return out;
}

QString otherHolds(const Other& other) {
    if (other.folders && other.files) return QStringLiteral("small folders and loose files");
    if (other.folders) return QStringLiteral("small folders");
    if (other.files) return QStringLiteral("loose files");
    return QStringLiteral("the folder itself");
}

QString otherRowText(const Other& other) {
    return QStringLiteral("Other: ") + otherHolds(other);
}

QString restRowText(const Other& other) {
    // The scan's tree leaves out the folders below its threshold, so those are what it names.
    const QString under = QStringLiteral(" under ") + formatBytes(sizeTreeThreshold);
    if (other.unlistedFolders && other.unlistedFiles) return QStringLiteral("Loose files and folders") + under;
    if (other.unlistedFolders) return QStringLiteral("Folders") + under;
    if (other.unlistedFiles) return QStringLiteral("Loose files");
    return QStringLiteral("The folder itself");
}

namespace {
KeyOutcome focusOn(int index) {
    KeyOutcome out;
    out.focus = index;
    return out;
}
}  // namespace

KeyOutcome key(Key key, std::optional<int> focused, const std::vector<Explore::Segment>& segments) {
    const int n = int(segments.size());
    if (key == Key::escape) {
        KeyOutcome out;
        out.zoomOut = true;
        return out;
    }
    const bool valid = focused && *focused >= 0 && *focused < n;
    if (key == Key::enter) {
        KeyOutcome out;
        if (valid) out.zoom = segments[std::size_t(*focused)].path;
        return out;
    }
    if (!valid) {
        if (n > 0) return focusOn(0);
        KeyOutcome out;
        out.clearFocus = true;
        return out;
    }
    const auto& at = segments[std::size_t(*focused)];
    switch (key) {
        case Key::left:
        case Key::right: {
            std::vector<int> ring;
            for (int i = 0; i < n; ++i)
                if (segments[std::size_t(i)].ring == at.ring) ring.push_back(i);
            const auto here = int(std::find(ring.begin(), ring.end(), *focused) - ring.begin());
            const int step = key == Key::right ? 1 : -1;
            return focusOn(ring[std::size_t(floorMod(here + step, int(ring.size())))]);
        }
        case Key::up:
            if (!at.path) return {};
            for (int i = 0; i < n; ++i)
                if (segments[std::size_t(i)].parent == at.path) return focusOn(i);
            return {};
        case Key::down:
            if (!at.parent) return {};
            for (int i = 0; i < n; ++i)
                if (segments[std::size_t(i)].ring == 0 && segments[std::size_t(i)].path == at.parent) return focusOn(i);
            return {};
        case Key::enter:
        case Key::escape:
            break;
    }
    return {};
}

std::optional<std::string> lit(std::optional<int> hovered, const std::vector<Explore::Segment>& segments) {
    if (!hovered || *hovered < 0 || *hovered >= int(segments.size())) return std::nullopt;
    const auto& s = segments[std::size_t(*hovered)];
    return s.ring == 0 ? s.path : s.parent;
}

std::optional<int> ringZeroIndex(const std::vector<Explore::Segment>& segments, std::string_view path) {
    for (std::size_t i = 0; i < segments.size(); ++i)
        if (segments[i].ring == 0 && segments[i].path && *segments[i].path == path) return int(i);
    return std::nullopt;
}

std::optional<QString> stepCursor(const std::optional<QString>& current, const std::vector<QString>& keys, bool down) {
    const auto at = current ? std::find(keys.begin(), keys.end(), *current) : keys.end();
    const auto next = stepCursor(at == keys.end() ? -1 : int(at - keys.begin()), int(keys.size()), down);
    return next ? std::optional(keys[std::size_t(*next)]) : std::nullopt;
}

std::optional<int> stepCursor(int at, int count, bool down) {
    if (count <= 0) return std::nullopt;
    if (at < 0 || at >= count) return down ? 0 : count - 1;
    return down ? std::min(at + 1, count - 1) : std::max(at - 1, 0);
}

QString statusText(int count, std::int64_t bytes, bool readOnly, bool checking) {
    if (count >= 1)
        return QString::number(count) + QStringLiteral(" selected \u00B7 ") + unbreakable(formatBytes(bytes)) +
               (checking ? QStringLiteral(" \u00B7 checking\u2026") : QString());
    if (readOnly) return QStringLiteral("Read-only outside your home folder");
    return QStringLiteral("Tick items to move them to the Trash");
}

QString moveText(int count, std::int64_t bytes) {
    if (count < 1) return QStringLiteral("Move to Trash\u2026");
    return QStringLiteral("Move ") + formatBytes(bytes) + QStringLiteral(" to Trash\u2026");
}

QString wontMove(const std::string& reason) {
    return QStringLiteral("Quillmoor won't move this: ") + displayText(reason) + QStringLiteral(".");
}

QString rowHelp(const std::optional<std::string>& refusal, bool zoomable) {
    const QString zoom = zoomable ? QStringLiteral("Click to zoom in") : QString();
    if (!refusal) return zoom;
    const QString why = wontMove(*refusal);
    return zoomable ? zoom + QStringLiteral(". ") + why : why;
}

}  // namespace quillmoor::ExploreRules
