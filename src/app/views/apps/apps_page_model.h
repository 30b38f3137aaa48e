// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Apps screen's view model: the installed apps in two tabs (all, not used for 90 days) beside
// a third that hands its area to the leftovers page, narrowed by the toolbar's search; the
// selected app's detail pane; clearing an app's caches, and uninstalling it after the sheet and
// putting it back through its PickFlow (`pick`, with the uninstall's route: uninstall_route.h),
// whose strip tells the outcome of both.
//
// Everything shown is worked out in C++ when its inputs change (the inventory, the tab, the
// search, the selection, the session's actions), at most once per event-loop turn, and told in
// groups: `tabsChanged` (titles and what the page shows), `listChanged` (the rows, the selected
// row, the empty state), `detailChanged` (the pane), `stripChanged` (busy and the caches' progress),
// `confirmChanged` (the caches confirmation and the sheet). Rows change one by one in `rows`.
//
// Uninstalled apps stay hidden through scans that started before the move: their bundle paths go
// to the app's RecentlyMoved store, which lives as long as the app and forgets them once the app
// inventory of a scan started after the move has come. Busy follows the session's running
// actions, so a page built again while an uninstall runs keeps its buttons disabled.
//
// QML: `AppsPageModel { session: ...; query: ...; leftoverFocus: ... }`, made with the screen.
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/components/files/reveal_notice.h"
#include "app/components/lists/keyed_list_model.h"
#include "app/components/picks/pick_flow.h"
#include "app/components/picks/recently_moved.h"
#include "app/components/strips/action_progress.h"
#include "app/components/tasks/coalesced_call.h"
#include "app/components/text/key_text.h"
#include "app/views/apps/apps_outcome.h"
#include "app/views/apps/apps_rules.h"
#include "app/views/apps/running_apps.h"
#include "app/views/apps/uninstall_route.h"
#include "app/views/apps/uninstall_sheet_model.h"
#include "platform/gui/file_manager.h"

#ifndef Q_MOC_RUN
#include "core/session/quillmoor_session.h"
#endif

