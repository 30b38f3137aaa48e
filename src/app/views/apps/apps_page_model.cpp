// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/views/apps/apps_page_model.h"

#include <QQmlEngine>
#include <cmath>

#include "app/app_context.h"
#include "app/components/lists/list_cursor.h"
#include "app/components/tasks/guarded_task.h"
#include "app/components/tasks/session_link.h"
#include "app/components/text/formatters.h"
#include "platform/trash_sound.h"
#include "support/log.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

constexpr double splitBarWidth = 150;

}  // namespace

AppsPageModel::AppsPageModel(QObject* parent)
    : QObject(parent),
      rows_({"name", "path", "total", "lastOpened", "stale", "undated", "lastOpenedHelp", "appWidth", "gap", "showsApp",
             "showsData", "accessibleValue", "icon"}),
      breakdown_({"label", "value", "help"}) {
    connect(&progress_, &ActionProgress::changed, this, &AppsPageModel::stripChanged);
}

AppsPageModel::~AppsPageModel() = default;

void AppsPageModel::classBegin() {
    attachServices();
}

void AppsPageModel::attachServices() {
    if (moved_) return;
    if (auto* engine = qmlEngine(this)) {
        if (auto* context = AppContext::of(engine)) {
            moved_ = context->recentlyMoved();
            running_ = context->store<RunningApps>();
            if (!files_) files_ = context->fileManager();
            systemName_ = context->systemName();
            playSound_ = [context] { context->trashSound()->play(); };
        }
    }
    if (!moved_) {
        ownMoved_ = std::make_unique<RecentlyMoved>();
        ownRunning_ = std::make_unique<RunningApps>([](const std::string&) { return false; });
        moved_ = ownMoved_.get();
        running_ = ownRunning_.get();
    }
    connect(moved_, &RecentlyMoved::changed, this, &AppsPageModel::invalidate);
    connect(running_, &RunningApps::answered, this, [this](const QString& id) {
        if (id.toStdString() == detailFor_) emit detailChanged();
    });
}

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
            << connect(session_, &QuillmoorSession::lastUninstallChanged, this, &AppsPageModel::refreshStrip)
            << connect(session_, &QuillmoorSession::actionsRunningChanged, this, [this] {
                   emit detailChanged();
                   refreshStrip();
               });
        moved_->sync(session_->lastScanGeneration(), session_->inventoryGeneration());
        inventory_ = session_->appInventorySnapshot();
    } else {
        inventory_.reset();
    }
    emit sessionChanged();
    baseStale_ = true;
    refresh();
    refreshStrip();
}

void AppsPageModel::setLeftoverFocus(const QString& id) {
    if (leftoverFocus_ == id) return;
    leftoverFocus_ = id;
    emit leftoverFocusChanged();
    if (id.isEmpty()) return;
    // A request to show one app's leftovers: no search may hide it.
    setQuery(QString());
    setTab(int(AppsRules::Tab::leftovers));
}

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
    invalidate();
}

const std::vector<AppInfo>& AppsPageModel::inventory() const {
    static const std::vector<AppInfo> none;
    return inventory_ ? *inventory_ : none;
}

Date AppsPageModel::now() const {
    return now_ ? now_() : Date::now();
}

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

void AppsPageModel::settle() {
    refreshCall_.flush();
}

void AppsPageModel::invalidate() {
    baseStale_ = true;
    scheduleRefresh();
}

void AppsPageModel::rebuildBase() {
    baseStale_ = false;
    const Date today = now();
    const RelativeDateTexts dates(today);
    sorted_ = AppsRules::sortedApps(inventory(), gone());
    unused_ = AppsRules::unusedApps(inventory(), sorted_, today);
    leftoverCount_.reset();
    if (session_)
        if (const auto groups = session_->leftovers()) leftoverCount_ = groups->size();
    // Every app's row, made once per inventory: a keystroke only picks among them.
    std::vector<bool> stale(inventory().size(), false);
    for (const std::size_t i : unused_) stale[i] = true;
    const qint64 minute = qint64(std::floor(today.unix() / 60));
    std::unordered_map<std::string, MadeRow> made;
    if (minute == madeMinute_) made.swap(madeRows_);
    madeRows_.clear();
    madeMinute_ = minute;
    rowCache_.clear();
    rowCache_.reserve(inventory().size());
    for (std::size_t i = 0; i < inventory().size(); ++i) {
        const AppInfo& app = inventory()[i];
        if (const auto kept = made.find(app.id());
            kept != made.end() && kept->second.stale == stale[i] && kept->second.app == app) {
            rowCache_.push_back(kept->second.row);
            madeRows_.insert(made.extract(kept));
            continue;
        }
        const std::int64_t total = app.totalBytes();
        const auto bar = AppsRules::splitBar(app.bundle.bytes, total - app.bundle.bytes, splitBarWidth);
        const QString totalText = formatBytes(total);
        const QString opened = AppsRules::lastOpenedText(app.lastOpened, dates);
        rowCache_.push_back(
            {QString::fromStdString(app.id()),
             {displayText(app.bundle.name), displayText(app.bundle.path), totalText, opened, bool(stale[i]),
              !app.lastOpened.has_value(), AppsRules::lastOpenedHelp(app.lastOpened.has_value(), stale[i]),
              bar.appWidth, bar.gap, bar.showsApp, bar.showsData, totalText + QStringLiteral(", last opened ") + opened,
              AppsRules::iconPath(app)}});
        madeRows_.insert_or_assign(app.id(), MadeRow{app, bool(stale[i]), rowCache_.back()});
    }
}

