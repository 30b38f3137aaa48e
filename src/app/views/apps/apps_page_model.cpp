// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/views/apps/apps_page_model.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>

#include "app/app_context.h"
#include "app/components/lists/list_cursor.h"
#include "app/components/tasks/session_link.h"
#include "app/components/text/formatters.h"
#include "app/components/text/held_text.h"
#include "app/components/text/key_text.h"
#include "core/apps/apps_model.h"
#include "platform/trash_sound.h"
#include "support/byte_math.h"
#include "support/log.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

// Drives the Apps page: it turns the session's app inventory into list rows, tabs, a detail pane
// and the two confirmations, for clearing caches and for uninstalling. Changes mark the base lists
// stale or schedule a refresh; refresh() then rebuilds what is stale, filters by tab and query,
// settles the selection and updates the pane. The lists hold indexes into the inventory snapshot,
// so a new snapshot needs a rebuild before they are read again. Uninstalls run through the pick
// flow and its route, cache clears through a coroutine here, and both report in one strip.
constexpr double splitBarWidth = 150;

}  // namespace

// The role names fix the order of the values that rebuildBase() and refreshDetail() put in each
// row, so both must change together. pick_ takes ownership of the route while route_ stays as a
// plain pointer for setting plans and outcomes; route_ must therefore be initialised before pick_.
// The route asks for systemName_ through a lambda because the name is filled in later, by
// attachServices().
AppsPageModel::AppsPageModel(QObject* parent)
    : QObject(parent),
      rows_({"name", "path", "total", "lastOpened", "stale", "undated", "lastOpenedHelp", "appWidth", "gap", "showsApp",
             "showsData", "accessibleValue", "icon"}),
      breakdown_({"label", "value", "help"}),
      route_(new UninstallRoute([this] { return systemName_; })),
      pick_([this] { return session_ ? session_->home() : std::string(); }, std::unique_ptr<PickRoute>(route_)) {
    connect(&clearingProgress_, &ActionProgress::changed, this, &AppsPageModel::stripChanged);
    connect(&pick_, &PickFlow::confirmChanged, this, &AppsPageModel::onConfirmChanged);
    connect(&pick_, &PickFlow::busyChanged, this, [this] {
        emit detailChanged();
        emit stripChanged();
    });
    // What moved or came back is hidden or shown through RecentlyMoved; the pane's buttons follow.
    connect(&pick_, &PickFlow::moveEnded, this, &AppsPageModel::invalidate);
    connect(&pick_, &PickFlow::undoEnded, this, &AppsPageModel::invalidate);
}

AppsPageModel::~AppsPageModel() = default;

void AppsPageModel::classBegin() {
    attachServices();
}

// Runs from classBegin() and again from setSession(). A set moved_ marks the work as done, so the
// signals are connected once. A file manager or sound player that is already there is kept.
void AppsPageModel::attachServices() {
    if (moved_) return;  // set by a test (setServices)
    AppContext& context = AppContext::ofViewModel(this);
    moved_ = context.recentlyMoved();
    running_ = context.store<RunningApps>();
    if (!files_) files_ = context.fileManager();
    systemName_ = context.systemName();
    if (!sound_) setTrashSound(context.trashSound());
    pick_.setClock(context.steadyClock());
    clearingProgress_.setClock(context.steadyClock());
    connect(moved_, &RecentlyMoved::changed, this, &AppsPageModel::invalidate);
    // An answer about an app the pane has left is ignored.
    connect(running_, &RunningApps::answered, this, [this](const QString& id) {
        if (id.toStdString() == detailFor_) emit detailChanged();
    });
}

