// SPDX-License-Identifier: GPL-3.0-or-later
// The session's state: construction, grouped writes and their signals, the derived values, the
// freed-today counter and the memory of apps moved to the Trash.

#include <algorithm>
#include <ctime>

#include "core/apps/gone_apps.h"
#include "core/findings/item_path_index.h"
#include "core/session/last_batches.h"
#include "core/session/quillmoor_session.h"
#include "support/byte_math.h"
#include "support/log.h"
#include "support/off_main.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

// Handed to TrashedApp::pruned both when the records are loaded and each time new ones are added.
constexpr std::size_t trashedLimit = 200;
// The comparison is strict: an uninstall 119.9 seconds ago is still recent, one exactly 120
// seconds ago is not.
constexpr double recentUninstallSeconds = 120;

// Rounds down rather than towards zero, so a time before 1970 such as -0.5 belongs to second -1.
// localtime_r fills the caller's own struct, so calls on several threads do not share a buffer.
std::tm localDay(Date date) {
    const auto seconds = static_cast<std::time_t>(std::floor(date.unix()));
    std::tm tm{};
    localtime_r(&seconds, &tm);
    return tm;
}

// The day of the year alone would also match the same day a year later, so the year is compared
// too.
bool sameLocalDay(Date a, Date b) {
    const std::tm x = localDay(a);
    const std::tm y = localDay(b);
    return x.tm_year == y.tm_year && x.tm_yday == y.tm_yday;
}

}  // namespace

// Reads deps.queues before deps_ takes deps by move. Members are initialised in the order the
// class declares them, not the order of this list, so queues_ has to stay declared ahead of deps_.
QuillmoorSession::QuillmoorSession(Deps deps, QObject* parent)
    : QObject(parent),
      queues_(deps.queues ? deps.queues : std::make_shared<SessionQueues>()),
      deps_(std::move(deps)),
      batches_(std::make_unique<LastBatches>(*this)) {
    // The fallbacks go into deps_, as deps has been moved from. The clock comes first because
    // storedFreed, the pruning and the midnight timer below all call it.
    if (!deps_.now) deps_.now = &Date::now;
    if (!deps_.scanQueues) deps_.scanQueues = std::make_shared<ScanQueues>();
    if (!deps_.goneApps) deps_.goneApps = std::make_shared<GoneApps>(deps_.home);
    // Has to follow the goneApps fallback, since it captures that pointer. The captured copy keeps
    // the GoneApps object alive for as long as a worker holds this function.
    if (!deps_.programBack)
        deps_.programBack = [gone = deps_.goneApps](const std::string& program) { return gone->isBack(program); };
    book_ = deps_.rules ? deps_.rules() : nullptr;
    if (!book_) book_ = std::make_shared<const RuleBook>();
    const auto empty = std::make_shared<const Findings>();
    // The three start out as one shared empty list and not as null: setFindings and selectionTally
    // dereference findings_ without checking it.
    findings_ = rawFindings_ = beforeClean_ = empty;
    appInventory_ = std::make_shared<const std::vector<AppInfo>>();
    selection_ = std::make_shared<Selection>(Selection::defaultsFor({}));
    freedToday_ = storedFreed();

    if (deps_.defaults) {
        if (const auto data = deps_.defaults->dataValue(trashedAppsKey)) {
            try {
                trashedApps_ = TrashedApp::pruned(trashedAppsFromJson(json::parse(*data)), deps_.now(), trashedLimit);
                // Needs appInventory_ to be set, since it walks it. The inventory is still empty
                // here, so every stored record counts as gone until a real inventory arrives.
                rememberGoneApps();
            } catch (const DecodingError& error) {
                // Decoding happens before the assignment, so a value that cannot be decoded leaves
                // trashedApps_ empty and the session still starts.
                qCWarning(logSession) << "Ignoring the stored trashed apps:" << error.what();
            }
        }
    }
    // The baseline flushSignals compares with, so that isBusyChanged goes out on the first real
    // change.
    busyBefore_ = isBusy();

    // Single shot and armed anew each time, because local days differ in length when the clocks
    // change and a fixed interval would drift off midnight.
    midnight_.setSingleShot(true);
    connect(&midnight_, &QTimer::timeout, this, [this] {
        refreshFreedToday();
        armMidnightTimer();
    });
    armMidnightTimer();
}

