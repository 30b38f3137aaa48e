// SPDX-License-Identifier: GPL-3.0-or-later
#include "leftovers_model.h"

#include <QQmlEngine>
#include <algorithm>

#include "app/app_context.h"
#include "app/components/lists/list_cursor.h"
#include "app/components/tasks/session_link.h"
#include "app/components/text/formatters.h"
#include "app/components/text/key_text.h"
#include "leftover_rows.h"
#include "support/byte_math.h"
#include "support/log.h"
#include "support/path_text.h"
#include "support/shown_text.h"

namespace quillmoor {

using namespace LeftoverRules;

namespace {

// Builds what the Leftovers page shows from the session's leftover groups, and turns clicks and
// keys into ticks, cursor moves and a set of items to confirm. A change of session, query or focus
// request schedules a refresh, which filters and folds the groups, answers a waiting request,
// rebuilds the rows and then notifies the properties that changed. Handlers that change ticks
// flush a pending refresh first, so they act on current groups. folding_ holds indices into
// *groups_, so the two must be replaced together.
bool matchesQuery(const LeftoverGroup& group, const QString& query) {
    if (query.isEmpty()) return true;
    // A group without an app name is searched by its id instead.
    return decodedText(group.displayName.value_or(group.id)).contains(query, Qt::CaseInsensitive);
}

}  // namespace

// pick_ owns the route; route_ is only a borrowed pointer, kept so that requestClear() can hand it
// the groups. The home lambda reads session_ when it is called, so it follows a later setSession()
// and gives an empty string without a session.
LeftoversModel::LeftoversModel(QObject* parent)
    : QObject(parent),
      groups_(std::make_shared<const std::vector<LeftoverGroup>>()),
      route_(new LeftoversRoute),
      pick_([this] { return session_ ? session_->home() : std::string(); }, std::unique_ptr<PickRoute>(route_)) {
    // Clear and the strip's Undo follow the flow's busy state.
    connect(&pick_, &PickFlow::busyChanged, this, &LeftoversModel::scheduleRefresh);
}

LeftoversModel::~LeftoversModel() = default;

void LeftoversModel::classBegin() {
    if (auto* engine = qmlEngine(this))
        if (auto* context = AppContext::of(engine)) {
            // A file manager set earlier through setFileManager() is kept.
            if (!files_) files_ = context->fileManager();
            pick_.setSound(context->trashSound());
            pick_.setClock(context->steadyClock());
        }
}

void LeftoversModel::setSession(QObject* object) {
    if (!takeSession(object, session_, sessionConnections_)) return;
    if (session_) {
        // The braced list deduces a single pointer type, so a signal with another signature has to
        // be connected outside the loop.
        for (auto signal : {&QuillmoorSession::findingsChanged, &QuillmoorSession::appInventoryChanged,
                            &QuillmoorSession::appInventoryReadyChanged, &QuillmoorSession::trashedAppsChanged,
                            &QuillmoorSession::inventoryScanStartedChanged,
                            &QuillmoorSession::inventoryIsCurrentChanged, &QuillmoorSession::checkingAppsChanged,
                            &QuillmoorSession::summaryChanged, &QuillmoorSession::actionsRunningChanged})
            sessionConnections_ << connect(session_, signal, this, &LeftoversModel::scheduleRefresh);
        sessionConnections_ << connect(session_, &QuillmoorSession::phaseChanged, this,
                                       &LeftoversModel::scheduleRefresh);
    }
    // pick_ gets the session before sessionChanged goes out, so handlers of that signal find both
    // on the same session.
    pick_.setSession(session_);
    emit sessionChanged();
    scheduleRefresh();
}

QObject* LeftoversModel::focusSourceObject() const {
    return focusSource_;
}

void LeftoversModel::setFocusSource(QObject* object) {
    // An object of another type casts to null and so clears the source.
    auto* source = qobject_cast<LeftoverFocusSource*>(object);
    if (source == focusSource_) return;
    // Without this, a replaced source would go on triggering a refresh here.
    if (focusSource_) disconnect(focusSource_, nullptr, this, nullptr);
    focusSource_ = source;
    const auto take = [this] {
        // With no source the request already held stays as it is, which leaves one made by
        // setFocusRequest() in place.
        if (!focusSource_) return;
        const auto& focus = focusSource_->leftoverFocus();
        focus_ = focus ? std::optional(Focus{focus->id.toStdString(), focus->asked}) : std::nullopt;
        scheduleRefresh();
    };
    if (focusSource_) connect(focusSource_, &LeftoverFocusSource::leftoverFocusChanged, this, take);
    // The source may already hold a request, for which no change signal will come.
    take();
    emit sessionChanged();
}

void LeftoversModel::setQuery(const QString& query) {
    if (query == query_) return;
    query_ = query;
    emit sessionChanged();
    scheduleRefresh();
}

void LeftoversModel::setFocusRequest(std::optional<Focus> focus) {
    focus_ = std::move(focus);
    scheduleRefresh();
}

// Clears both copies: if the source kept its own, the next run of the lambda in setFocusSource()
// would bring the request back.
void LeftoversModel::clearFocusRequest() {
    focus_.reset();
    if (focusSource_) focusSource_->clearLeftoverFocus();
}

// ---- derived state

void LeftoversModel::scheduleRefresh() {
    // Several changes in one event-loop turn share a single refresh.
    refreshCall_.schedule();
}

void LeftoversModel::refreshIfPending() {
    refreshCall_.flush();
}

void LeftoversModel::applyPendingRefresh() {
    refreshIfPending();
}

void LeftoversModel::refresh() {
    // This run covers whatever was scheduled, so a direct call doesn't lead to a second one.
    refreshCall_.cancel();
    all_ = session_ ? session_->leftovers() : std::nullopt;
    std::vector<LeftoverGroup> shown;
    if (all_)
        for (const auto& group : *all_)
            if (matchesQuery(group, query_)) shown.push_back(group);
    // Unchanged groups keep their snapshot, so the rows know them unchanged without comparing.
    if (shown != *groups_) groups_ = std::make_shared<const std::vector<LeftoverGroup>>(std::move(shown));
    // Must follow the swap of groups_, since the folding refers to groups by index, and come
    // before applyFocusRequest(), which searches folding_.small.
    folding_ = fold(*groups_, smallExpanded_);

    const std::optional<Date> started = session_ ? session_->inventoryScanStarted() : std::nullopt;
    // The outer optional is empty until the first refresh, so the check runs that time even when
    // no scan has started; afterwards it runs only when the start time changes.
    if (seenInventoryStart_ != std::optional(started)) {
        seenInventoryStart_ = started;
        dropFocusIfNothingLeft();
    }
    applyFocusRequest();
    rebuildRows();
    emitChanges();
}

void LeftoversModel::emitChanges() {
    // Each list of strings is the last state told for one signal. It is stored before the signal
    // goes out, so a handler that leads back here doesn't repeat the same notification.
    const auto tell = [this](QStringList& told, QStringList now, void (LeftoversModel::*notify)()) {
        if (told == now) return;
        told = std::move(now);
        emit(this->*notify)();
    };
    const auto flag = [](bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); };
    tell(toldList_, {state(), flag(smallExpanded_)}, &LeftoversModel::listChanged);
    tell(toldHeader_, {totalText(), countText(), clearText(), clearHelp(), flag(canClear()), flag(checkingApps())},
         &LeftoversModel::headerChanged);
    tell(toldCursor_, {cursor(), flag(listFocused_)}, &LeftoversModel::cursorChanged);
    tell(toldStrip_, {flag(undoWaits()), nothingLeft()}, &LeftoversModel::stripChanged);
}

