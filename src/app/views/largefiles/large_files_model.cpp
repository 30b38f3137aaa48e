// SPDX-License-Identifier: GPL-3.0-or-later
#include "large_files_model.h"

#include <algorithm>
#include <iterator>

#include "app/app_context.h"
#include "app/components/lists/list_cursor.h"
#include "app/components/tasks/session_link.h"
#include "app/components/text/encoded_path.h"
#include "app/components/text/formatters.h"
#include "app/components/text/row_key.h"
#include "core/findings/pick.h"
#include "platform/trash.h"
#include "support/byte_math.h"
#include "support/log.h"
#include "support/off_main.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {
// Drives the large-files screen: it filters and sorts the scan's files into rows, looks up when
// each was last opened, and has ticked files checked before they can move. Filter changes call
// refresh() at once, while signals from the session and the moved-items store schedule it. The
// lookup pass and the tick check are coroutines that compare a generation or a token after
// waiting, since the list or the tick may have changed meanwhile. A ticked file enters picks_ only
// when its check ends without a refusal, and requestMove() needs that for the whole selection.
constexpr std::size_t mergeEvery = 25;

template <typename T, std::size_t N>
int indexIn(const T (&choices)[N], T value) {
    // A value that is not among the choices falls through to index 0, the first choice.
    for (std::size_t i = 0; i < N; ++i)
        if (choices[i] == value) return int(i);
    return 0;
}

}  // namespace

LargeFilesModel::LargeFilesModel(QObject* parent)
    : QObject(parent),
      rows_(LargeFileRows::Texts{
          [this](const std::string& path) { return displayText(LargeFiles::location(path, homePath())); },
          [this](const BigFile& file) {
              const auto it = use_.find(file.path);
              // A file without an entry in use_ has had no answer yet, and the rules are given
              // none for it.
              return LargeFilesRules::lastOpenedCell(it == use_.end() ? std::nullopt : std::optional(it->second),
                                                     file.modified, now(), calendar_);
          },
          [this](const std::string& path) { return refusalOf(path); },
          [this](const std::string& path) -> std::optional<std::string> {
              const auto it = problems_.find(path);
              return it == problems_.end() ? std::nullopt : std::optional(it->second);
          }}) {
    // movable() depends on busy(), so the selection's readers are told again when that changes.
    connect(&pick_, &PickFlow::busyChanged, this, &LargeFilesModel::refreshSelection);
    // What the sheet listed is unticked, moved or not.
    connect(&pick_, &PickFlow::moveEnded, this, [this](const std::vector<std::string>& submitted) {
        for (const auto& path : submitted) untick(path);
        refreshSelection();
        scheduleRefresh();
    });
}

// A pass or a check awaiting an answer stops at its guard.
LargeFilesModel::~LargeFilesModel() = default;

void LargeFilesModel::classBegin() {
    attachServices();
}

// Called from classBegin and again from setSession, so the services are there whichever runs
// first; once moved_ is set, later calls do nothing.
void LargeFilesModel::attachServices() {
    if (moved_) return;  // set by a test (setServices)
    AppContext& context = AppContext::ofViewModel(this);
    moved_ = context.recentlyMoved();
    lastOpened_ = context.store<LastOpened>();
    pick_.setSound(context.trashSound());
    pick_.setClock(context.steadyClock());
    // A file manager or Trash folder set earlier is kept.
    if (!files_) files_ = context.fileManager();
    if (homeTrash_.empty()) homeTrash_ = platform::homeTrashFolder();
    watchMoved();
}

// What the store holds decides which files are listable.
void LargeFilesModel::watchMoved() {
    listableStale_ = true;
    connect(moved_, &RecentlyMoved::changed, this, [this] {
        // Only marked here: the listable files are rebuilt inside the next refresh.
        listableStale_ = true;
        scheduleRefresh();
    });
}

void LargeFilesModel::setServices(RecentlyMoved* moved, LastOpened* lastOpened) {
    // Works only before any services are attached, and only with both given; otherwise the call is
    // ignored.
    if (moved_ || !moved || !lastOpened) return;
    moved_ = moved;
    lastOpened_ = lastOpened;
    watchMoved();
}