void AppsPageModel::refresh() {
    refreshCall_.cancel();
    if (baseStale_) rebuildBase();
    shown_ = AppsRules::searched(inventory(), tab_ == AppsRules::Tab::unused ? unused_ : sorted_, query_);

    titles_ = AppsRules::tabTitles(sorted_.size(), unused_.size(), leftoverCount_);
    placeholder_ = AppsRules::showsPlaceholder(inventory().empty(), session_ && session_->checkingApps());
    emit tabsChanged();

    QList<KeyedListModel::Row> rows;
    rows.reserve(qsizetype(shown_.size()));
    for (const std::size_t i : shown_) rows.push_back(rowCache_[i]);
    rows_.setRows(std::move(rows));
    selected_ = AppsRules::selectedApp(shownIDs(), chosen_);
    empty_ = AppsRules::emptyState(query_, tab_);
    emit listChanged();
    refreshDetail();
}

std::vector<std::string> AppsPageModel::shownIDs() const {
    std::vector<std::string> ids;
    ids.reserve(shown_.size());
    for (const std::size_t i : shown_) ids.push_back(inventory()[i].id());
    return ids;
}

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
    if (id != detailFor_) {
        detailFor_ = id;
        checkRunning();
    }
    emit detailChanged();
}

void AppsPageModel::checkRunning() {
    const AppInfo* app = selectedApp();
    if (!app || !running_) return;
    running_->refresh(app->id(), app->bundle.bundleID);
}

QString AppsPageModel::detailName() const {
    const AppInfo* app = selectedApp();
    return app ? displayText(app->bundle.name) : QString();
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
    return app ? formatBytes(app->totalBytes()) : QString();
}

QString AppsPageModel::detailAppBytes() const {
    const AppInfo* app = selectedApp();
    return app ? formatBytes(app->bundle.bytes) : QString();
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

bool AppsPageModel::isSystemApp() const {
    const AppInfo* app = selectedApp();
    return app && app->isApple;
}

QString AppsPageModel::uninstallText() const {
    const AppInfo* app = selectedApp();
    return app ? QStringLiteral("Uninstall %1\u2026").arg(displayText(app->bundle.name)) : QString();
}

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
    settle();
    chosen_ = key.toStdString();
    const auto before = selected_;
    selected_ = AppsRules::selectedApp(shownIDs(), chosen_);
    if (selected_ != before) {
        emit listChanged();
        refreshDetail();
    }
}

bool AppsPageModel::step(bool down) {
    settle();
    const auto ids = shownIDs();
    const auto next = ListCursor::step(selected_, ids, down);
    if (!next) return false;
    select(QString::fromStdString(*next));
    emit cursorMoved(QString::fromStdString(*next));
    return true;
}

void AppsPageModel::reveal(const QString& key) {
    if (!files_ || key.isEmpty()) return;
    whenAlive(files_.data(), files_->reveal(key.toStdString()), [](platform::FileManager::Shown) {});
}

// ---- actions

void AppsPageModel::play() {
    if (playSound_) playSound_();
}