namespace quillmoor {

class AppsPageModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QObject* session READ sessionObject WRITE setSession NOTIFY sessionChanged)
    // A request to show one removed app's leftovers (its bundle identifier); "" when none.
    Q_PROPERTY(QString leftoverFocus READ leftoverFocus WRITE setLeftoverFocus NOTIFY leftoverFocusChanged)
    // tabs
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabsChanged)  // AppsRules::Tab
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QString allTitle READ allTitle NOTIFY tabsChanged)
    Q_PROPERTY(QString unusedTitle READ unusedTitle NOTIFY tabsChanged)
    Q_PROPERTY(QString leftoversTitle READ leftoversTitle NOTIFY tabsChanged)
    Q_PROPERTY(bool placeholder READ placeholder NOTIFY tabsChanged)
    // list. Roles: name, total, lastOpened, stale, undated, lastOpenedHelp, appWidth, gap, showsApp,
    // showsData, accessibleValue.
    Q_PROPERTY(quillmoor::KeyedListModel* rows READ rows CONSTANT)
    Q_PROPERTY(QString selectedKey READ selectedKey NOTIFY listChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY listChanged)
    Q_PROPERTY(QString emptySymbol READ emptySymbol NOTIFY listChanged)
    Q_PROPERTY(QString emptyDescription READ emptyDescription NOTIFY listChanged)
    // detail pane. Breakdown roles: label, value ("" when unmeasured), help.
    Q_PROPERTY(bool hasDetail READ hasDetail NOTIFY detailChanged)
    Q_PROPERTY(QString detailName READ detailName NOTIFY detailChanged)
    Q_PROPERTY(QString detailPath READ detailPath NOTIFY detailChanged)
    Q_PROPERTY(QString detailIcon READ detailIcon NOTIFY detailChanged)
    Q_PROPERTY(QString detailSubtitle READ detailSubtitle NOTIFY detailChanged)
    Q_PROPERTY(QString detailTotal READ detailTotal NOTIFY detailChanged)
    Q_PROPERTY(QString detailTotalCaption READ detailTotalCaption NOTIFY detailChanged)
    Q_PROPERTY(QString detailAppBytes READ detailAppBytes NOTIFY detailChanged)
    Q_PROPERTY(quillmoor::KeyedListModel* breakdown READ breakdown CONSTANT)
    Q_PROPERTY(QString clearCachesText READ clearCachesText NOTIFY detailChanged)  // "" when nothing to clear
    Q_PROPERTY(QString clearCachesHelp READ clearCachesHelp NOTIFY detailChanged)
    Q_PROPERTY(QString cachesHeldText READ cachesHeldText NOTIFY detailChanged)  // "" when all can go
    Q_PROPERTY(bool isSystemApp READ isSystemApp NOTIFY detailChanged)
    Q_PROPERTY(QString systemText READ systemText NOTIFY detailChanged)
    Q_PROPERTY(QString systemHelp READ systemHelp NOTIFY detailChanged)
    Q_PROPERTY(QString uninstallText READ uninstallText NOTIFY detailChanged)
    // The same without the app's name, for a pane too narrow for the whole text.
    Q_PROPERTY(QString uninstallShortText READ uninstallShortText NOTIFY detailChanged)
    Q_PROPERTY(bool running READ running NOTIFY detailChanged)
    Q_PROPERTY(QString quitNote READ quitNote NOTIFY detailChanged)  // "" when not shown
    Q_PROPERTY(bool busy READ busy NOTIFY stripChanged)
    // How often the shown pane asks again whether its app runs, while the window is active.
    Q_PROPERTY(int runningPollMs READ runningPollMs CONSTANT)
    // clearing caches: its progress strip while it runs
    Q_PROPERTY(bool clearing READ clearing NOTIFY stripChanged)
    Q_PROPERTY(QString clearingText READ clearingText NOTIFY stripChanged)
    Q_PROPERTY(quillmoor::ActionProgress* clearingProgress READ clearingProgress CONSTANT)
    // the uninstall sheet's state, the move, the strip of both actions and undo
    Q_PROPERTY(quillmoor::PickFlow* pick READ pick CONSTANT)
    // Says in the screen's strip when a reveal showed nothing.
    Q_PROPERTY(quillmoor::RevealNotice* revealNotice READ revealNotice CONSTANT)
    // confirmations
    Q_PROPERTY(bool confirmingCaches READ confirmingCaches NOTIFY confirmChanged)
    Q_PROPERTY(QString cachesTitle READ cachesTitle NOTIFY confirmChanged)
    Q_PROPERTY(QString cachesMessage READ cachesMessage NOTIFY confirmChanged)
    Q_PROPERTY(QString cachesButton READ cachesButton NOTIFY confirmChanged)
    Q_PROPERTY(bool sheetOpen READ sheetOpen NOTIFY confirmChanged)
    Q_PROPERTY(quillmoor::UninstallSheetModel* sheet READ sheet CONSTANT)