void LargeFilesModel::setSession(QObject* object) {
    if (!takeSession(object, session_, sessionConnections_)) return;
    attachServices();
    // attachServices returns early when setServices supplied the services, so the Trash folder may
    // still be empty here.
    if (homeTrash_.empty()) homeTrash_ = platform::homeTrashFolder();
    if (session_) {
        moved_->follow(session_);
        sessionConnections_
            << connect(session_, &QuillmoorSession::extrasChanged, this, &LargeFilesModel::scheduleRefresh)
            << connect(session_, &QuillmoorSession::lastScannedChanged, this, &LargeFilesModel::onScanResult)
            << connect(session_, &QuillmoorSession::lastScanGenerationChanged, this,
                       [this] { moved_->sync(session_->lastScanGeneration(), session_->inventoryGeneration()); })
            << connect(session_, &QuillmoorSession::lastScanStartedChanged, this, [this] {
                   // The rule book is replaced as a scan starts.
                   refusals_.clear();
                   // Both texts come from refusalOf, whose cache was just emptied, so the next
                   // read asks the session again.
                   rows_.notifyRolesChanged(-1, {LargeFileRows::refusal, LargeFileRows::help});
               });
        lastOpened_->sync(session_->lastScanned());
        moved_->sync(session_->lastScanGeneration(), session_->inventoryGeneration());
    }
    pick_.setSession(session_);
    emit sessionChanged();
    refresh();
}

// Empty until a scan's extras are held.
std::string LargeFilesModel::homePath() const {
    return extras_ ? extras_->tree.path : std::string();
}

void LargeFilesModel::onScanResult() {
    if (!session_) return;
    // Dates looked up before this scan may be old by now: asked again, shown until answered.
    lastOpened_->sync(session_->lastScanned());
    // Only fresh_ is emptied: it decides what the pass asks, while use_ keeps the old answers for
    // the cells.
    fresh_.clear();
    // Without this, a scan that finds the same paths would match passKey_ and no pass would ask
    // for new dates.
    passStale_ = true;
    moved_->sync(session_->lastScanGeneration(), session_->inventoryGeneration());
    if (!problems_.empty()) {
        problems_.clear();
        rows_.notifyRolesChanged(-1, {LargeFileRows::problem});
    }
    scheduleRefresh();
}

// ---- filters

int LargeFilesModel::thresholdIndex() const {
    return indexIn(LargeFilesRules::thresholds, threshold_);
}

void LargeFilesModel::setThresholdIndex(int index) {
    // An index outside the choices, such as -1 for no selection, leaves the filter as it is.
    if (index < 0 || index >= int(std::size(LargeFilesRules::thresholds))) return;
    const auto next = LargeFilesRules::thresholds[index];
    if (next == threshold_) return;
    threshold_ = next;
    emit filtersChanged();
    refresh();
}

int LargeFilesModel::kindIndex() const {
    return indexIn(LargeFilesRules::kinds, kind_);
}

void LargeFilesModel::setKindIndex(int index) {
    if (index < 0 || index >= int(std::size(LargeFilesRules::kinds))) return;
    const auto next = LargeFilesRules::kinds[index];
    if (next == kind_) return;
    kind_ = next;
    emit filtersChanged();
    refresh();
}

void LargeFilesModel::setSortIndex(int index) {
    // Index 1 sorts by last opened; any other index sorts by size.
    const auto next = index == 1 ? LargeFiles::Sort::lastOpened : LargeFiles::Sort::size;
    if (next == sort_) return;
    sort_ = next;
    emit filtersChanged();
    refresh();
}

// ---- the list

void LargeFilesModel::scheduleRefresh() {
    refreshCall_.schedule();
}

void LargeFilesModel::applyPendingRefresh() {
    refreshCall_.flush();
}