// Works once, before any services are attached, and needs both `moved` and `running`.
// attachServices() then returns at its first line, so the context's clocks, sound and system name
// are not taken. `files` may be null, in which case reveal() does nothing.
void AppsPageModel::setServices(RecentlyMoved* moved, RunningApps* running, platform::FileManager* files) {
    if (moved_ || !moved || !running) return;
    moved_ = moved;
    running_ = running;
    files_ = files;
    connect(moved_, &RecentlyMoved::changed, this, &AppsPageModel::invalidate);
    connect(running_, &RunningApps::answered, this, [this](const QString& id) {
        if (id.toStdString() == detailFor_) emit detailChanged();
    });
}

void AppsPageModel::setSession(QObject* object) {
    if (!takeSession(object, session_, sessionConnections_)) return;
    attachServices();
    if (session_) {
        moved_->follow(session_);
        running_->followSession(session_->appRunningCheck());
        // The generations are synced before the lists are marked stale, so the coming rebuild asks
        // an up-to-date RecentlyMoved which apps to hide.
        const auto scan = [this] {
            moved_->sync(session_->lastScanGeneration(), session_->inventoryGeneration());
            invalidate();
        };
        sessionConnections_
            << connect(session_, &QuillmoorSession::appInventoryChanged, this, &AppsPageModel::onInventoryChanged)
            << connect(session_, &QuillmoorSession::lastScannedChanged, this, scan)
            << connect(session_, &QuillmoorSession::lastScanGenerationChanged, this, scan)
            << connect(session_, &QuillmoorSession::inventoryGenerationChanged, this, scan)
            << connect(session_, &QuillmoorSession::checkingAppsChanged, this, &AppsPageModel::scheduleRefresh)
            << connect(session_, &QuillmoorSession::trashedAppsChanged, this, &AppsPageModel::invalidate)
            << connect(session_, &QuillmoorSession::findingsChanged, this, &AppsPageModel::invalidate)
            << connect(session_, &QuillmoorSession::actionsRunningChanged, this, [this] {
                   emit detailChanged();
                   emit stripChanged();
               });
        // The signals tell only of later changes; the state the session already has is taken over
        // here.
        moved_->sync(session_->lastScanGeneration(), session_->inventoryGeneration());
        inventory_ = session_->appInventorySnapshot();
    } else {
        inventory_.reset();
    }
    pick_.setSession(session_);
    emit sessionChanged();
    // Refreshes at once, because the old rows belong to the previous session's inventory.
    baseStale_ = true;
    refresh();
}

// Two users of one player: the flow gets it for its moves, and runClearCaches() plays sound_
// itself.
void AppsPageModel::setTrashSound(TrashSoundPlayer* sound) {
    sound_ = sound;
    pick_.setSound(sound);
}

// An empty id just clears the focus and leaves the tab and the search alone.
void AppsPageModel::setLeftoverFocus(const QString& id) {
    if (leftoverFocus_ == id) return;
    leftoverFocus_ = id;
    emit leftoverFocusChanged();
    if (id.isEmpty()) return;
    // A request to show one app's leftovers: no search may hide it.
    setQuery(QString());
    setTab(int(AppsRules::Tab::leftovers));
}

// The range check relies on leftovers being the last tab value. No signal is sent here: refresh()
// sees that tab_ differs from toldTab_ and emits tabsChanged.
void AppsPageModel::setTab(int tab) {
    if (tab < 0 || tab > int(AppsRules::Tab::leftovers) || tab == int(tab_)) return;
    tab_ = AppsRules::Tab(tab);
    refresh();
}

void AppsPageModel::setQuery(const QString& query) {
    if (query_ == query) return;
    query_ = query;
    emit queryChanged();
    refresh();
}

void AppsPageModel::onInventoryChanged() {
    if (!session_) return;
    inventory_ = session_->appInventorySnapshot();
    followGoneApp();
    // At once, not on the next turn: the shown rows are indexes into the inventory, and read
    // against a new one they would name another app, or lie past the end of a shorter list.
    baseStale_ = true;
    refresh();
}

