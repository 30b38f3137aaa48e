// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The explore screen's rules, free of any state: which tree the chart maps, how an arc is
// coloured, the display names and read-out texts, the chart's keys, the list cursor, the footer's
// texts. The view model (explore_model.h) keeps the state and calls these.

#include <QFont>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/components/text/row_key.h"
#include "core/rules/rule.h"
#include "core/scan/scan_extras.h"
#include "core/storage/explore.h"

namespace quillmoor::ExploreRules {

// A row's key from a path and back (shared with the other lists of files).
using quillmoor::rowKey;
using quillmoor::rowPath;

// The listed roots, less the home folder and everything inside it.
std::vector<std::string> rootsOutsideHome(std::vector<std::string> roots, std::string_view home);

// The whole-disk root: path "", the home tree followed by the walked roots (those of `roots` held
// in `loaded`), largest first, equal sizes by path; bytes their sum (saturating).
SizeNode wholeDiskRoot(const SizeNode& home, const std::vector<std::string>& roots,
                       const std::map<std::string, SizeNode>& loaded);

// Hue and shade of an arc: a named arc takes the hue of its top-level folder, shaded on ring 1
// and, once zoomed, on ring 0 as `shades` holds it (by rank when it holds none: rank + 1 on ring 1);
// remainders are grey, the ring-0 one the plain grey of the list's row for them, a ring-1 one
// after its rank.
struct Tint {
    std::optional<int> hue;
    int shade = 0;
    bool operator==(const Tint&) const = default;
};
Tint tint(const Explore::Segment& segment, const std::map<std::string, int>& hues, bool zoomed,
          const std::map<std::string, int>& shades = {});

// The shades of the shaded named arcs (ring 1, and ring 0 once zoomed), kept by path so that a
// folder keeps its colour while it stays on screen, whatever leaves or joins around it: an arc
// in `kept` keeps its shade; a new one takes its rank's shade when no sibling (same ring and
// parent) holds it, else the first shade of the palette none holds (from 1 on ring 1, which its
// parent's colour starts), else its rank's. Arcs no longer shown drop out.
std::map<std::string, int> keptShades(const std::vector<Explore::Segment>& segments,
                                      const std::map<std::string, int>& kept, bool zoomed);

// The hues of the top-level folders `ranked` (largest first) from the `stored` ones: the first
// `hues` of them always hold one, so a folder that grows back among the largest (an undo, a
// rescan) is never left grey. One of them without a hue takes a free one, else the hue of a
// folder no longer listed, else of the smallest listed folder that holds one; every other folder
// keeps its own (Explore::assignHues gives the rest).
std::map<std::string, int> rankedHues(const std::vector<std::string>& ranked, std::map<std::string, int> stored,
                                      int hues);

// The name of a folder: the full path for a whole-disk root other than home, else its last part.
QString name(std::string_view path, std::string_view home, const std::vector<std::string>& diskRoots);
// Whether the item at `path` holds now an entry of this name (lower-cased) directly inside it.
using Holds = std::function<bool(std::string_view path, std::string_view name)>;
// A row's note, as Explore::note gives it, but naming a rule only for what the item is or holds
// now: a rule names a hidden item when the item is what it cleans, or every entry of it is, or it
// holds now the one folder (`holds`) the rule cleans directly inside it. A rule that cleans only a
// part of each entry ("app/*/cache") or a folder further down never names it: the item then holds
// far more than that rule's kind, and once the rule's folder is cleaned away it holds none of it.
std::optional<std::string> note(std::string_view path, std::string_view home, const std::vector<Rule>& rules,
                                const Holds& holds);
// What assistive technology reads for an arc: `otherText` for the inner ring's remainder (its
// "Other: " text), "Small items in Old" (an outer-ring one), or the name with the folder's note
// after ", ".
QString label(const Explore::Segment& segment, std::string_view home, const std::vector<std::string>& diskRoots,
              const std::vector<Rule>& rules, const QString& otherText = {}, const Holds& holds = {});

// The read-out under the chart. `name` is empty when nothing is read out (`lead` is then the hint).
struct HoverLine {
    QString lead;  // "Hovering: ", or the hint
    QString name;  // shown strong
    QString tail;  // separator and size
    QString note;  // a line under it: what the folder's "Other" holds, when that is read out
    // The name as the parts it is cut by (`fitName`): a path's folders and its item's name, or
    // the name whole.
    QStringList parts;
    bool operator==(const HoverLine&) const = default;
};
// `item`: the path (none for a remainder) and bytes of what is read out; none for nothing.
// A remainder's read-out names its folder: the inner ring's is the "Other" of the folder in view
// (`inView`), "Hovering: Other in " and the folder, with what it holds (`holds`) under it; an outer-ring one lumps the
// small items of `otherIn` ("Small items in Downloads › Old").
HoverLine hoverLine(const std::optional<std::pair<std::optional<std::string>, std::int64_t>>& item,
                    std::string_view rootPath, bool atRoot, std::string_view inView = {}, std::string_view otherIn = {},
                    const QString& holds = {});

// The read-out of the list's last row, what has no row of its own: "Hovering: ", what it is (as
// the row says it), " in " and the folder in view (the whole disk "on"), then its size.
HoverLine restLine(const QString& label, std::int64_t bytes, std::string_view rootPath, std::string_view inView);

// The name of a read-out cut as `fits` allows (whether the read-out with that name lays out):
// whole when it fits; else its folders give way first, the outermost first, to "… › "; once the
// folders are gone, the item's own name is cut in its middle, keeping its start and its end, as
// little as fitting needs. A name of one part is cut in its middle straight away.
QString fitName(const QStringList& parts, const std::function<bool(const QString& name)>& fits);
// Whether `lead`, `name` (strong) and `tail` lay out in at most `lines` lines of `width` pixels of
// `font`, wrapped at words (anywhere in a word longer than a line), as the read-out wraps them.
bool fitsInLines(const QString& lead, const QString& name, const QString& tail, const QFont& font, qreal width,
                 int lines);

// The width of the chart's column beside the list in a main row `rowWidth` wide, `spacing` between
// them: the column's fixed 320 px, less what the list needs to keep `listNarrowest` in a small
// window; a large window gives its room to the list.
qreal chartColumnWidth(qreal rowWidth, qreal spacing, qreal listNarrowest);

// What a read of the folder in view found directly in it: the names of its folders (links to
// folders left out) and how many other entries it holds.
struct FolderContents {
    std::set<std::string, std::less<>> folders;
    int others = 0;
    bool operator==(const FolderContents&) const = default;
};

// "Other" of the folder in view, its chart's inner remainder: its items too small for an arc of
// their own (each with its row in the list) and the bytes none of its items holds (its own files
// the scan did not list, and its folders too small for the scan's tree), with what kinds of item
// those are. Only the unlisted bytes have no row: they alone are the list's last row, so the rows
// and that row add up to the folder.
struct Other {
    std::int64_t bytes = 0;
    // The bytes no listed item holds: the list's last row, the only part of "Other" without a row.
    std::int64_t unlisted = 0;
    bool folders = false;          // it holds folders
    bool files = false;            // it holds files lying directly in the folder
    bool unlistedFolders = false;  // the unlisted bytes hold folders too small for the scan's tree
    bool unlistedFiles = false;    // they hold the folder's own files not listed one by one
    bool operator==(const Other&) const = default;
};
// `files`: the listed items known to be files (the scan's large files); `contents`: the folder as
// read, none until it is (what no listed item holds may then be either).
Other other(const Explore::Cut& shown, const std::vector<Explore::Segment>& segments,
            const std::set<std::string, std::less<>>& files = {},
            const std::optional<FolderContents>& contents = std::nullopt);
// What it holds: "small folders and loose files", "small folders", "loose files", or "the folder
// itself" (its own entry, when it holds neither).
QString otherHolds(const Other& other);
// What the chart's remainder is read as: "Other: " and what it holds.
QString otherRowText(const Other& other);
// The list's last row, the unlisted bytes alone: "Loose files and folders under 1 MB" (1 MB the
// scan's smallest folder), "Folders under 1 MB", "Loose files", or "The folder itself".
QString restRowText(const Other& other);
// A path relative to the map's root, its parts joined with " › ".
QString relativeName(std::string_view path, std::string_view rootPath);
// Those parts, outermost first.
QStringList relativeParts(std::string_view path, std::string_view rootPath);

// The chart's keys. Every key is handled; the result says what changes.
enum class Key { left, right, up, down, enter, escape };
struct KeyOutcome {
    std::optional<int> focus;         // the new focused (and hovered) index, when it changes
    bool clearFocus = false;          // an empty chart: focus and hover become none
    std::optional<std::string> zoom;  // zoom in to this path
    bool zoomOut = false;
    bool operator==(const KeyOutcome&) const = default;
};
KeyOutcome key(Key key, std::optional<int> focused, const std::vector<Explore::Segment>& segments);

// The list row a hovered arc lights: a ring-0 arc its own path, a ring-1 arc its parent's.
std::optional<std::string> lit(std::optional<int> hovered, const std::vector<Explore::Segment>& segments);
// The first ring-0 arc of `path` (a hovered list row lights it).
std::optional<int> ringZeroIndex(const std::vector<Explore::Segment>& segments, std::string_view path);

// The next cursor key: one step, staying at both ends; from no cursor (or one not listed) the first
// row going down and the last going up; none for an empty list.
std::optional<QString> stepCursor(const std::optional<QString>& current, const std::vector<QString>& keys, bool down);
// The same by index: the row after `at` (-1 when there is no cursor) in a list of `count` rows.
std::optional<int> stepCursor(int at, int count, bool down);

// The footer: "3 selected · 1.2 GB" (with " · checking…" while the gate still checks a tick),
// "Read-only outside your home folder" or the hint.
QString statusText(int count, std::int64_t bytes, bool readOnly, bool checking = false);
// The move button: "Move to Trash…" with nothing ticked, else "Move 1.2 GB to Trash…".
QString moveText(int count, std::int64_t bytes);
// Why a row won't move, as its help tag and the read-out say it: "Quillmoor won't move this: "
// and the reason (the gate's, known from the path or given when the row was ticked), then ".".
QString wontMove(const std::string& reason);
// A row's help tag; a file's row (not `zoomable`) says only why it won't move.
QString rowHelp(const std::optional<std::string>& refusal, bool zoomable = true);

// True when `path` is `folder` or lies inside it.
bool within(std::string_view path, std::string_view folder);

}  // namespace quillmoor::ExploreRules