void LargeFilesModel::refresh() {
    // This run does the work of a refresh still waiting, so that one is dropped.
    refreshCall_.cancel();
    auto extras = session_ ? session_->extras() : nullptr;
    // Ticks are compared while extras_ still holds the old result, so this must come before it is
    // replaced. With either side missing there is nothing to compare and the ticks stay.
    if (extras != extras_ && extras_ && extras) {
        // A rescan: a ticked file that changed since would be refused by the gate, and counted
        // wrong in the footer until then.
        for (const auto& path : LargeFilesRules::changedTicks(checked_, extras_->topFiles, extras->topFiles)) {
            qCInfo(logApp) << "large files: unticked a file that changed since it was ticked";
            untick(path);
        }
    }
    // Taken before extras_ changes; location texts depend on homePath(), which is empty without
    // extras.
    const bool hadExtras = extras_ != nullptr;
    if (extras != extras_) listableStale_ = true;
    extras_ = std::move(extras);
    if (listableStale_) refreshListable();

    std::vector<std::size_t> picked;  // before sorting: what the pass asks in this order
    picked.reserve(listable_.size());
    for (std::size_t i = 0; i < listable_.size(); ++i)
        if (LargeFiles::passes(listable_[i], threshold_, kind_)) picked.push_back(i);
    // Sorted by sortUse_, the answers as they stood when a pass last ended, not by use_, so rows
    // don't change places while batches come in.
    const std::vector<std::size_t> order = LargeFiles::order(listable_, picked, sort_, sortUse_);
    listed_.clear();
    listed_.reserve(order.size());
    // listedNow_ and answered_ run parallel to listable_. unanswered_ counts the listed files
    // without an answer: 40 listed with 10 answered gives 30, which merge() then counts down.
    std::fill(listedNow_.begin(), listedNow_.end(), 0);
    unanswered_ = 0;
    QList<LargeFileRows::Row> rows;
    rows.reserve(qsizetype(order.size()));
    for (const std::size_t i : order) {
        const BigFile& file = listable_[i];
        listed_.push_back(file);
        listedNow_[i] = 1;
        if (!answered_[i]) ++unanswered_;
        // The tick comes from checked_, so a ticked file that a filter hid returns ticked.
        rows.append({listableKeys_[qsizetype(i)], file, checked_.contains(file.path)});
    }
    rows_.setRows(std::move(rows));
    if (hadExtras != (extras_ != nullptr)) rows_.notifyRolesChanged(-1, {LargeFileRows::location});
    refreshSummary();
    refreshSelection();
    // Compares the paths in their order before sorting, so a new sort alone starts no pass while a
    // changed filter or list does.
    const auto samePassKey = [&] {
        if (picked.size() != passKey_.size()) return false;
        for (std::size_t k = 0; k < picked.size(); ++k)
            if (listable_[picked[k]].path != passKey_[k]) return false;
        return true;
    };
    // When all paths are fresh, restartPass may call refresh() again through passEnded(). That
    // inner run finds passStale_ cleared and the key equal, so it goes no deeper.
    if (extras_ && (passStale_ || !samePassKey())) restartPass(picked);
}

void LargeFilesModel::refreshListable() {
    listableStale_ = false;
    listableAt_.clear();  // views into the files about to go
    listableKeys_.clear();
    listable_.clear();
    if (extras_ && moved_) {
        std::set<std::string> gone;
        // Paths the store holds as moved are left out of the list.
        for (const auto& [path, bytes] : moved_->paths()) gone.insert(path);
        listable_ =
            LargeFilesRules::listable(extras_->topFiles, extras_->tree.path, homeTrash_, moved_->returned(), gone);
    }
    listableKeys_.reserve(qsizetype(listable_.size()));
    listableAt_.reserve(listable_.size());
    answered_.assign(listable_.size(), 0);
    listedNow_.assign(listable_.size(), 0);
    for (std::size_t i = 0; i < listable_.size(); ++i) {
        const std::string& path = listable_[i].path;
        listableKeys_.append(rowKey(path));
        listableAt_.emplace(path, i);
        // Positions have changed, so the answered flags are derived again from use_, which is kept
        // by path.
        answered_[i] = use_.contains(path);
    }
}

// A listable file that the filters hide has a position but a flag of 0, so it counts as not
// listed.
bool LargeFilesModel::isListed(const std::string& path) const {
    const auto it = listableAt_.find(path);
    return it != listableAt_.end() && listedNow_[it->second];
}

void LargeFilesModel::refreshSummary() {
    auto summary = LargeFiles::Summary{std::int64_t(listed_.size()), 0, std::nullopt};
    // The full summary needs an answer for every listed file; until then only the count and the
    // bytes are shown.
    if (unanswered_ == 0) {
        summary = LargeFiles::summary(listed_, use_, now(), calendar_);
    } else {
        for (const auto& file : listed_) summary.bytes = bytes::add(summary.bytes, file.bytes);
    }
    summaryText_ = LargeFilesRules::summaryText(summary, threshold_);
    emit listChanged();
}

QString LargeFilesModel::emptyTitle() const {
    return LargeFilesRules::emptyTitle(kind_, threshold_);
}