// Leaves a sheet alone that already shows a gone app. Missing from the inventory is only a hint;
// showWhatIsLeft() looks on disk before it changes the sheet.
void AppsPageModel::followGoneApp() {
    if (!pick_.confirming() || !sheet_.plan() || sheet_.plan()->gone) return;
    const std::string& id = sheet_.plan()->app.id();
    if (std::any_of(inventory().begin(), inventory().end(), [&](const AppInfo& app) { return app.id() == id; })) return;
    showWhatIsLeft();
}

// Swaps the open sheet's plan for one that covers what the vanished app left behind. Returns true
// when it did so; false means the sheet is unchanged, because there is no plan, the plan is
// refused or already of a gone app, or the app is still on disk.
bool AppsPageModel::showWhatIsLeft() {
    if (!sheet_.plan() || sheet_.plan()->gone || sheet_.plan()->refusal) return false;
    // The few rows of one plan, looked at as the user acts or the app leaves the list.
    const auto exists = [](const std::string& path) {
        struct stat status {};
        return ::lstat(path.c_str(), &status) == 0 || (errno != ENOENT && errno != ENOTDIR);
    };
    if (exists(sheet_.plan()->app.id())) return false;
    qCInfo(logApp) << "apps: the app of the open uninstall sheet is gone; offering what it left";
    UninstallPlan plan = UninstallPlan::leftBy(*sheet_.plan(), exists);
    // The picks and the listed name are taken from the plan before it is moved into the sheet.
    auto picks = picksOf(plan, false);
    const QString listed = displayText(AppsModel::copyName(plan.app, inventory()).whole);
    sheet_.setPlan(std::move(plan), session_ ? session_->home() : std::string(), now(), listed);
    pick_.request(std::move(picks));
    emit confirmChanged();
    // The earlier look was asked for a plan that was not gone, so stillAsked() drops its answer;
    // the new plan needs a look of its own.
    lookAgain();
    return true;
}

// Without a snapshot it refers to a shared empty list, so callers can loop over it without a
// check.
const std::vector<AppInfo>& AppsPageModel::inventory() const {
    static const std::vector<AppInfo> none;
    return inventory_ ? *inventory_ : none;
}

Date AppsPageModel::now() const {
    return now_ ? now_() : Date::now();
}

// The ids of listed apps that RecentlyMoved holds; rebuildBase() leaves them out of the lists
// although the inventory still has them.
std::set<std::string> AppsPageModel::gone() const {
    std::set<std::string> out;
    if (!moved_) return out;
    for (const auto& app : inventory())
        if (moved_->contains(app.id())) out.insert(app.id());
    return out;
}

void AppsPageModel::scheduleRefresh() {
    refreshCall_.schedule();
}

void AppsPageModel::applyPendingRefresh() {
    refreshCall_.flush();
}

// For changes that alter which apps are listed or how. A change that touches only the placeholder,
// such as checkingApps, calls scheduleRefresh() and keeps the base lists.
void AppsPageModel::invalidate() {
    baseStale_ = true;
    scheduleRefresh();
}