// ---- Grouped writes ----------------------------------------------------------------------------

QuillmoorSession::Batch::Batch(QuillmoorSession& session) : session_(session) {
    // Batches nest: only the outermost one, whose end brings the depth back to zero, sends the
    // signals. Slots then run inside that destructor, after all the grouped writes are in place.
    ++session_.batchDepth_;
}

QuillmoorSession::Batch::~Batch() {
    if (--session_.batchDepth_ == 0) session_.flushSignals();
}

// A signal already waiting is not queued again and keeps its first place, so ten writes to one
// value within a batch give one emission. Outside a batch it goes out at once.
void QuillmoorSession::notify(Signal signal) {
    if (std::find(pending_.begin(), pending_.end(), signal) == pending_.end()) pending_.push_back(signal);
    if (batchDepth_ == 0) flushSignals();
}

void QuillmoorSession::flushSignals() {
    // Observers may write again from their slots; those writes flush on their own.
    auto queued = std::exchange(pending_, {});
    // Taken out before anything is emitted, so a slot that calls setPhase starts a record of its
    // own. A phase that changed and came back within one batch compares equal here and is not
    // announced.
    const auto before = std::exchange(phaseBefore_, std::nullopt);
    if (before && !(*before == phase_)) emit phaseChanged(*before);
    for (const Signal signal : queued) emit(this->*signal)();
    // Worked out after the slots have run, because they may have changed the phase or the action
    // count. busyBefore_ is updated before the emit, so a nested flush does not announce the same
    // change twice.
    const bool busy = isBusy();
    if (busy != busyBefore_) {
        busyBefore_ = busy;
        emit isBusyChanged();
    }
}

// Only the first change since the last flush records the earlier phase. Going from A to B to C
// within a batch therefore emits phaseChanged once, with A.
void QuillmoorSession::setPhase(Phase phase) {
    if (phase_ == phase) return;
    if (!phaseBefore_) phaseBefore_ = phase_;
    phase_ = std::move(phase);
    if (batchDepth_ == 0) flushSignals();
}

void QuillmoorSession::setActionsRunning(int count) {
    put(actionsRunning_, count, &QuillmoorSession::actionsRunningChanged);
}

// Sends no signal of its own; callers announce what they derive from the list. The old list goes
// through release, so that its memory is not freed here.
void QuillmoorSession::setRawFindings(SharedFindings raw) {
    release(std::exchange(rawFindings_, std::move(raw)));
    // The index of paths answers only for the list it was built from and lists dropped from it.
    if (pathIndex_ && !pathIndex_->covers(rawFindings_)) release(std::exchange(pathIndex_, nullptr));
}

void QuillmoorSession::setFindings(SharedFindings shown) {
    // The same list again: nothing to announce and nothing to recount.
    if (shown == findings_) return;
    // A new list with equal contents still replaces the old pointer, without findingsChanged. The
    // recount is needed even then, because the tally memo is tied to the list's pointer and not to
    // its contents.
    const bool changed = !(*shown == *findings_);
    release(std::exchange(findings_, std::move(shown)));
    if (changed) notify(&QuillmoorSession::findingsChanged);
    recount();
}

// selectionEdits_ is not raised here. The tally memo and the flip journal are tied to the
// selection object as well as to the count, so a new object is enough to make both out of date.
void QuillmoorSession::installSelection(std::shared_ptr<Selection> selection) {
    const bool changed = selection->selected != selection_->selected;
    release(std::exchange(selection_, std::move(selection)));
    if (changed) notify(&QuillmoorSession::selectionChanged);
    recount();
}

// The batch makes selectionChanged and the byte totals go out together, so a slot does not see new
// ticks beside old totals.
void QuillmoorSession::setSelection(Selection selection) {
    Batch batch(*this);
    installSelection(std::make_shared<Selection>(std::move(selection)));
}