QString LargeFilesModel::emptyDetail() const {
    return LargeFilesRules::emptyDetail(threshold_);
}

// ---- last opened

void LargeFilesModel::restartPass(const std::vector<std::size_t>& picked) {
    passKey_.clear();
    passKey_.reserve(picked.size());
    for (const std::size_t i : picked) passKey_.push_back(listable_[i].path);
    passStale_ = false;
    // An older pass still waiting sees the new number on its next turn and stops.
    const std::uint64_t generation = ++passGeneration_;
    // Every path answered since the scan (a filter switch): nothing to ask.
    if (std::all_of(passKey_.begin(), passKey_.end(), [&](const std::string& path) { return fresh_.contains(path); }))
        passEnded();
    else
        runPass(generation, passKey_);
}

// Takes the paths by value, because passKey_ may be replaced while this waits.
QCoro::Task<> LargeFilesModel::runPass(std::uint64_t generation, std::vector<std::string> paths) {
    const QPointer guard(this);
    LastOpened* service = lastOpened_;  // the app's: outlives every screen
    // Asked 25 at a time in one trip to the lookup queue; each answer set is merged as it comes.
    std::vector<std::string> ask;
    std::size_t next = 0;
    while (true) {
        ask.clear();
        // Paths already fresh are passed over without filling the batch: 60 paths of which 5 are
        // fresh are asked as 25, 25 and 5.
        for (; next < paths.size() && ask.size() < mergeEvery; ++next)
            if (!fresh_.contains(paths[next])) ask.push_back(paths[next]);
        // Checked before the empty batch ends the loop, so an overtaken pass never reaches
        // passEnded().
        if (generation != passGeneration_) co_return;
        if (ask.empty()) break;
        auto asking = service->dates(ask);
        const auto answers = co_await asking;
        // The screen may be gone after the wait, so this comes before any member is touched.
        if (!guard) co_return;
        LargeFiles::Uses batch;
        for (std::size_t i = 0; i < ask.size() && i < answers.size(); ++i) batch.insert_or_assign(ask[i], answers[i]);
        merge(batch);
    }
    passEnded();
}

// The new answers reach the sort order only here, once for the whole pass; the list is rebuilt
// only if it is sorted by them.
void LargeFilesModel::passEnded() {
    if (sortUseBehind_) {
        sortUse_ = use_;
        sortUseBehind_ = false;
    }
    if (sort_ == LargeFiles::Sort::lastOpened) refresh();
}

void LargeFilesModel::merge(LargeFiles::Uses& batch) {
    if (batch.empty()) return;
    std::vector<std::string> paths;
    paths.reserve(batch.size());
    for (auto& [path, answer] : batch) {
        // Must run before use_ takes the answer, since only a first answer lowers the count: with
        // 3 unanswered, a batch of 2 new answers and 1 repeated leaves 1.
        if (!use_.contains(path) && isListed(path) && unanswered_ > 0) --unanswered_;
        // Set for files the filters hide too, so that the next refresh counts them as answered.
        if (const auto at = listableAt_.find(path); at != listableAt_.end()) answered_[at->second] = 1;
        fresh_.insert(path);
        use_.insert_or_assign(path, answer);
        paths.push_back(path);
    }
    batch.clear();
    sortUseBehind_ = true;
    // Only the cells built from use_ are told; the rows keep their places.
    rows_.notifyRolesChangedForPaths(
        paths, {LargeFileRows::useText, LargeFileRows::useLook, LargeFileRows::stale, LargeFileRows::useHelp});
    refreshSummary();
}

// ---- hover, cursor and keys

QString LargeFilesModel::cursor() const {
    return cursor_ ? rowKey(*cursor_) : QString();
}

QString LargeFilesModel::hovered() const {
    return hovered_ ? rowKey(*hovered_) : QString();
}

void LargeFilesModel::setCursor(const QString& key) {
    std::optional<std::string> next;
    // An empty key clears the cursor.
    if (!key.isEmpty()) next = rowPath(key);
    if (next == cursor_) return;
    cursor_ = std::move(next);
    emit cursorChanged();
    refreshSelection();
}

void LargeFilesModel::setListFocused(bool focused) {
    if (listFocused_ == focused) return;
    listFocused_ = focused;
    emit cursorChanged();
    refreshSelection();
}