void LeftoversModel::applyFocusRequest() {
    if (groups_->empty()) return;
    // The key is the requested id followed by the shown group ids. While it stays the same a
    // failed search isn't repeated; a group that appears changes the key, and the request is tried
    // again.
    QStringList key{focus_ ? keyText(focus_->id) : QString()};
    for (const auto& group : *groups_) key << keyText(group.id);
    if (focusKey_ == key) return;
    focusKey_ = key;
    if (!focus_) return;
    const auto index = findGroup(*groups_, focus_->id);
    if (!index) return;  // the list may not hold it yet: the request waits
    clearFocusRequest();
    const LeftoverGroup& group = (*groups_)[*index];
    // A group inside the closed small row has no row of its own, so the row is unfolded and the
    // ring rebuilt to give the cursor a place to stand.
    if (std::find(folding_.small.begin(), folding_.small.end(), *index) != folding_.small.end() && !smallExpanded_) {
        smallExpanded_ = true;
        folding_ = fold(*groups_, smallExpanded_);
    }
    // Ticks even a group without an app name, which starts unticked; a held group still counts as
    // unticked, because ticked() tests that first.
    choice_[group.id] = true;
    cursor_ = group.id;
    listFocused_ = true;
    emit focusList();
    // Queued because refresh() rebuilds the rows only after this method returns; the index is
    // looked up then, from a copy of the id.
    QMetaObject::invokeMethod(
        this, [this, id = group.id] { emit scrollToRow(rows_.indexOf(keyText(id))); }, Qt::QueuedConnection);
}