void QuillmoorSession::changeSelection(const std::function<void(Selection&)>& change) {
    Batch batch(*this);
    // A selection handed to a worker stays as it was: change a copy then.
    if (selection_.use_count() > 1) selection_ = std::make_shared<Selection>(*selection_);
    change(*selection_);
    ++selectionEdits_;
    // The journal restarts at this very edit: ticksFlippedSince answers an empty list for the
    // current count and nothing for any earlier one, which tells the asker to look at every tick.
    flipJournal_ = {selection_, selectionEdits_, {}};  // which ticks flipped is not known
    notify(&QuillmoorSession::selectionChanged);
    recount();
}

// For changes that can name the paths they touch: the journal and the tally then follow just those
// paths instead of counting everything again. The change may flip fewer paths than named, but no
// others.
void QuillmoorSession::changeSelection(const std::function<void(Selection&)>& change, std::vector<std::string> paths) {
    Batch batch(*this);
    // A path named twice would be counted as two flips, and the size check below would then fail
    // for a correct change.
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    // Both are asked before the copy and the edit below, since either of those makes the memo look
    // out of date and the copy also parts the journal from selection_.
    const bool tallyWasCurrent = tallyIsCurrent();
    const bool journalWasCurrent = flipJournal_.selection.lock() == selection_;
    std::vector<bool> before;
    before.reserve(paths.size());
    for (const auto& path : paths) before.push_back(selection_->selected.contains(path));
    const std::size_t sizeBefore = selection_->selected.size();

    if (selection_.use_count() > 1) selection_ = std::make_shared<Selection>(*selection_);
    change(*selection_);
    const std::uint64_t edit = ++selectionEdits_;

    std::vector<const std::string*> flipped;
    std::size_t sizeAfter = sizeBefore;
    // Works out the size the selection should now have. With 10 ticks before, one named path
    // ticked and another unticked, 10 is expected; finding 11 means the change reached a path it
    // did not name.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (selection_->selected.contains(paths[i]) == before[i]) continue;
        flipped.push_back(&paths[i]);
        if (before[i])
            --sizeAfter;
        else
            ++sizeAfter;
    }
    // A change that touched more than it said: nothing known can be followed.
    const bool followed = selection_->selected.size() == sizeAfter;
    if (!followed) qCWarning(logSession) << "A tick changed more paths than it named; counting every tick again";

    constexpr std::size_t journalLimit = 256;
    auto& journal = flipJournal_;
    // A fresh journal starts one edit back when this edit was followed. If this is edit 8, it can
    // answer for everything since 7; if it was not followed, only since 8.
    if (!followed || !journalWasCurrent) journal = {selection_, followed ? edit - 1 : edit, {}};
    // The selection may have been copied above. The copy began with the same ticks, so the earlier
    // flips still hold and the journal moves over to it.
    journal.selection = selection_;
    if (followed) {
        for (const std::string* path : flipped) journal.flips.emplace_back(edit, *path);
        // Trims to the newest 128 flips so that trimming is not needed on each edit. With 257
        // entries, 129 go. If the last one dropped belongs to edit 40, the journal answers from 40
        // on, as every flip of edit 41 and later is still there.
        if (journal.flips.size() > journalLimit) {
            const auto drop = journal.flips.begin() + std::ptrdiff_t(journal.flips.size() - journalLimit / 2);
            journal.knownFrom = std::prev(drop)->first;
            journal.flips.erase(journal.flips.begin(), drop);
        }
    }
    // Corrects a copy of the known tally for the flipped paths alone and stores it under the new
    // edit number. This has to come before recount, which then finds the memo current and does not
    // tally the whole list.
    if (followed && tallyWasCurrent) {
        auto tally = *tallyMemo_.tally;
        for (const std::string* path : flipped) selection_->retally(tally, *findings_, *path);
        release(std::exchange(tallyMemo_,
                              {findings_, selection_, edit,
                               std::make_shared<const std::vector<SelectionTally>>(std::move(tally)), findings_})
                    .counted);
    }
    notify(&QuillmoorSession::selectionChanged);
    recount();
}