void LargeFilesModel::hoverRow(const QString& key, bool entered) {
    const std::string path = rowPath(key);
    if (entered) {
        if (hovered_ == path) return;
        hovered_ = path;
    } else {
        // Leaving one row and entering the next, in either order, ends on the new row.
        if (hovered_ != path) return;
        hovered_.reset();
    }
    emit hoverChanged();
    refreshSelection();
}

// Returns whether the key did something; false means it was left unused.
bool LargeFilesModel::listKey(int key) {
    if (key == KeyUp || key == KeyDown) {
        std::vector<std::string> ids;
        ids.reserve(listed_.size());
        for (const auto& file : listed_) ids.push_back(file.path);
        const auto next = ListCursor::step(cursor_, ids, key == KeyDown);
        if (!next) return false;
        setCursor(rowKey(*next));
        emit cursorMoved(rowKey(*next));
        return true;
    }
    if (key == KeySpace) {
        // An open preview can be closed by Space even when nothing is pointed at or ticked.
        if (!preview_ && !hasTarget()) return false;
        space();
        return true;
    }
    if (key != KeyReturn || !cursor_ || !isListed(*cursor_)) return false;
    toggle(rowKey(*cursor_));
    return true;
}

std::optional<std::string> LargeFilesModel::refusalOf(const std::string& path) const {
    if (!session_) return std::nullopt;
    auto it = refusals_.find(path);
    // The answer is kept even when there is no refusal, so repeated reads of a row ask the session
    // once until a scan starts.
    if (it == refusals_.end()) it = refusals_.emplace(path, session_->pickRefusal(path)).first;
    return it->second;
}

// ---- preview and reveal

std::vector<std::string> LargeFilesModel::targets() const {
    // Listed ticks come first, then the cursor while the list has focus, then the hovered row:
    // with two rows ticked and the cursor on a third, the targets are the two.
    std::vector<std::string> out;
    for (const auto& file : selection()) out.push_back(file.path);
    if (!out.empty()) return out;
    // A cursor or a hover left on a row that has gone (moved, filtered out) points at nothing.
    if (listFocused_ && cursor_ && isListed(*cursor_)) return {*cursor_};
    if (hovered_ && isListed(*hovered_)) return {*hovered_};
    return {};
}

void LargeFilesModel::showPreview(std::vector<std::string> items) {
    // With no items, a preview already open stays as it is.
    if (items.empty()) return;
    previewItems_ = std::move(items);
    preview_ = previewItems_.front();
    emit previewChanged();
}

void LargeFilesModel::look(const QString& key) {
    showPreview({rowPath(key)});
}

void LargeFilesModel::lookTargets() {
    showPreview(targets());
}

void LargeFilesModel::space() {
    if (preview_) {
        closePreview();
        return;
    }
    lookTargets();
}

void LargeFilesModel::stepPreview(int delta) {
    if (!preview_ || delta == 0) return;
    const auto at = std::find(previewItems_.begin(), previewItems_.end(), *preview_);
    if (at == previewItems_.end()) return;
    // Moves one item whatever the size of delta, and stays put at both ends: on the last of 3
    // items, a delta of 5 gives index 3, which is refused.
    const auto index = (at - previewItems_.begin()) + (delta > 0 ? 1 : -1);
    if (index < 0 || index >= std::ptrdiff_t(previewItems_.size())) return;
    preview_ = previewItems_[std::size_t(index)];
    emit previewChanged();
}

void LargeFilesModel::closePreview() {
    if (!preview_) return;
    preview_.reset();
    emit previewChanged();
}

QString LargeFilesModel::previewPath() const {
    if (!preview_) return {};
    return encodedPath(*preview_);
}

void LargeFilesModel::reveal(const QString& key) {
    if (!files_) return;
    revealNotice_.reveal(files_.data(), rowPath(key));
}

void LargeFilesModel::revealTargets() {
    if (!files_) return;
    // Every target selected in one file-manager window.
    revealNotice_.reveal(files_.data(), targets());
}

// ---- ticks

void LargeFilesModel::untick(const std::string& path) {
    checked_.erase(path);
    picks_.erase(path);
    // Without its token, a check still waiting for this path finds itself out of date and ends
    // without effect.
    tickTokens_.erase(path);
    rows_.setChecked(rows_.indexOf(rowKey(path)), false);
}