public:
    explicit AppsPageModel(QObject* parent = nullptr);
    ~AppsPageModel() override;

    void classBegin() override;
    void componentComplete() override {}

    QObject* sessionObject() const { return session_; }
    void setSession(QObject* session);
    QString leftoverFocus() const { return leftoverFocus_; }
    void setLeftoverFocus(const QString& id);
    // The app's stores and services; the engine's AppContext's unless set (tests build their own).
    void setServices(RecentlyMoved* moved, RunningApps* running, platform::FileManager* files);
    void setSystemName(QString name) { systemName_ = std::move(name); }
    void setClock(std::function<Date()> now) { now_ = std::move(now); }
    // The move-to-Trash sound; AppContext's unless set (tests set their own).
    void setTrashSound(TrashSoundPlayer* sound);

    int tab() const { return int(tab_); }
    void setTab(int tab);
    QString query() const { return query_; }
    void setQuery(const QString& query);
    QString allTitle() const { return titles_.all; }
    QString unusedTitle() const { return titles_.unused; }
    QString leftoversTitle() const { return titles_.leftovers; }
    bool placeholder() const { return placeholder_; }

    KeyedListModel* rows() { return &rows_; }
    QString selectedKey() const { return selected_ ? keyText(*selected_) : QString(); }
    QString emptyTitle() const { return empty_.title; }
    QString emptySymbol() const { return empty_.symbol; }
    QString emptyDescription() const { return empty_.description; }

    bool hasDetail() const { return selectedApp() != nullptr; }
    QString detailName() const;
    QString detailPath() const;
    QString detailIcon() const;
    QString detailSubtitle() const;
    QString detailTotal() const;
    QString detailTotalCaption() const;
    QString detailAppBytes() const;
    KeyedListModel* breakdown() { return &breakdown_; }
    QString clearCachesText() const;
    QString clearCachesHelp() const;
    QString cachesHeldText() const;
    bool isSystemApp() const;
    QString systemText() const { return QStringLiteral("Part of %1").arg(systemName_); }
    QString systemHelp() const {
        return QStringLiteral("Quillmoor doesn't remove apps that come with %1.").arg(systemName_);
    }
    QString uninstallText() const { return uninstallButton(true); }
    QString uninstallShortText() const { return uninstallButton(false); }
    bool running() const;
    static constexpr int runningPoll = 2000;
    int runningPollMs() const { return runningPoll; }
    QString quitNote() const;
    // This page's action or any other action of the session is running.
    bool busy() const { return busy_ || pick_.busy(); }

    bool clearing() const;
    QString clearingText() const { return clearingText_; }
    ActionProgress* clearingProgress() { return &clearingProgress_; }
    PickFlow* pick() { return &pick_; }
    RevealNotice* revealNotice() { return &revealNotice_; }
    const std::optional<AppsOutcome::Outcome>& outcome() const { return route_->outcome(); }

    bool confirmingCaches() const { return clearing_.has_value(); }
    QString cachesTitle() const;
    QString cachesMessage() const;
    QString cachesButton() const;
    // Open also over a plan with no rows (an app we do not remove, without data): it says why.
    bool sheetOpen() const { return sheet_.plan().has_value() && !sheetClosing_; }
    UninstallSheetModel* sheet() { return &sheet_; }

    // The ids shown, in order (tests and the benchmark read them).
    std::vector<std::string> shownIDs() const;
    // Works out what is pending now instead of at the end of the event-loop turn.
    Q_INVOKABLE void applyPendingRefresh();

    // A click on a row.
    Q_INVOKABLE void select(const QString& key);
    // Up or Down in the list: true when the selection moved (or stayed at an end), false on an
    // empty list so the key travels on.
    Q_INVOKABLE bool step(bool down);
    // The pane is shown or the window became active: asks whether the selected app runs.
    Q_INVOKABLE void checkRunning();
    Q_INVOKABLE void reveal(const QString& key);

    Q_INVOKABLE void requestClearCaches();
    Q_INVOKABLE void cancelClearCaches();
    Q_INVOKABLE void confirmClearCaches();
    // The sheet opens over the selected app's plan; its Move hands the plan as the sheet left it to
    // `pick`.
    Q_INVOKABLE void requestUninstall();
    Q_INVOKABLE void cancelUninstall();
    Q_INVOKABLE void confirmUninstall();
    // The strip's action: Undo, Try Again (`pick.undo()`) or Reveal in Files.
    Q_INVOKABLE void stripAction();

signals:
    void sessionChanged();
    void leftoverFocusChanged();
    void queryChanged();
    void tabsChanged();
    void listChanged();
    void detailChanged();
    void stripChanged();
    void confirmChanged();
    // The selection moved by key to `key`: the view brings that row into view.
    void cursorMoved(const QString& key);