// Remakes the index lists and one row for each inventory entry, hidden apps included, so that
// rowCache_[i] belongs to inventory()[i]. Rows of unchanged apps are carried over from the last
// run instead of being worded again.
void AppsPageModel::rebuildBase() {
    baseStale_ = false;
    const Date today = now();
    const RelativeDateTexts dates(today);
    sorted_ = AppsRules::sortedApps(inventory(), gone());
    unused_ = AppsRules::unusedApps(inventory(), sorted_, today);
    // Absent is not the same as zero: without a session, or while it has no leftovers result, the
    // count stays unset.
    leftoverCount_.reset();
    if (session_)
        if (const auto groups = session_->leftovers()) leftoverCount_ = groups->size();
    // Every app's row, made once per inventory: a keystroke only picks among them.
    std::vector<bool> stale(inventory().size(), false);
    for (const std::size_t i : unused_) stale[i] = true;
    // The rows word dates relative to now, so they are reused only within the same minute: 119 s
    // and 61 s both give minute 1, while 120 s gives 2 and all rows are made afresh.
    const qint64 minute = qint64(std::floor(today.unix() / 60));
    std::unordered_map<std::string, MadeRow> made;
    if (minute == madeMinute_) made.swap(madeRows_);
    madeRows_.clear();
    madeMinute_ = minute;
    rowCache_.clear();
    rowCache_.reserve(inventory().size());
    for (std::size_t i = 0; i < inventory().size(); ++i) {
        const AppInfo& app = inventory()[i];
        const QString name = AppsRules::listedName(app, inventory());
        // The name is compared as well as the app, because it depends on the whole inventory:
        // another copy appearing can change how an otherwise unchanged app is listed.
        if (const auto kept = made.find(app.id()); kept != made.end() && kept->second.stale == stale[i] &&
                                                   kept->second.app == app && kept->second.name == name) {
            rowCache_.push_back(kept->second.row);
            // Moves the map node over without copying the row. What stays behind in `made`, such
            // as apps no longer listed, is dropped when the function ends.
            madeRows_.insert(made.extract(kept));
            continue;
        }
        const std::int64_t total = app.totalBytes();
        // The bar splits the total in two: an app of 100 MB with 300 MB in total passes 100 and
        // 200.
        const auto bar = AppsRules::splitBar(app.bundle.bytes, total - app.bundle.bytes, splitBarWidth);
        const QString totalText = AppsRules::sizeText(app);
        const QString opened = AppsRules::lastOpenedText(app.lastOpened, dates);
        rowCache_.push_back(
            {keyText(app.id()),
             {name, displayText(app.bundle.path), totalText, opened, bool(stale[i]), !app.lastOpened.has_value(),
              AppsRules::lastOpenedHelp(app.lastOpened.has_value(), stale[i]), bar.appWidth, bar.gap, bar.showsApp,
              bar.showsData, totalText + QStringLiteral(", last opened ") + opened, AppsRules::iconPath(app)}});
        madeRows_.insert_or_assign(app.id(), MadeRow{app, bool(stale[i]), name, rowCache_.back()});
    }
}

// Runs in a fixed order: base lists, shown indexes, tabs, rows, selection, then the pane, each
// built on the one before. A refresh still scheduled is cancelled first, since this run does its
// work.
void AppsPageModel::refresh() {
    refreshCall_.cancel();
    if (baseStale_) rebuildBase();
    // The leftovers tab also takes the sorted list; only the unused tab has a list of its own.
    shown_ = AppsRules::searched(inventory(), tab_ == AppsRules::Tab::unused ? unused_ : sorted_, query_);

    // Told only on a change: the tab bar rebuilds its segments on each notice, and most inventory
    // refreshes leave the counts as they were.
    auto titles = AppsRules::tabTitles(sorted_.size(), unused_.size(), leftoverCount_);
    const bool placeholder = AppsRules::showsPlaceholder(inventory().empty(), session_ && session_->checkingApps());
    if (titles != titles_ || placeholder != placeholder_ || tab_ != toldTab_) {
        // Stored before the signal, so its receivers read the new values.
        titles_ = std::move(titles);
        placeholder_ = placeholder;
        toldTab_ = tab_;
        emit tabsChanged();
    }

    QList<KeyedListModel::Row> rows;
    rows.reserve(qsizetype(shown_.size()));
    for (const std::size_t i : shown_) rows.push_back(rowCache_[i]);
    rows_.setRows(std::move(rows));
    // Settled after shown_ has changed, because a search or another tab may have hidden the app
    // that was selected.
    selected_ = AppsRules::selectedApp(shownIDs(), chosen_);
    empty_ = AppsRules::emptyState(query_, tab_, AppsRules::undatedApps(inventory(), sorted_));
    emit listChanged();
    refreshDetail();
}

std::vector<std::string> AppsPageModel::shownIDs() const {
    std::vector<std::string> ids;
    ids.reserve(shown_.size());
    for (const std::size_t i : shown_) ids.push_back(inventory()[i].id());
    return ids;
}