void LargeFilesModel::toggle(const QString& key) {
    const std::string path = rowPath(key);
    if (checked_.contains(path)) {
        untick(path);
        refreshSelection();
        return;
    }
    const int i = rows_.indexOf(key);
    // Ticking needs a listed row, a session and no known refusal; unticking, handled above, needs
    // none of these.
    if (i < 0 || !session_ || refusalOf(path)) return;
    checked_.insert(path);
    if (problems_.erase(path)) rows_.notifyRolesChanged(i, {LargeFileRows::problem});
    // Each tick gets its own number: ticking, unticking and ticking again gives 1 and then 2, so
    // the first check finds 2 and stops.
    const std::uint64_t token = ++nextToken_;
    tickTokens_[path] = token;
    rows_.setChecked(i, true);
    refreshSelection();
    check(path, rows_.row(i).file.bytes, token);
}

// Waits twice, first for the item to be read on the session's pick queue, then for the gate. After
// each wait it makes sure that the screen still exists and that this very tick still stands.
QCoro::Task<> LargeFilesModel::check(std::string path, std::int64_t bytes, std::uint64_t token) {
    const QPointer guard(this);
    QPointer<QuillmoorSession> session = session_;
    const auto current = [&] {
        const auto it = tickTokens_.find(path);
        return it != tickTokens_.end() && it->second == token;
    };
    if (!session) co_return;
    // Out of reach is not gone: such an item comes back for the gate to refuse.
    auto making = offMain(session->pickQueue(), [path, bytes] { return pickTicked(path, bytes); });
    auto item = co_await making;
    // The session is tested too, since it is used again below and may have ended during the wait.
    if (!guard || !session || !current()) co_return;
    if (!item) {
        // Gone since the scan: hidden until a scan that starts now has ended.
        untick(path);
        moved_->begin(session->scanGeneration());
        moved_->record(path, bytes);
        refreshSelection();
        co_return;
    }
    auto checking = session->checkPick(*item);
    auto refusal = co_await checking;
    if (!guard || !current()) co_return;
    if (refusal) {
        // Untick first, then note the problem by path, so the row shows the reason without its
        // tick until a new tick or scan result clears it.
        untick(path);
        problems_[path] = *refusal;
        qCInfo(logApp) << "large files: the gate refused a tick:" << refusal->c_str();
        rows_.notifyRolesChanged(rows_.indexOf(rowKey(path)), {LargeFileRows::problem});
    } else {
        // This entry is what lets movable() count the file as checked.
        picks_.insert_or_assign(path, std::move(*item));
    }
    refreshSelection();
}

// Goes through the listed files, so ticks hidden by a filter are neither counted nor moved, and
// the result follows the list's order.
std::vector<BigFile> LargeFilesModel::selection() const {
    std::vector<BigFile> out;
    if (checked_.empty()) return out;
    for (const auto& file : listed_)
        if (checked_.contains(file.path)) out.push_back(file);
    return out;
}

void LargeFilesModel::refreshSelection() {
    emit selectionChanged();
}

QString LargeFilesModel::selectionText() const {
    const auto files = selection();
    std::int64_t total = 0;
    for (const auto& file : files) total = bytes::add(total, file.bytes);
    return LargeFilesRules::selectionText(std::int64_t(files.size()), total);
}

QString LargeFilesModel::moveText() const {
    const auto files = selection();
    std::int64_t total = 0;
    for (const auto& file : files) total = bytes::add(total, file.bytes);
    return LargeFilesRules::moveText(std::int64_t(files.size()), total);
}

QString LargeFilesModel::widestMoveText() {
    return LargeFilesRules::moveText(1, widestBytes);
}

bool LargeFilesModel::movable() const {
    const auto files = selection();
    if (files.empty() || busy()) return false;
    // One tick still being checked holds back the whole move: with three files ticked and two in
    // picks_, this is false.
    return std::all_of(files.begin(), files.end(), [&](const BigFile& file) { return picks_.contains(file.path); });
}

// ---- move

void LargeFilesModel::requestMove() {
    if (!movable()) return;
    std::vector<PickFlow::Pick> picks;
    for (const auto& file : selection())
        if (const auto it = picks_.find(file.path); it != picks_.end())
            picks.push_back({it->second, {file.path, file.bytes, false, file.kind, false, false}});
    // The ticks stay until moveEnded names the submitted paths, which are then unticked.
    pick_.request(std::move(picks));
}

}  // namespace quillmoor