// No value means the flips are not known, which differs from an empty list, meaning nothing
// flipped. A path ticked at edit 5 and unticked at edit 6 is listed twice when asked since 4.
std::optional<std::vector<std::string>> QuillmoorSession::ticksFlippedSince(std::uint64_t edits) const {
    const auto& journal = flipJournal_;
    if (journal.selection.lock() != selection_ || edits < journal.knownFrom || edits > selectionEdits_)
        return std::nullopt;
    std::vector<std::string> out;
    for (const auto& [edit, path] : journal.flips)
        if (edit > edits) out.push_back(path);
    return out;
}

void QuillmoorSession::recount() {
    std::int64_t selected = 0, reviewable = 0;
    // The pointer returned here may be gone once the loop begins; the memo's own reference keeps
    // the tallies alive. Nothing in the loop may therefore replace tallyMemo_.
    for (const SelectionTally& t : *selectionTally()) {
        selected = bytes::add(selected, t.selectedBytes);
        reviewable = bytes::add(reviewable, t.reviewableBytes);
    }
    put(headlineBytes_, qint64{selected}, &QuillmoorSession::headlineBytesChanged);
    put(reviewableBytes_, qint64{reviewable}, &QuillmoorSession::reviewableBytesChanged);
}

// The edit count is needed beside the two pointers, because changeSelection alters a selection in
// place when nobody else holds it. A list or selection that has been freed locks to null and so
// does not match.
bool QuillmoorSession::tallyIsCurrent() const {
    const auto& memo = tallyMemo_;
    return memo.tally && memo.findings.lock() == findings_ && memo.selection.lock().get() == selection_.get() &&
           memo.edits == selectionEdits_;
}

// Has three ways to an answer: the memo as it is, a tally that starts from the old list and its
// result when only the findings changed, or a full count. The memo's strong reference in counted
// keeps the old list alive for the second way.
std::shared_ptr<const std::vector<SelectionTally>> QuillmoorSession::selectionTally() const {
    if (!tallyIsCurrent()) {
        const auto& memo = tallyMemo_;
        const bool sameTicks = memo.tally && memo.counted && memo.selection.lock().get() == selection_.get() &&
                               memo.edits == selectionEdits_;
        auto tally = std::make_shared<const std::vector<SelectionTally>>(
            sameTicks ? selection_->tally(*findings_, *memo.counted, *memo.tally) : selection_->tally(*findings_));
        release(
            std::exchange(tallyMemo_, {findings_, selection_, selectionEdits_, std::move(tally), findings_}).counted);
    }
    return tallyMemo_.tally;
}

// Announced on each call, without comparing the old and new values.
void QuillmoorSession::setGrowth(std::optional<Growth> growth) {
    growth_ = std::move(growth);
    notify(&QuillmoorSession::growthChanged);
}

void QuillmoorSession::setCleanProgress(std::optional<CleanProgress> progress) {
    put(cleanProgress_, std::move(progress), &QuillmoorSession::cleanProgressChanged);
}

// start() reads zero as no scan begun yet, and leaves the cached scan and the phase alone
// otherwise. The shared copy must be raised along with the count.
void QuillmoorSession::raiseGeneration() {
    ++scanGeneration_;
    sharedGeneration_->store(scanGeneration_);
}

// Frees a large value on the utility queue instead of the calling thread. Callers hand over their
// reference, usually through std::exchange; if another owner remains, dropping this one frees
// nothing and no job is needed.
void QuillmoorSession::release(std::shared_ptr<const void> value) const {
    if (!value || value.use_count() > 1) return;
    utilityTagQueue().async([value = std::move(value)]() mutable { value.reset(); });
}

// ---- Derived values ----------------------------------------------------------------------------

bool QuillmoorSession::isBusy(const Phase& phase, int actionsRunning) {
    return phase.is(Phase::Kind::scanning) || phase.is(Phase::Kind::confirming) || phase.is(Phase::Kind::cleaning) ||
           actionsRunning > 0;
}