// Points into the inventory snapshot, so it must not be kept once the inventory can change; the
// cache dialog and the coroutine take a copy of the app instead. Null when nothing is selected or
// the selected app is not among the shown rows.
const AppInfo* AppsPageModel::selectedApp() const {
    if (!selected_) return nullptr;
    for (const std::size_t i : shown_)
        if (inventory()[i].id() == *selected_) return &inventory()[i];
    return nullptr;
}

void AppsPageModel::refreshDetail() {
    const AppInfo* app = selectedApp();
    const std::string id = app ? app->id() : std::string();
    QList<KeyedListModel::Row> rows;
    if (app) {
        const std::string home = session_ ? session_->home() : std::string();
        for (const auto& group : AppsRules::breakdown(*app))
            rows.push_back({group.label,
                            {group.label, group.bytes ? formatBytes(*group.bytes) : QString(),
                             AppsRules::pathsHelp(group.paths, home)}});
    }
    breakdown_.setRows(std::move(rows));
    // The running check is asked only when the pane turns to another app, not at each refresh.
    // detailFor_ is set first, so that the answer's handler recognises the app.
    if (id != detailFor_) {
        detailFor_ = id;
        checkRunning();
    }
    emit detailChanged();
}

void AppsPageModel::checkRunning() {
    const AppInfo* app = selectedApp();
    if (!app || !running_) return;
    running_->refresh(app->id(), app->bundle.bundleID, UninstallPlan::runsFrom(*app));
}

// Like the other pane texts below, empty when no app is selected.
QString AppsPageModel::detailName() const {
    const AppInfo* app = selectedApp();
    return app ? AppsRules::listedName(*app, inventory()) : QString();
}

QString AppsPageModel::detailPath() const {
    const AppInfo* app = selectedApp();
    return app ? displayText(app->bundle.path) : QString();
}

QString AppsPageModel::detailIcon() const {
    const AppInfo* app = selectedApp();
    return app ? AppsRules::iconPath(*app) : QString();
}

QString AppsPageModel::detailSubtitle() const {
    const AppInfo* app = selectedApp();
    return app ? AppsRules::subtitle(*app, now()) : QString();
}

QString AppsPageModel::detailTotal() const {
    const AppInfo* app = selectedApp();
    return app ? AppsRules::sizeText(*app) : QString();
}

QString AppsPageModel::detailTotalCaption() const {
    const AppInfo* app = selectedApp();
    return app ? AppsRules::totalCaption(*app) : QString();
}

QString AppsPageModel::detailAppBytes() const {
    const AppInfo* app = selectedApp();
    return app ? AppsRules::appSizeText(*app) : QString();
}

QString AppsPageModel::clearCachesText() const {
    const AppInfo* app = selectedApp();
    if (!app || app->clearableCachesBytes() < 1) return {};
    return QStringLiteral("Clear caches \u00B7 %1").arg(formatBytes(app->clearableCachesBytes()));
}

QString AppsPageModel::clearCachesHelp() const {
    const AppInfo* app = selectedApp();
    if (!app) return {};
    const QString name = displayText(app->bundle.name);
    return running() ? QStringLiteral("Quit %1 first").arg(name)
                     : QStringLiteral("Delete the temporary files %1 rebuilds on its own").arg(name);
}

// Adds up what can't be removed over the held cache locations and gives the first one's reason:
// with locations free, held with 3 MB and held with 2 MB, the text covers 5 MB and the cause of
// the second.
QString AppsPageModel::cachesHeldText() const {
    const AppInfo* app = selectedApp();
    if (!app) return {};
    std::int64_t held = 0;
    platform::Hold first;
    for (const auto& location : app->clearableCaches()) {
        if (location.hold.cause == platform::HoldCause::none) continue;
        held = bytes::add(held, location.unremovableBytes);
        if (first.cause == platform::HoldCause::none) first = location.hold;
    }
    return heldText(held, first);
}

