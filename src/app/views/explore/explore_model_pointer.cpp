// SPDX-License-Identifier: GPL-3.0-or-later
// The explore model's pointer and zoom: hover and focus on the chart and the list, the chart's and
// the list's keys, the breadcrumb and the zoom itself.
#include <QTimer>

#include "explore_model.h"

namespace quillmoor {

// Turns the newest spot of the trail into an index into the chart's segments, or -1 when nothing
// is to be marked. A row is matched by its path among the ring-zero arcs, so a row without an arc
// there gives -1.
int ExploreModel::chartHovered() const {
    const HoverTrail::Spot* spot = trail_.newest();
    if (!spot) return -1;
    switch (spot->kind) {
        case HoverTrail::Spot::Kind::arc:
            return spot->arc;
        case HoverTrail::Spot::Kind::row:
            return ExploreRules::ringZeroIndex(chart_.segments(), spot->path).value_or(-1);
        case HoverTrail::Spot::Kind::rest:
            return restIndex().value_or(-1);
    }
    return -1;
}

std::optional<int> ExploreModel::newestArc() const {
    const HoverTrail::Spot* spot = trail_.newest();
    if (!spot || spot->kind != HoverTrail::Spot::Kind::arc) return std::nullopt;
    return spot->arc;
}

// The rest arc is the ring-zero segment with neither path nor parent. A pathless segment that does
// have a parent is skipped here; refreshHover() reads it out as the "Other" of that parent.
std::optional<int> ExploreModel::restIndex() const {
    const auto& segments = chart_.segments();
    for (std::size_t i = 0; i < segments.size(); ++i)
        if (segments[i].ring == 0 && !segments[i].path && !segments[i].parent) return int(i);
    return std::nullopt;
}

bool ExploreModel::otherLit() const {
    const auto arc = newestArc();
    // The test of arc comes first because two empty optionals compare equal: with nothing hovered
    // and no rest arc on the chart, the comparison alone would answer true.
    return arc && arc == restIndex();
}

bool ExploreModel::restLit() const {
    const HoverTrail::Spot* spot = trail_.newest();
    return hasRest() && ((spot && spot->kind == HoverTrail::Spot::Kind::rest) || otherLit());
}

// Starts from an arc spot only: while a row or the rest is the newest spot, newestArc() is empty
// and no arc is passed on to light a row.
QString ExploreModel::litKey() const {
    const auto lit = ExploreRules::lit(newestArc(), chart_.segments());
    return lit ? ExploreRules::rowKey(*lit) : QString();
}

// Rebuilds the read-out from the newest spot, whichever source entered it. Each change to the
// trail is followed by a call here, or the line would go on describing the earlier spot. A spot
// that no longer resolves leaves item empty, and hoverLine() is then asked for the line without
// one.
void ExploreModel::refreshHover() {
    const auto& segments = chart_.segments();
    std::optional<std::pair<std::optional<std::string>, std::int64_t>> item;
    std::string otherIn;
    bool rest = false;
    using Kind = HoverTrail::Spot::Kind;
    const HoverTrail::Spot* spot = trail_.newest();
    // A spot keeps only a number, while the segments change with the folder in view, so the index
    // is checked against the present chart before it is used.
    if (spot && spot->kind == Kind::arc && spot->arc >= 0 && spot->arc < int(segments.size())) {
        const auto& s = segments[std::size_t(spot->arc)];
        item.emplace(s.path, s.bytes);
        if (!s.path && s.parent) otherIn = *s.parent;
    } else if (spot && spot->kind == Kind::row) {
        // The index stored with the spot is a hint that spares a search through a long list. It
        // counts only if that row still has the same path: if row 3 now holds another folder, the
        // path is looked up again, and -1 leaves item empty.
        const bool hinted = spot->at >= 0 && spot->at < rows_.count() && rows_.path(spot->at) == spot->path;
        const int i = hinted ? spot->at : rows_.indexOfPath(spot->path);
        if (i >= 0) item.emplace(std::string(rows_.path(i)), rows_.row(i).bytes);
    } else if (spot && spot->kind == Kind::rest && hasRest()) {
        rest = true;
    }
    const std::string_view inView = node_ ? std::string_view(node_->path) : rootPath_;
    hoverLine_ = rest ? ExploreRules::restLine(restLabel_, rest_, rootPath_, inView)
                      : ExploreRules::hoverLine(item, rootPath_, atRoot_, inView, otherIn, otherHolds_);
    // What is read out says why it won't move, whether the pointer or the list's cursor is on it:
    // the row's own text may be cut, its help tag needs a pointer.
    if (item && item->first && hoverLine_.note.isEmpty()) {
        const std::string& path = *item->first;
        // The gate's answer for the path comes first; only without one is the reason used that
        // check() stored when a tick of this path was refused.
        auto why = refusalOf(path);
        if (!why)
            if (const auto it = problems_.find(path); it != problems_.end()) why = it->second;
        if (why) hoverLine_.note = ExploreRules::wontMove(*why);
    }
    hoverShown_ = fitted();
    emit hoverChanged();
}

QString ExploreModel::fitted() const {
    if (hoverLine_.name.isEmpty()) return {};
    // Unlaid (no width yet), the name is whole.
    if (hoverWidth_ <= 0) return hoverLine_.name;
    const QStringList parts = hoverLine_.parts.isEmpty() ? QStringList{hoverLine_.name} : hoverLine_.parts;
    // Each candidate name is measured together with the lead and the tail, as all three share the
    // two lines. A name that would fit alone can still be cut.
    return ExploreRules::fitName(parts, [&](const QString& name) {
        return ExploreRules::fitsInLines(hoverLine_.lead, name, hoverLine_.tail, hoverFont_, hoverWidth_, 2);
    });
}

// Signals only when the cut name differs, so a resize that leaves the same text causes no hover
// update. refreshHover() signals regardless, since the rest of the line may have changed.
void ExploreModel::fitHover() {
    const QString shown = fitted();
    if (shown == hoverShown_) return;
    hoverShown_ = shown;
    emit hoverChanged();
}

void ExploreModel::setHoverWidth(qreal width) {
    // qFuzzyCompare() is relative and can't usefully compare with zero, which is a real value here
    // (no width yet). Adding 1 to both sides moves the comparison away from zero.
    if (qFuzzyCompare(width + 1, hoverWidth_ + 1)) return;
    hoverWidth_ = width;
    emit fitChanged();
    fitHover();
}

void ExploreModel::setHoverFont(const QFont& font) {
    if (font == hoverFont_) return;
    hoverFont_ = font;
    emit fitChanged();
    fitHover();
}

// A negative index means the pointer is on no arc. Moves within one arc end early: indexes 4, 4, 4
// refresh the line once. The chart's pointer has a source of its own in the trail, so leaving the
// chart doesn't remove what the keyboard or the list entered.
void ExploreModel::pointChart(int index) {
    using Source = HoverTrail::Source;
    const HoverTrail::Spot* now = trail_.of(Source::chartPointer);
    if (index < 0) {
        if (!now) return;
        trail_.leave(Source::chartPointer);
    } else {
        if (now && now->arc == index) return;
        trail_.enter(Source::chartPointer, HoverTrail::Spot::ofArc(index));
    }
    refreshHover();
}

void ExploreModel::hoverRest(bool hovered) {
    using Source = HoverTrail::Source;
    if (hovered == (trail_.of(Source::restPointer) != nullptr)) return;
    if (hovered)
        trail_.enter(Source::restPointer, HoverTrail::Spot::ofRest());
    else
        trail_.leave(Source::restPointer);
    refreshHover();
}

void ExploreModel::hoverRow(const QString& key, int at) {
    if (key.isEmpty())
        trail_.leave(HoverTrail::Source::rowPointer);
    else
        trail_.enter(HoverTrail::Source::rowPointer, HoverTrail::Spot::ofRow(ExploreRules::rowPath(key), at));
    refreshHover();
}

void ExploreModel::leaveRow(const QString& key) {
    if (key.isEmpty()) return;
    // The path goes along with the leave, so it names the row being left, unlike hoverRow() with
    // an empty key, which leaves without naming one.
    trail_.leave(HoverTrail::Source::rowPointer, ExploreRules::rowPath(key));
    refreshHover();
}

// The keyboard is on the chart's focused arc, or the list's cursor row, only while it has focus:
// reached by Tab (or a click) it reads out what its focus ring is on, as an arrow to it would, with
// why it won't move; left, it no longer speaks for the keyboard.
void ExploreModel::setMapFocused(bool focused) {
    if (mapFocused_ == focused) return;
    mapFocused_ = focused;
    // Losing focus takes the spot out of the trail but keeps focused_, so coming back by Tab reads
    // out the same arc, unless a zoom has reset it meanwhile.
    if (!focused)
        trail_.leave(HoverTrail::Source::chartKeys);
    else if (focused_ && *focused_ >= 0 && *focused_ < int(chart_.segments().size()))
        trail_.enter(HoverTrail::Source::chartKeys, HoverTrail::Spot::ofArc(*focused_));
    refreshHover();
}

void ExploreModel::setListFocused(bool focused) {
    if (listFocused_ == focused) return;
    listFocused_ = focused;
    // A cursor whose row is no longer in the list gives -1, and gaining focus then enters no spot.
    const int i = focused && cursor_ ? rows_.indexOf(*cursor_) : -1;
    if (!focused)
        trail_.leave(HoverTrail::Source::listCursor);
    else if (i >= 0)
        trail_.enter(HoverTrail::Source::listCursor, HoverTrail::Spot::ofRow(std::string(rows_.path(i)), i));
    refreshHover();
}

void ExploreModel::tapChart(bool centre, int index) {
    if (centre) {
        zoomOut();
        return;
    }
    activate(index);
}

void ExploreModel::activate(int index) {
    const auto& segments = chart_.segments();
    // Segments without a path, such as the rest arc, have no folder to open, so a tap on them does
    // nothing. Files do have a path; zoom() turns those away.
    if (index < 0 || index >= int(segments.size()) || !segments[std::size_t(index)].path) return;
    zoom(*segments[std::size_t(index)].path, true);
}

void ExploreModel::chartKey(int key) {
    static const std::map<int, ExploreRules::Key> keys{
        {KeyLeft, ExploreRules::Key::left},    {KeyRight, ExploreRules::Key::right},
        {KeyUp, ExploreRules::Key::up},        {KeyDown, ExploreRules::Key::down},
        {KeyReturn, ExploreRules::Key::enter}, {KeyEscape, ExploreRules::Key::escape}};
    const auto it = keys.find(key);
    if (it == keys.end()) return;
    // The parts of the outcome are applied in this order because zoom() clears the whole trail at
    // once: a focus entered before it would be lost. The segments stay as they are throughout,
    // since the folder itself changes only in a later event.
    const auto outcome = ExploreRules::key(it->second, focused_, chart_.segments());
    if (outcome.zoomOut) zoomOut();
    if (outcome.zoom) zoom(*outcome.zoom, true);
    if (outcome.clearFocus) {
        focused_.reset();
        trail_.leave(HoverTrail::Source::chartKeys);
        refreshHover();
    }
    if (outcome.focus) {
        focused_ = outcome.focus;
        trail_.enter(HoverTrail::Source::chartKeys, HoverTrail::Spot::ofArc(*outcome.focus));
        refreshHover();
    }
}

void ExploreModel::zoom(std::string target, bool inward) {
    if (shownFiles_.contains(target)) return;  // a file has nothing inside to map
    zoomingIn_ = inward;
    // Cleared right away, not with the folder change, so that no spot of the folder being left is
    // still read out while the change is pending.
    trail_.clear();
    refreshHover();
    // The folder changes after the event that asked for it; a model gone by then does nothing.
    QTimer::singleShot(0, this, [this, target = std::move(target)] {
        // An empty path_ stands for the root, except in the whole-disk view, where the root
        // folder's path is kept as a target of its own.
        if (target == rootPath_ && !wholeDisk_)
            path_.reset();
        else
            path_ = target;
        // The old index means nothing on the new chart. With the keyboard on the chart, focus
        // starts at the first segment; otherwise no arc has it.
        focused_ = mapFocused_ ? std::optional(0) : std::nullopt;
        refresh();
    });
}

void ExploreModel::zoomOut() {
    // The chain ends with the folder in view, so the entry before it is the folder one step out.
    // For home, Documents, Work this zooms to Documents; a chain of one has nowhere to go.
    if (chain_.size() >= 2) zoom(chain_[chain_.size() - 2], false);
}

void ExploreModel::openCrumb(const QString& key) {
    const std::string path = ExploreRules::rowPath(key);
    if (!chain_.empty() && path == chain_.back()) return;
    zoom(path, false);
}

// ---- the list

void ExploreModel::zoomInto(const QString& key) {
    zoom(ExploreRules::rowPath(key), true);
}

void ExploreModel::setCursor(const QString& key) {
    std::optional<QString> next;
    if (!key.isEmpty()) next = key;
    if (next == cursor_) return;
    cursor_ = next;
    // Sent before the focus test below, so the cursor's change is announced even when the list has
    // no keyboard focus and the trail stays untouched.
    emit cursorChanged();
    // A tick moves the cursor too: while the list has focus, the keyboard is on that row now.
    if (!listFocused_) return;
    const int i = cursor_ ? rows_.indexOf(*cursor_) : -1;
    if (i >= 0)
        trail_.enter(HoverTrail::Source::listCursor, HoverTrail::Spot::ofRow(std::string(rows_.path(i)), i));
    else
        trail_.leave(HoverTrail::Source::listCursor);
    refreshHover();
}

// Answers whether the key was used. It is not when there is no row to step to, no cursor, or a
// cursor whose row has left the list.
bool ExploreModel::listKey(int key) {
    if (key == KeyUp || key == KeyDown) {
        // By index: a list of 100,000 rows makes no key but the one it moves to.
        const auto next =
            ExploreRules::stepCursor(cursor_ ? rows_.indexOf(*cursor_) : -1, rows_.count(), key == KeyDown);
        if (!next) return false;
        const QString nextKey = rows_.key(*next);
        setCursor(nextKey);
        // Entered here as well, because setCursor() returns early for an unchanged key and leaves
        // the trail alone while the list lacks focus. An arrow key reads out its row in both
        // cases.
        trail_.enter(HoverTrail::Source::listCursor, HoverTrail::Spot::ofRow(std::string(rows_.path(*next)), *next));
        refreshHover();
        emit cursorMoved(nextKey);
        return true;
    }
    if (key != KeySpace && key != KeyReturn) return false;
    if (!cursor_) return false;
    const int i = rows_.indexOf(*cursor_);
    if (i < 0) return false;
    if (key == KeyReturn) {
        zoomInto(*cursor_);
        return true;
    }
    const auto row = rows_.row(i);
    // Space on a refused or covered row changes nothing but still counts as used, so true is
    // returned below.
    if (!refusalOf(std::string(row.path)) && !row.covered) toggle(rows_.key(i));
    return true;
}

}  // namespace quillmoor