// Gives lower-case names, to match the keys of trashedApps_, which are lower-cased when recorded.
// An app without a bundle ID adds nothing, not even its data folders.
std::set<std::string> QuillmoorSession::installedIDs() const {
    std::set<std::string> ids;
    for (const auto& app : *appInventory_) {
        if (!app.bundle.bundleID) continue;
        const std::string id = asciiLower(*app.bundle.bundleID);
        // Uninstalled here: the inventory lists it until it is made again.
        if (uninstalledHere_.contains(id)) continue;
        ids.insert(id);
        // A launcher app's data is named after its program or window class as well.
        if (app.bundle.desktop)
            for (const auto& location : app.data) ids.insert(asciiLower(lastComponent(location.path)));
    }
    return ids;
}

// No value means the leftovers are not locked. start() compares this with the note a cached scan
// was prepared with, and prepares it again if they differ.
std::optional<std::string> QuillmoorSession::leftoverLockNote() const {
    if (inventoryIsCurrent_) return std::nullopt;
    return checkingApps_ ? "Checking apps\u2026" : scanAgainNote;
}

// No value means the inventory is not ready, which is not the same as an empty list. Without an
// appLeftovers finding the grouping still runs, on the trashed apps and left files alone.
std::optional<std::vector<LeftoverGroup>> QuillmoorSession::leftovers() const {
    if (!appInventoryReady_) return std::nullopt;
    std::optional<Finding> finding;
    for (const auto& f : *rawFindings_) {
        if (f.rule.id == "appLeftovers") {
            finding = f;
            break;
        }
    }
    return Leftovers::group(finding, installedIDs(), trashedApps_, leftFiles_);
}

std::map<std::string, Date> QuillmoorSession::recentlyUninstalled() const {
    const Date now = deps_.now();
    std::map<std::string, Date> recent;
    for (const auto& [id, at] : uninstalledAt_)
        if (now.since(at) < recentUninstallSeconds) recent.emplace(id, at);
    return recent;
}

// ---- Freed today -------------------------------------------------------------------------------

std::int64_t QuillmoorSession::storedFreed() const {
    // Anything missing, of the wrong type or dated another local day counts as nothing freed, so
    // yesterday's total needs no clearing.
    if (!deps_.defaults) return 0;
    const auto stored = deps_.defaults->dictionaryValue(freedTodayKey);
    if (!stored) return 0;
    const auto date = stored->find("date");
    if (date == stored->end() || !date->second.get<Date>()) return 0;
    if (!sameLocalDay(*date->second.get<Date>(), deps_.now())) return 0;
    const auto bytes = stored->find("bytes");
    if (bytes == stored->end()) return 0;
    if (const auto* value = bytes->second.get<std::int64_t>()) return *value;
    return 0;
}

void QuillmoorSession::addFreed(std::int64_t bytes) {
    if (bytes < 1) return;
    std::int64_t total = 0;
    // Adds to the stored total and not to freedToday_: just after midnight, before the timer has
    // fired, the stored one already reads as zero. Since bytes is at least 1, an overflow can only
    // be upwards and is held at the largest value.
    if (__builtin_add_overflow(storedFreed(), bytes, &total)) total = INT64_MAX;
    put(freedToday_, qint64{total}, &QuillmoorSession::freedTodayChanged);
    if (deps_.defaults) {
        platform::DefaultsValue::Dictionary stored{{"date", deps_.now()}, {"bytes", total}};
        deps_.defaults->set(freedTodayKey, std::move(stored));
    }
}

void QuillmoorSession::refreshFreedToday() {
    put(freedToday_, qint64{storedFreed()}, &QuillmoorSession::freedTodayChanged);
}

// mktime puts an overlong date right, so 31 January plus one day becomes 1 February, and the -1
// lets it work out summer time for that midnight. At 23:59:58.5 the result is 1500; at midnight
// itself it is the whole day ahead.
std::int64_t QuillmoorSession::msUntilLocalMidnight(Date now) {
    std::tm tm = localDay(now);
    tm.tm_hour = 0;
    tm.tm_min = 0;
    tm.tm_sec = 0;
    tm.tm_mday += 1;
    tm.tm_isdst = -1;
    const std::time_t midnight = std::mktime(&tm);
    const double ms = (static_cast<double>(midnight) - now.unix()) * 1000.0;
    return std::max<std::int64_t>(static_cast<std::int64_t>(std::ceil(ms)), 1);
}