void LeftoversModel::dropFocusIfNothingLeft() {
    if (!session_) return;
    // Searches all_ and not the filtered groups, so a group hidden by the query still counts as
    // left behind.
    if (!dropsFocus(focus_, session_->checkingApps(), session_->inventoryScanStarted(),
                    all_.value_or(std::vector<LeftoverGroup>{})))
        return;
    // Copied first, because clearFocusRequest() empties focus_.
    const std::string id = focus_->id;
    clearFocusRequest();
    nothingLeft_ = nothingLeftName(id, session_->trashedApps());
    qCInfo(logApps) << "leftovers: nothing left behind by" << keyText(id);
}

void LeftoversModel::rebuildRows() {
    rows_.build(groups_, folding_, choice_, smallExpanded_, session_ ? session_->home() : std::string(), now_());
}

// The pointers lead into *groups_ and hold only until a refresh replaces it, so use them before
// calling refresh().
std::vector<const LeftoverGroup*> LeftoversModel::smallGroups() const {
    std::vector<const LeftoverGroup*> out;
    for (std::size_t i : folding_.small) out.push_back(&(*groups_)[i]);
    return out;
}

const LeftoverGroup* LeftoversModel::groupOf(const std::string& id) const {
    for (const auto& group : *groups_)
        if (group.id == id) return &group;
    return nullptr;
}

bool LeftoversModel::isTicked(const std::string& id) const {
    const auto* group = groupOf(id);
    return group && ticked(choice_, *group);
}

QString LeftoversModel::state() const {
    if (!groups_->empty()) return QStringLiteral("list");
    // "looking" covers both an unknown list and a scan that has no summary yet. "none" is also the
    // answer when the query filters out every group.
    if (!all_ || (session_ && session_->phase().is(QuillmoorSession::Phase::Kind::scanning) && !session_->summary()))
        return QStringLiteral("looking");
    return QStringLiteral("none");
}

QString LeftoversModel::totalText() const {
    std::int64_t total = 0;
    for (const auto& group : *groups_) total = bytes::add(total, group.bytes());
    return formatBytes(total);
}

QString LeftoversModel::countText() const {
    return countLine(clearableCount(*groups_));
}

QString LeftoversModel::clearText() const {
    std::int64_t total = 0;
    for (const auto& group : *groups_)
        if (ticked(choice_, group)) total = bytes::add(total, group.bytes());
    return clearTitle(total);
}

QString LeftoversModel::clearHelp() const {
    if (!session_) return {};
    // The qualifier is needed: inside the class, the member of the same name hides the free
    // function.
    return LeftoverRules::clearHelp(session_->phase().is(QuillmoorSession::Phase::Kind::ready),
                                    session_->checkingApps(), session_->inventoryIsCurrent());
}