bool AppsPageModel::isSystemApp() const {
    const AppInfo* app = selectedApp();
    return app && app->isApple;
}

// Without a session the roots are unknown and passed as absent. The button's wording depends on
// whether the plan would be refused, and on the copy's name when the app is installed more than
// once.
QString AppsPageModel::uninstallButton(bool named) const {
    const AppInfo* app = selectedApp();
    if (!app) return {};
    const auto roots = session_ ? std::optional(session_->appRoots()) : std::nullopt;
    const auto copy = AppsModel::copyName(*app, inventory());
    return AppsRules::uninstallButton(*app, !UninstallPlan::refusalFor(*app, roots), named, displayText(copy.whole),
                                      AppsRules::copyShortName(copy));
}

// An app not yet checked counts as running, so neither a cache clear nor an uninstall can start
// before the answer. quitNote() reads the same unknown as not running, so that nobody is told to
// quit an app that may be closed.
bool AppsPageModel::running() const {
    const AppInfo* app = selectedApp();
    if (!app || !running_) return false;
    return running_->known(app->id()).value_or(true);
}

QString AppsPageModel::quitNote() const {
    const AppInfo* app = selectedApp();
    if (!app || app->isApple || !running_ || !running_->known(app->id()).value_or(false)) return {};
    return QStringLiteral("Quit %1 before uninstalling").arg(displayText(app->bundle.name));
}

// ---- list

void AppsPageModel::select(const QString& key) {
    // A pending refresh is applied first, so the key is matched against the current rows and not
    // against a list about to be replaced.
    applyPendingRefresh();
    // chosen_ keeps what the user asked for, and selected_ is what the shown rows make of it. Each
    // refresh derives selected_ again from chosen_.
    chosen_ = key.toStdString();
    const auto before = selected_;
    selected_ = AppsRules::selectedApp(shownIDs(), chosen_);
    if (selected_ != before) {
        emit listChanged();
        refreshDetail();
    }
}

// Returns false, with nothing changed, when there is no row to step to. cursorMoved follows the
// selection, so its receivers find the pane already on the new app.
bool AppsPageModel::step(bool down) {
    applyPendingRefresh();
    const auto ids = shownIDs();
    const auto next = ListCursor::step(selected_, ids, down);
    if (!next) return false;
    select(keyText(*next));
    emit cursorMoved(keyText(*next));
    return true;
}

void AppsPageModel::reveal(const QString& key) {
    if (!files_ || key.isEmpty()) return;
    // A failure names the app as the list does, not its launcher file.
    const std::string id = key.toStdString();
    // Stays empty when the key is no listed app.
    QString shownAs;
    for (const AppInfo& app : inventory())
        if (app.id() == id) shownAs = AppsRules::listedName(app, inventory());
    revealNotice_.reveal(files_.data(), id, shownAs);
}

// ---- actions

void AppsPageModel::requestClearCaches() {
    const AppInfo* app = selectedApp();
    if (!app || busy() || running()) return;
    // A copy, so the dialog's name and size stay those of the app it was opened for, even if the
    // selection or the inventory changes behind it.
    clearing_ = *app;
    emit confirmChanged();
}

void AppsPageModel::cancelClearCaches() {
    if (!clearing_) return;
    clearing_.reset();
    emit confirmChanged();
}

QString AppsPageModel::cachesTitle() const {
    return clearing_ ? QStringLiteral("Clear %1's caches?").arg(displayText(clearing_->bundle.name)) : QString();
}

QString AppsPageModel::cachesMessage() const {
    if (!clearing_) return {};
    return QStringLiteral("Temporary files %1 rebuilds on its own. They're deleted, not moved to the Trash.")
        .arg(displayText(clearing_->bundle.name));
}

QString AppsPageModel::cachesButton() const {
    return clearing_ ? QStringLiteral("Clear %1").arg(formatBytes(clearing_->clearableCachesBytes())) : QString();
}