void QuillmoorSession::armMidnightTimer() {
    // A second late rather than early, so the new day has begun when the count is re-read.
    const std::int64_t ms = msUntilLocalMidnight(deps_.now()) + 1000;
    // The cap of 25 hours, 90,000,000 ms, covers the longest usual day and fits the int the timer
    // takes.
    midnight_.start(static_cast<int>(std::min<std::int64_t>(ms, 86'400'000 + 3'600'000)));
}

// ---- Trashed apps ------------------------------------------------------------------------------

void QuillmoorSession::recordTrashed(const std::string& bundleID, const std::string& name) {
    recordTrashed(std::set<std::string>{bundleID}, name);
}

// Each key gets an entry of its own with the same details, replacing any earlier entry whole, its
// program included. The gone names are worked out after the write because they are read from
// trashedApps_.
void QuillmoorSession::recordTrashed(const std::set<std::string>& keys, const std::string& name,
                                     const std::optional<std::string>& program, const std::vector<std::string>& icons) {
    if (keys.empty()) return;
    TrashedApps apps = trashedApps_;
    for (const auto& key : keys) apps[asciiLower(key)] = TrashedApp{name, deps_.now(), program, icons};
    put(trashedApps_, TrashedApp::pruned(apps, deps_.now(), trashedLimit), &QuillmoorSession::trashedAppsChanged);
    rememberGoneApps();
    storeTrashed();
}

void QuillmoorSession::appLeft(const std::string& bundleID, const std::string& name) {
    std::set<std::string> keys{bundleID};
    std::optional<std::string> program;
    std::vector<std::string> icons;
    const std::string wanted = asciiLower(bundleID);
    // Does not stop at the first match: entries sharing the ID all add their names, while the last
    // one decides the program and the icons.
    for (const auto& app : *appInventory_)
        if (app.bundle.desktop && app.bundle.bundleID && asciiLower(*app.bundle.bundleID) == wanted) {
            keys.merge(Leftovers::namesOf(app));
            program = Leftovers::homeProgram(app);
            icons = Leftovers::homeIcons(app);
        }
    // Listed no more (our own uninstall's rescan came first): what was recorded of it stands.
    if (!program)
        if (const auto known = trashedApps_.find(wanted); known != trashedApps_.end() && known->second.program) {
            program = known->second.program;
            icons = known->second.icons;
        }
    recordTrashed(keys, name, program, icons);
    qCInfo(logSession, "%s went to the Trash: recorded with its data folders", bundleID.c_str());
}

void QuillmoorSession::forgetTrashed(const std::set<std::string>& keys) {
    TrashedApps apps = trashedApps_;
    for (const auto& key : keys) apps.erase(asciiLower(key));
    // Callers may pass names that were not recorded, or none; then nothing is announced, worked
    // out again or written.
    if (apps == trashedApps_) return;
    put(trashedApps_, std::move(apps), &QuillmoorSession::trashedAppsChanged);
    rememberGoneApps();
    storeTrashed();
}

void QuillmoorSession::storeTrashed() {
    if (!deps_.defaults) return;
    try {
        deps_.defaults->set(trashedAppsKey, platform::DefaultsValue::data(json::dump(toJson(trashedApps_))));
    } catch (const std::exception& error) {
        qCWarning(logSession) << "Could not store the trashed apps:" << error.what();
        // Removes the older value as well, so that the next start does not bring back a list that
        // no longer holds.
        deps_.defaults->remove(trashedAppsKey);
    }
}

// Derives goneNames_ and leftFiles_ and passes them on, so it has to run after any change to the
// records, the inventory, the uninstalled IDs, the launcher files or programsBack_.
void QuillmoorSession::rememberGoneApps() {
    const std::set<std::string> installed = installedIDs();
    std::set<std::string> recorded;  // GoneApps looks at each program itself whenever it is asked
    std::set<std::string> names;
    std::map<std::string, std::string> programs;
    TrashedApps gone;
    for (const auto& [id, app] : trashedApps_) {
        if (installed.contains(id)) continue;
        recorded.insert(id);
        if (app.program) programs.emplace(id, *app.program);
        // A record whose program is back stays in recorded and programs, where GoneApps can check
        // it again, but is left out of the gone names and the left files.
        if (app.program && programsBack_.contains(*app.program)) continue;
        names.insert(id);
        gone.emplace(id, app);
    }
    goneNames_ = names;
    deps_.goneApps->remember(std::move(recorded), std::move(programs));
    std::set<std::string> shown;  // the icons the listed entries show
    for (const auto& app : *appInventory_)
        if (app.bundle.desktop && app.bundle.bundleID && !uninstalledHere_.contains(asciiLower(*app.bundle.bundleID)))
            shown.insert(app.bundle.desktop->icon);
    leftFiles_ = Leftovers::leftFiles(launcherFiles_, gone, installed, shown);
    deps_.goneApps->rememberLeftFiles(leftFiles_);
}