void AppsPageModel::requestClearCaches() {
    const AppInfo* app = selectedApp();
    if (!app || busy() || running()) return;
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

void AppsPageModel::confirmClearCaches() {
    if (!clearing_ || !session_) return;
    AppInfo app = std::move(*clearing_);
    clearing_.reset();
    emit confirmChanged();
    if (busy()) return;
    busy_ = true;
    working_ = QStringLiteral("Clearing %1's caches").arg(displayText(app.bundle.name));
    refreshStrip();
    emit detailChanged();
    runClearCaches(std::move(app));
}

QCoro::Task<> AppsPageModel::runClearCaches(AppInfo app) {
    const QPointer guard(this);
    QPointer<QuillmoorSession> session = session_;
    const QUuid action = progress_.begin(session);
    auto clearing = session->clearCaches(app, action);
    const CleanReport report = co_await clearing;
    if (!guard) co_return;
    if (!report.failures.empty())
        qCInfo(logApp) << "apps: caches not cleared:" << report.failures.size() << "of" << app.bundle.name.c_str();
    outcome_ = AppsOutcome::CachesCleared{app.bundle.name, report.deletedBytes, report.failures};
    if (report.deletedBytes >= 1) play();
    busy_ = false;
    progress_.end();
    refreshStrip();
    emit detailChanged();
}

void AppsPageModel::requestUninstall() {
    const AppInfo* app = selectedApp();
    if (!app || busy() || running() || app->isApple || !session_) return;
    // An app removed elsewhere (a package, a snap, a Flatpak app) opens the sheet too: it says who
    // removes the app and offers only its data.
    sheet_.setPlan(UninstallPlan(*app, session_->appRoots()), session_->home(), now());
    emit confirmChanged();
}

void AppsPageModel::cancelUninstall() {
    if (!sheetOpen()) return;
    sheet_.setPlan(std::nullopt, {}, now());
    emit confirmChanged();
}

void AppsPageModel::confirmUninstall() {
    if (!sheet_.plan() || !sheet_.canMove()) return;
    UninstallPlan plan = *sheet_.plan();
    cancelUninstall();
    if (busy() || !session_) return;
    busy_ = true;
    working_ = QStringLiteral("Moving %1 to the Trash").arg(displayText(plan.app.bundle.name));
    refreshStrip();
    emit detailChanged();
    runUninstall(std::move(plan));
}

QCoro::Task<> AppsPageModel::runUninstall(UninstallPlan plan) {
    const QPointer guard(this);
    QPointer<QuillmoorSession> session = session_;
    const QUuid action = progress_.begin(session);
    const std::string id = plan.app.id();
    // An app removed elsewhere only had its data moved: the outcome must not say the app went.
    const std::string name = plan.refusal ? plan.app.bundle.name + "'s data" : plan.app.bundle.name;
    // What moved reaches the app's RecentlyMoved through the session, even when the screen went.
    auto moving = session->uninstall(std::move(plan), action);
    const QuillmoorSession::UninstallResult result = co_await moving;
    if (!guard) co_return;
    finishUninstall(name, id, result);
}

void AppsPageModel::finishUninstall(const std::string& name, const std::string& bundlePath,
                                    const QuillmoorSession::UninstallResult& result) {
    if (const auto* report = std::get_if<CleanReport>(&result)) {
        if (report->cleanedIDs.empty()) {
            outcome_ = AppsOutcome::NothingMoved{name, report->failures};
        } else {
            outcome_ = AppsOutcome::Uninstalled{name, report->trashedBytes, report->failures};
            dismissedUninstall_.reset();
        }
        if (!report->failures.empty())
            qCInfo(logApp) << "apps: not moved to the Trash:" << report->failures.size() << "of" << name.c_str();
    } else {
        switch (std::get<UninstallError>(result)) {
            case UninstallError::running:
                outcome_ = AppsOutcome::QuitFirst{name};
                break;
            case UninstallError::appleApp:
                outcome_ = AppsOutcome::PartOfSystem{name};
                break;
            case UninstallError::needsPermission:
                outcome_ = AppsOutcome::NeedsPermission{bundlePath};
                break;
        }
        qCInfo(logApp) << "apps: uninstall refused:" << name.c_str();
    }
    if (std::holds_alternative<AppsOutcome::Uninstalled>(*outcome_)) play();
    busy_ = false;
    progress_.end();
    refreshStrip();
    emit detailChanged();
    invalidate();
}

void AppsPageModel::undo() {
    if (!session_ || busy() || !session_->lastUninstall()) return;
    busy_ = true;
    refreshStrip();
    emit detailChanged();
    runUndo(session_->lastUninstall()->appName);
}

QCoro::Task<> AppsPageModel::runUndo(std::string appName) {
    const QPointer guard(this);
    QPointer<QuillmoorSession> session = session_;
    auto undoing = session->undoUninstall();
    const RestoreReport report = co_await undoing;
    if (!guard) co_return;
    outcome_ = AppsOutcome::Restored{appName, int(report.restored.size()), report.skipped, report.reasons};
    busy_ = false;
    refreshStrip();
    emit detailChanged();
    invalidate();
}

void AppsPageModel::dismiss() {
    outcome_.reset();
    dismissedUninstall_.reset();
    if (session_ && session_->lastUninstall()) dismissedUninstall_ = session_->lastUninstall()->id;
    refreshStrip();
}

void AppsPageModel::stripAction() {
    if (outcome_)
        if (const auto* refused = std::get_if<AppsOutcome::NeedsPermission>(&*outcome_)) {
            reveal(QString::fromStdString(refused->bundlePath));
            return;
        }
    undo();
}

QString AppsPageModel::strip() const {
    if (busy() && !progress_.action().isNull() && session_ && session_->cleanProgressOf(progress_.action()))
        return QStringLiteral("progress");
    return stripShown_ ? QStringLiteral("outcome") : QString();
}

void AppsPageModel::refreshStrip() {
    std::optional<AppsOutcome::Pending> pending;
    if (session_ && session_->lastUninstall() && session_->lastUninstall()->id != dismissedUninstall_)
        pending = AppsOutcome::Pending{session_->lastUninstall()->appName};
    const auto content =
        AppsOutcome::strip(outcome_, pending, systemName_, session_ ? session_->home() : std::string());
    stripShown_ = content.has_value();
    outcomeModel_.setContent(content.value_or(OutcomeStrip{}));
    emit stripChanged();
}

}  // namespace quillmoor