// The dialog is closed before busy() is asked again: if other work began while it was open, the
// request is dropped and the user has to ask anew.
void AppsPageModel::confirmClearCaches() {
    if (!clearing_ || !session_) return;
    AppInfo app = std::move(*clearing_);
    clearing_.reset();
    emit confirmChanged();
    if (busy()) return;
    // The pane stays on this app while its new, smaller figures move it down the list.
    chosen_ = app.id();
    // Set before the coroutine starts and reset at its end; the two signals let the strip and the
    // pane follow.
    busy_ = true;
    clearingText_ = QStringLiteral("Clearing %1's caches").arg(displayText(app.bundle.name));
    emit stripChanged();
    emit detailChanged();
    runClearCaches(std::move(app));
}

// Takes the app by value, so it lives in the coroutine's frame while the session works. The page
// may be destroyed during the wait; the guard is therefore checked before any member is touched
// again.
QCoro::Task<> AppsPageModel::runClearCaches(AppInfo app) {
    const QPointer guard(this);
    QPointer<QuillmoorSession> session = session_;
    const QUuid action = clearingProgress_.begin(session);
    auto clearing = session->clearCaches(app, action);
    const CleanReport report = co_await clearing;
    if (!guard) co_return;
    if (!report.failures.empty())
        qCInfo(logApp) << "apps: caches not cleared:" << report.failures.size() << "of" << app.bundle.name.c_str();
    // Each item not cleared says how much of it stayed, and why.
    AppsOutcome::Failures failures;
    const auto format = [](std::int64_t bytes) { return formatBytes(bytes).toStdString(); };
    for (const auto& [path, reason] : report.failures) failures[path] = CleanCopy::skipReason(report, path, format);
    // The outcome is in place before busy_ falls and stripChanged goes out, so the strip passes
    // from progress to result without a gap.
    route_->setOutcome(AppsOutcome::CachesCleared{app.bundle.name, report.deletedBytes, std::move(failures)});
    // Played when at least one byte was deleted, so a clear that freed nothing stays silent.
    if (report.deletedBytes >= 1 && sound_) sound_->play();
    busy_ = false;
    clearingProgress_.end();
    pick_.refresh();
    emit stripChanged();
    emit detailChanged();
}

// Narrower than busy_: true only while the session also has progress for this very action.
bool AppsPageModel::clearing() const {
    return busy_ && !clearingProgress_.action().isNull() && session_ &&
           session_->cleanProgressOf(clearingProgress_.action());
}

// Opens the sheet for the selected app and moves nothing yet. The refusals known at once are put
// into the plan before it is shown; lookAgain() adds the slower findings to the open sheet.
void AppsPageModel::requestUninstall() {
    const AppInfo* app = selectedApp();
    if (!app || busy() || running() || app->isApple || !session_) return;
    // An app removed elsewhere (a package, a snap, a Flatpak app) opens the sheet too: it says who
    // removes the app and offers only its data.
    UninstallPlan plan(*app, session_->appRoots());
    // What the uninstall's gate would refuse where it lies is shown, never offered.
    plan.holdBack(session_->uninstallRefusals(plan));
    // Every row, so the sheet opens even with none ticked yet (its Move stays off).
    auto picks = picksOf(plan, false);
    sheet_.setPlan(std::move(plan), session_->home(), now(), displayText(AppsModel::copyName(*app, inventory()).whole));
    pick_.request(std::move(picks));
    emit confirmChanged();
    lookAgain();
}