std::set<std::string> QuillmoorSession::recordedPrograms() const {
    std::set<std::string> programs;
    for (const auto& [id, app] : trashedApps_)
        if (app.program) programs.insert(*app.program);
    return programs;
}

// Touches no session state, so followPrograms can run it on a worker with copies of what it needs.
std::set<std::string> QuillmoorSession::programsBack(const std::set<std::string>& programs,
                                                     const std::function<bool(const std::string&)>& isBack) {
    std::set<std::string> back;
    for (const auto& program : programs)
        if (isBack(program)) back.insert(program);
    return back;
}

QCoro::Task<void> QuillmoorSession::followPrograms() {
    QPointer<QuillmoorSession> self(this);
    // The worker gets copies and no pointer to the session, which may be destroyed while the
    // programs are looked for; self is checked after the wait for that reason.
    auto looking = offMain(measureQueue(), [programs = recordedPrograms(), isBack = deps_.programBack] {
        return programsBack(programs, isBack);
    });
    std::set<std::string> back = co_await looking;
    if (!self || back == programsBack_) co_return;
    if (!back.empty()) qCInfo(logSession) << "Gone apps' programs back in their place:" << back.size();
    programsBack_ = std::move(back);
    rememberGoneApps();
}

void QuillmoorSession::followInventory() {
    // Must come first: installedIDs skips these IDs, so an app that the new inventory lists again
    // would still be taken as gone.
    uninstalledHere_.clear();
    // An app listed again (put back, reinstalled) owns its data again: its records go for good.
    const std::set<std::string> installed = installedIDs();
    std::set<std::string> back;
    for (const auto& [id, app] : trashedApps_)
        if (installed.contains(id)) back.insert(id);
    if (!back.empty()) qCInfo(logSession) << "Installed again, no longer gone:" << back.size() << "names";
    forgetTrashed(back);
    // Needed even after forgetTrashed, which returns early when no record was dropped, although
    // the new inventory alone can change the left files.
    rememberGoneApps();
    // The walk matched the data folders against the gone names and left launchers of its start.
    if (goneNames_ != walkedGone_ || leftFiles_ != walkedLeftFiles_) {
        qCInfo(logSession) << "The apps known to be gone changed since the scan; scanning again";
        startRescan(QualityOfService::utility);
    }
}

// ---- Hooks -------------------------------------------------------------------------------------

void QuillmoorSession::sendEvent(TelemetryEvent event) {
    // Queued, so the handler runs in a later turn of the event loop and not inside the code that
    // sent the event. With the session as context, the call is dropped if the session goes first.
    QMetaObject::invokeMethod(
        this,
        [this, event = std::move(event)] {
            if (onEvent) onEvent(event);
        },
        Qt::QueuedConnection);
}

void QuillmoorSession::sendCleanedInBackground(CleanReport report) {
    QMetaObject::invokeMethod(
        this,
        [this, report = std::move(report)] {
            if (onCleanedInBackground) onCleanedInBackground(report);
        },
        Qt::QueuedConnection);
}

void QuillmoorSession::startRescan(QualityOfService priority) {
    // Queued so that the caller finishes its own writes before the scan begins. The task can be
    // dropped because a QCoro coroutine starts at once and keeps running without it.
    QMetaObject::invokeMethod(
        this, [this, priority] { [[maybe_unused]] auto task = rescan(priority); }, Qt::QueuedConnection);
}

}  // namespace quillmoor