bool LeftoversModel::canClear() const {
    if (!session_ || busy()) return false;
    if (!session_->phase().is(QuillmoorSession::Phase::Kind::ready) || !session_->inventoryIsCurrent()) return false;
    // One ticked group with items is enough; ticked groups without items would leave nothing to
    // move.
    for (const auto& group : *groups_)
        if (ticked(choice_, group) && !group.items.empty()) return true;
    return false;
}

void LeftoversModel::setListFocused(bool focused) {
    if (focused == listFocused_) return;
    listFocused_ = focused;
    // Focus changes no row, so the properties are told without a refresh.
    emitChanges();
}

bool LeftoversModel::undoWaits() const {
    return busy() || !session_ || !session_->phase().is(QuillmoorSession::Phase::Kind::ready);
}

// ---- ticks and keyboard

void LeftoversModel::moveCursor(const std::string& id) {
    cursor_ = id;
    listFocused_ = true;
    emit focusList();
}

void LeftoversModel::toggleGroup(const QString& key) {
    refreshIfPending();
    const auto* group = groupOf(key.toStdString());
    if (!group) return;
    // Stores the opposite of the tick in effect, not of the stored choice, so the first click on a
    // group ticked by default unticks it.
    choice_[group->id] = !ticked(choice_, *group);
    refresh();
}

void LeftoversModel::tapGroup(const QString& key) {
    refreshIfPending();
    if (!groupOf(key.toStdString())) return;
    moveCursor(key.toStdString());
    toggleGroup(key);
}

void LeftoversModel::tapSmall() {
    refreshIfPending();
    if (!folding_.folded) return;
    moveCursor(smallRowID());
    smallExpanded_ = !smallExpanded_;
    refresh();
}

void LeftoversModel::toggleSmall() {
    refreshIfPending();
    toggleAll(choice_, smallGroups());
    refresh();
}

bool LeftoversModel::listKey(int key) {
    refreshIfPending();
    if (key == KeySpace || key == KeyReturn) {
        // False leaves the key unused, as when there is no cursor or its group has been filtered
        // out.
        if (!cursor_) return false;
        if (*cursor_ == smallRowID()) {
            toggleSmall();
            return true;
        }
        const auto* group = groupOf(*cursor_);
        if (!group) return false;
        choice_[group->id] = !ticked(choice_, *group);
        refresh();
        return true;
    }
    if (key != KeyUp && key != KeyDown) return false;
    // Steps through the ring only, so groups inside a closed small row are passed over.
    const auto next = ListCursor::step(cursor_, folding_.ring, key == KeyDown);
    if (!next) return false;
    cursor_ = *next;
    // Moving the cursor alters no group or tick, so the rows needn't be rebuilt.
    emitChanges();
    emit scrollToRow(rows_.indexOf(keyText(*next)));
    return true;
}

void LeftoversModel::reveal(const QString& key) {
    // An unknown key, such as the small row's, does nothing.
    const auto* group = groupOf(key.toStdString());
    if (!files_ || !group) return;
    // The group's items selected in one file-manager window.
    std::vector<std::string> paths;
    for (const auto& item : group->items) paths.push_back(item.path);
    revealNotice_.reveal(files_.data(), std::move(paths));
}

// ---- clear and undo

void LeftoversModel::requestClear() {
    refreshIfPending();
    if (!canClear()) return;
    // What the sheet lists is what moves: later changes of the groups never reach it.
    std::vector<LeftoverGroup> confirmed;
    std::vector<PickFlow::Pick> picks;
    for (const auto& group : *groups_) {
        if (!ticked(choice_, group)) continue;
        confirmed.push_back(group);
        // A locked item stays: shown with its reason, never taken.
        for (const auto& item : group.items)
            if (!item.locked)
                picks.push_back({item, {item.path, item.bytes, item.isDirectory, std::nullopt, false, false}});
    }
    // The route gets the whole groups, locked items included, before the flow gets the picks,
    // because it later counts the cleared apps from them.
    route_->setGroups(std::move(confirmed));
    pick_.request(std::move(picks));
    emitChanges();
}

void LeftoversModel::dismissNothingLeft() {
    nothingLeft_.reset();
    refresh();
}

}  // namespace quillmoor