// Two waits, first for other copies of the app, then for rows that can't be moved whole. The sheet
// may close or change during either, so stillAsked() is checked after both.
QCoro::Task<> AppsPageModel::lookAgain() {
    if (!session_ || !sheet_.plan()) co_return;
    const QPointer guard(this);
    // A copy: the sheet's own plan can be replaced while this waits.
    const UninstallPlan asked = *sheet_.plan();
    // Only into the sheet it was asked for: the same app, still (or again) gone or not.
    const auto stillAsked = [&] {
        return guard && sheet_.plan() && sheet_.plan()->id() == asked.id() && sheet_.plan()->gone == asked.gone;
    };
    auto looking = session_->copiesOf(asked.app);
    const std::vector<std::string> copies = co_await looking;
    if (!stillAsked()) co_return;
    if (!copies.empty()) {
        qCInfo(logApp) << "apps: another copy of the app of the open uninstall sheet keeps its data";
        sheet_.keepForCopies();
    }
    std::vector<std::string> rows;
    for (const auto& item : asked.items) rows.push_back(item.path);
    auto walking = session_->heldRows(std::move(rows));
    const std::map<std::string, std::string> held = co_await walking;
    if (!stillAsked() || held.empty()) co_return;
    qCInfo(logApp) << "apps: the open uninstall sheet holds back" << held.size() << "rows a move can't take whole";
    sheet_.holdBack(held);
}

// Cancelling the flow may already close the sheet through onConfirmChanged(); closeSheet() then
// finds no plan and returns.
void AppsPageModel::cancelUninstall() {
    pick_.cancel();
    closeSheet();
}

// Closes in two steps. The first signal goes out while the plan is still there, so the sheet's
// texts can still be read as it closes; then the plan is dropped and a second signal follows.
// sheetClosing_ stops a receiver of the first signal from starting the same close again.
void AppsPageModel::closeSheet() {
    if (!sheet_.plan() || sheetClosing_) return;
    sheetClosing_ = true;
    emit confirmChanged();
    sheetClosing_ = false;
    // Closed by what the signal set off (its own onClosed may have emptied it already).
    if (!sheet_.plan()) return;
    sheet_.setPlan(std::nullopt, {}, now());
    emit confirmChanged();
}

// With tickedOnly, a row must be both ticked and measured: of three rows, one unticked and one
// ticked but not yet measured, a single pick remains. Without it all three are returned.
std::vector<PickFlow::Pick> AppsPageModel::picksOf(const UninstallPlan& plan, bool tickedOnly) {
    std::vector<PickFlow::Pick> picks;
    for (const auto& item : plan.items) {
        if (tickedOnly && !(item.selected && item.measured)) continue;
        FindingItem finding;
        finding.path = item.path;
        finding.name = item.label;
        finding.bytes = item.bytes;
        picks.push_back({std::move(finding), {item.path, item.bytes, false, std::nullopt, false, false}});
    }
    return picks;
}

void AppsPageModel::onConfirmChanged() {
    // The flow's sheet closed (the move began): the sheet closes, then forgets its plan.
    if (!pick_.confirming() && sheet_.plan()) {
        closeSheet();
        return;
    }
    emit confirmChanged();
}

void AppsPageModel::confirmUninstall() {
    if (!sheetOpen() || !sheet_.canMove() || !session_) return;
    // Other work began while the sheet was open: the request is cancelled, not queued.
    if (busy()) {
        pick_.cancel();
        return;
    }
    // The app went since the sheet opened: the sheet says so and the user chooses again.
    if (showWhatIsLeft()) return;
    // A copy, because the start of the move closes the sheet and drops its plan. The route gets it
    // before move() is called.
    const UninstallPlan plan = *sheet_.plan();
    route_->setPlan(plan);
    // The flow moves the rows as the sheet left them.
    pick_.request(picksOf(plan, true));
    pick_.move();
}

// One button with two meanings: after NeedsPermission it reads "Reveal in Files" and shows the
// bundle; otherwise it is "Undo" or "Try Again", and both put the pending batch back.
void AppsPageModel::stripAction() {
    if (const auto& outcome = route_->outcome())
        if (const auto* refused = std::get_if<AppsOutcome::NeedsPermission>(&*outcome)) {
            reveal(keyText(refused->bundlePath));
            return;
        }
    pick_.undo();
}

}  // namespace quillmoor