private:
    QString uninstallButton(bool named) const;
    void attachServices();
    void scheduleRefresh();
    // What the lists are picked from changed: sort, unused test and rows are made again.
    void invalidate();
    void rebuildBase();
    void refresh();
    void refreshDetail();
    void onInventoryChanged();
    // The open uninstall sheet's app left the list: see showWhatIsLeft.
    void followGoneApp();
    // When the open sheet's app is gone (its file no longer there), the sheet says so and offers
    // what it left instead; true when it did.
    bool showWhatIsLeft();
    const AppInfo* selectedApp() const;
    std::set<std::string> gone() const;
    Date now() const;
    // The rows of `plan` (only the ticked, measured ones when `tickedOnly`) as the flow takes them.
    static std::vector<PickFlow::Pick> picksOf(const UninstallPlan& plan, bool tickedOnly);
    void onConfirmChanged();
    QCoro::Task<> runClearCaches(AppInfo app);
    // Looks again from the disk, off the GUI thread, as the sheet opens: a copy of the app that came
    // since the apps were listed keeps the data, and a row a move can't take whole (a socket
    // inside, a mount) is held back; the sheet says why.
    QCoro::Task<> lookAgain();

    QPointer<QuillmoorSession> session_;
    QList<QMetaObject::Connection> sessionConnections_;
    RecentlyMoved* moved_ = nullptr;
    RunningApps* running_ = nullptr;
    QPointer<platform::FileManager> files_;
    QString systemName_ = QStringLiteral("Linux");
    std::function<Date()> now_;
    QPointer<TrashSoundPlayer> sound_;

    // state
    AppsRules::Tab tab_ = AppsRules::Tab::all;
    QString query_;
    QString leftoverFocus_;
    std::optional<std::string> chosen_;  // the app last chosen by click or key
    // Closes the uninstall sheet, then forgets its plan: the sheet goes while it still says what it
    // said, so a screen reader never hears it renamed or emptied as it goes.
    void closeSheet();
    std::optional<AppInfo> clearing_;
    bool busy_ = false;  // clearing caches
    // Set while the uninstall sheet is told closed before its plan goes (closeSheet).
    bool sheetClosing_ = false;
    QString clearingText_;
    CoalescedCall refreshCall_{this, [this] { refresh(); }};

    // derived
    std::shared_ptr<const std::vector<AppInfo>> inventory_;  // the session's snapshot, never copied
    const std::vector<AppInfo>& inventory() const;
    std::vector<std::size_t> sorted_;
    std::vector<std::size_t> unused_;
    std::vector<std::size_t> shown_;
    std::optional<std::string> selected_;
    std::string detailFor_;
    std::vector<KeyedListModel::Row> rowCache_;  // one per inventory record
    // The rows last made, by app id, with what they were made from: a new inventory makes rows
    // only for the records that changed (texts read in minutes at the finest, so kept a minute).
    struct MadeRow {
        AppInfo app;
        bool stale = false;
        QString name;  // as listed: copies of one app tell themselves apart
        KeyedListModel::Row row;
    };
    std::unordered_map<std::string, MadeRow> madeRows_;
    qint64 madeMinute_ = -1;
    std::optional<std::size_t> leftoverCount_;
    bool baseStale_ = true;
    AppsRules::TabTitles titles_;
    std::optional<AppsRules::Tab> toldTab_;  // the tab when `tabsChanged` was last told
    AppsRules::EmptyState empty_;
    bool placeholder_ = false;

    KeyedListModel rows_;
    KeyedListModel breakdown_;
    ActionProgress clearingProgress_;
    UninstallSheetModel sheet_;
    UninstallRoute* route_;  // pick_'s
    PickFlow pick_;
    RevealNotice revealNotice_;
};

}  // namespace quillmoor
