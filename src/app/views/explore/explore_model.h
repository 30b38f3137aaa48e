// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The explore screen's view model: the home folder (or the whole disk) as a two-ring chart of the
// zoomed folder beside the list of its items, with zoom, hover and keyboard on both, ticks checked
// by the session's gate, the move to the Trash and its undo.
//
// Derived state is worked out in three sizes, each told by its own signal:
//   - structure (the tree, the zoomed folder, the scope, what was moved or walked): the chart's
//     arcs, the rows, the breadcrumb, the centre; worked out once per event-loop turn however many
//     causes arrive (`mapChanged`);
//   - hover and keyboard focus: only the chart's highlight, the lit row and the read-out
//     (`hoverChanged`); rows are not touched;
//   - ticks: the one row ticked and the footer (`selectionChanged`).
// Walked subtrees and the whole-disk roots live in the app's WalkedTrees, moved paths in its
// RecentlyMoved store; destroying the model stops its walks and drops every late answer.
//
// QML: `ExploreModel { session: ...; hasAccess: ... }`, created and destroyed with the screen.
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <utility>

#include "app/components/disk/ring_chart.h"
#include "app/components/files/reveal_notice.h"
#include "app/components/picks/pick_flow.h"
#include "app/components/picks/recently_moved.h"
#include "app/components/tasks/coalesced_call.h"
#include "explore_rows.h"
#include "explore_rules.h"
#include "hover_trail.h"
#include "platform/gui/file_manager.h"
#include "walked_trees.h"

#ifndef Q_MOC_RUN
#include "core/session/quillmoor_session.h"
#endif

namespace quillmoor {

class ExploreModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QObject* session READ sessionObject WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(bool hasAccess READ hasAccess WRITE setHasAccess NOTIFY scopeChanged)
    Q_PROPERTY(bool hasTree READ hasTree NOTIFY mapChanged)
    // scope
    Q_PROPERTY(bool wholeDisk READ wholeDisk WRITE setWholeDisk NOTIFY scopeChanged)
    Q_PROPERTY(QString wholeDiskHelp READ wholeDiskHelp NOTIFY scopeChanged)
    // structure
    Q_PROPERTY(quillmoor::RingSegments* chart READ chart CONSTANT)
    Q_PROPERTY(quillmoor::ExploreRows* rows READ rows CONSTANT)
    // Roles: title, icon ("house", "internaldrive" or ""), help, current.
    Q_PROPERTY(quillmoor::KeyedListModel* crumbs READ crumbs CONSTANT)
    Q_PROPERTY(QString mapKey READ mapKey NOTIFY mapChanged)
    Q_PROPERTY(bool zoomingIn READ zoomingIn NOTIFY mapChanged)
    Q_PROPERTY(bool atRoot READ atRoot NOTIFY mapChanged)
    Q_PROPERTY(QString centreSize READ centreSize NOTIFY mapChanged)
    Q_PROPERTY(QString centreCaption READ centreCaption NOTIFY mapChanged)
    Q_PROPERTY(QString centreHelp READ centreHelp NOTIFY mapChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY mapChanged)
    Q_PROPERTY(QString restText READ restText NOTIFY mapChanged)
    Q_PROPERTY(QString restLabel READ restLabel NOTIFY mapChanged)
    Q_PROPERTY(bool hasRest READ hasRest NOTIFY mapChanged)
    Q_PROPERTY(QColor restSwatch READ restSwatch NOTIFY mapChanged)
    // hover and focus
    Q_PROPERTY(int hovered READ chartHovered NOTIFY hoverChanged)
    Q_PROPERTY(int focused READ focused NOTIFY hoverChanged)
    Q_PROPERTY(bool mapFocused READ mapFocused WRITE setMapFocused NOTIFY hoverChanged)
    // The list has keyboard focus: its cursor's row is read out as soon as it does.
    Q_PROPERTY(bool listFocused READ listFocused WRITE setListFocused NOTIFY hoverChanged)
    Q_PROPERTY(QString litKey READ litKey NOTIFY hoverChanged)
    Q_PROPERTY(QString hoverLead READ hoverLead NOTIFY hoverChanged)
    Q_PROPERTY(QString hoverName READ hoverName NOTIFY hoverChanged)
    Q_PROPERTY(QString hoverTail READ hoverTail NOTIFY hoverChanged)
    Q_PROPERTY(QString hoverNote READ hoverNote NOTIFY hoverChanged)
    // The name as the read-out shows it: cut to lay out on two lines of `hoverWidth` pixels of
    // `hoverFont` (the read-out's own, which QML binds).
    Q_PROPERTY(QString hoverShownName READ hoverShownName NOTIFY hoverChanged)
    Q_PROPERTY(qreal hoverWidth READ hoverWidth WRITE setHoverWidth NOTIFY fitChanged)
    Q_PROPERTY(QFont hoverFont READ hoverFont WRITE setHoverFont NOTIFY fitChanged)
    // The chart's "Other" is hovered, or focused by its keys: the rows it holds are lit.
    Q_PROPERTY(bool otherLit READ otherLit NOTIFY hoverChanged)
    // The list's last row is lit: it is hovered, or the chart's "Other" that holds it is.
    Q_PROPERTY(bool restLit READ restLit NOTIFY hoverChanged)
    Q_PROPERTY(QString cursor READ cursor NOTIFY cursorChanged)
    // selection
    Q_PROPERTY(int selectionCount READ selectionCount NOTIFY selectionChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY selectionChanged)
    Q_PROPERTY(QString moveText READ moveText NOTIFY selectionChanged)
    // The move button's text at its widest, the room it keeps so the button beside it stays put.
    Q_PROPERTY(QString widestMoveText READ widestMoveText CONSTANT)
    Q_PROPERTY(bool ready READ ready NOTIFY selectionChanged)
    Q_PROPERTY(bool canReveal READ canReveal NOTIFY selectionChanged)
    // the sheet, the move, its strip and undo
    Q_PROPERTY(quillmoor::PickFlow* pick READ pick CONSTANT)
    // Says in the screen's strip when a reveal showed nothing.
    Q_PROPERTY(quillmoor::RevealNotice* revealNotice READ revealNotice CONSTANT)

public:
    // What a tick holds once the gate accepted it.
    struct Picked {
        FindingItem item;
        bool repository = false;  // a folder with a ".git" entry directly inside
    };

    // The chart's keys, as QML passes them.
    enum ChartKey { KeyLeft, KeyRight, KeyUp, KeyDown, KeyReturn, KeyEscape, KeySpace };
    Q_ENUM(ChartKey)

    explicit ExploreModel(QObject* parent = nullptr);
    ~ExploreModel() override;

    // The app's stores are taken from the engine as QML begins making the model.
    void classBegin() override;
    void componentComplete() override {}

    QObject* sessionObject() const { return session_; }
    void setSession(QObject* session);
    bool hasAccess() const { return hasAccess_; }
    void setHasAccess(bool granted);
    // The app's caches; the engine's AppContext's unless set (tests build their own).
    void setStores(WalkedTrees* walked, RecentlyMoved* moved);
    void setFileManager(platform::FileManager* files) { files_ = files; }
    void setDark(bool dark);
    // Where the whole-disk roots are listed from (Explore::wholeDiskBase and "/home" unless set).
    void setDiskFolders(std::vector<std::string> base, std::string users);

    bool hasTree() const { return tree_ != nullptr; }
    bool wholeDisk() const { return wholeDisk_; }
    void setWholeDisk(bool wholeDisk);
    QString wholeDiskHelp() const;

    RingSegments* chart() { return &chart_; }
    ExploreRows* rows() { return &rows_; }
    KeyedListModel* crumbs() { return &crumbs_; }
    QString mapKey() const { return mapKey_; }
    bool zoomingIn() const { return zoomingIn_; }
    bool atRoot() const { return atRoot_; }
    QString centreSize() const { return centreSize_; }
    QString centreCaption() const { return centreCaption_; }
    QString centreHelp() const { return atRoot_ ? QString() : QStringLiteral("Click to go back"); }
    bool loading() const { return loading_; }
    QString restText() const { return restText_; }
    // What the list's last row holds: what has no row of its own in the folder in view.
    QString restLabel() const { return restLabel_; }
    // Its bytes: the folder's, less its rows'.
    std::int64_t restBytes() const { return rest_; }
    bool hasRest() const { return rest_ >= 1; }
    QColor restSwatch() const;

    int chartHovered() const;
    int focused() const { return focused_.value_or(-1); }
    bool mapFocused() const { return mapFocused_; }
    void setMapFocused(bool focused);
    bool listFocused() const { return listFocused_; }
    void setListFocused(bool focused);
    QString litKey() const;
    QString hoverLead() const { return hoverLine_.lead; }
    QString hoverName() const { return hoverLine_.name; }
    QString hoverTail() const { return hoverLine_.tail; }
    // A line of its own under the read-out: what its "Other" holds, or why what it reads out
    // won't move; empty for anything else.
    QString hoverNote() const { return hoverLine_.note; }
    QString hoverShownName() const { return hoverShown_; }
    qreal hoverWidth() const { return hoverWidth_; }
    void setHoverWidth(qreal width);
    QFont hoverFont() const { return hoverFont_; }
    void setHoverFont(const QFont& font);
    bool otherLit() const;
    // The chart column's width beside the list (ExploreRules::chartColumnWidth).
    Q_INVOKABLE qreal chartColumnWidth(qreal rowWidth, qreal spacing, qreal listNarrowest) const {
        return ExploreRules::chartColumnWidth(rowWidth, spacing, listNarrowest);
    }
    bool restLit() const;
    QString cursor() const { return cursor_.value_or(QString()); }

    int selectionCount() const { return int(ticked_.size()); }
    QString statusText() const;
    QString moveText() const;
    static QString widestMoveText();
    bool ready() const;
    bool canReveal() const;

    PickFlow* pick() { return &pick_; }
    RevealNotice* revealNotice() { return &revealNotice_; }
    // This screen's move or undo, or any other action of the session, is running.
    bool busy() const { return pick_.busy(); }

    // The path of the zoomed folder ("" at the map's root); the state a test reads.
    std::string zoomedPath() const { return path_.value_or(""); }
    const std::vector<Explore::Segment>& segments() const { return chart_.segments(); }
    const std::map<std::string, Picked>& picks() const { return picks_; }
    const std::set<std::string>& checked() const { return checked_; }
    const std::map<std::string, std::string>& problems() const { return problems_; }
    const std::optional<PickNotice>& notice() const { return pick_.notice(); }
    const std::set<std::string>& walking() const { return loadingPaths_; }
    std::map<std::string, std::int64_t> gone() const;

    // Works out what is pending now instead of at the end of the event-loop turn.
    Q_INVOKABLE void applyPendingRefresh();

    // The chart: the pointer over arc `index` (-1 none), a click, an arc's default action, a key.
    Q_INVOKABLE void pointChart(int index);
    Q_INVOKABLE void tapChart(bool centre, int index);
    Q_INVOKABLE void activate(int index);
    Q_INVOKABLE void chartKey(int key);
    // The breadcrumb: zooms out to the crumb's folder.
    Q_INVOKABLE void openCrumb(const QString& key);
    // The list: hover ("" when the pointer left the rows), zoom, tick, reveal, and its keys (true
    // when used). `at` is where the view has the row (a hint, checked): a list of 100,000 rows is
    // not searched. The pointer entering a row or the chart makes it what is read out, whatever
    // order the enter and the leave of what it came from arrive in.
    Q_INVOKABLE void hoverRow(const QString& key, int at = -1);
    // The pointer left the row `key`: nothing changes when it is in another row already.
    Q_INVOKABLE void leaveRow(const QString& key);
    // The pointer over the list's "Other" row (false when it left).
    Q_INVOKABLE void hoverRest(bool hovered);
    Q_INVOKABLE void zoomInto(const QString& key);
    Q_INVOKABLE void toggle(const QString& key);
    Q_INVOKABLE void reveal(const QString& key);
    Q_INVOKABLE bool listKey(int key);
    Q_INVOKABLE void setCursor(const QString& key);
    // The footer: the sheet opens over the ticked items (`pick` goes on from there).
    Q_INVOKABLE void revealSelection();
    Q_INVOKABLE void requestMove();

    // Zooms to `path` ("" the map's root), after the current event.
    void zoom(std::string path, bool inward);
    void zoomOut();

signals:
    void sessionChanged();
    void scopeChanged();
    void mapChanged();
    void hoverChanged();
    void cursorChanged();
    void fitChanged();
    void selectionChanged();
    // The list's cursor moved to `key`: the view brings that row into view.
    void cursorMoved(const QString& key);

private:
    // explore_model.cpp: stores, session and the structure.
    void attachStores();
    void onScanResult();
    void onMoved();
    void scheduleRefresh();
    void refresh();
    void clearMap();
    const SizeNode* mappedRoot(const std::vector<std::string>& roots);
    void refreshChartAndRows(const Explore::Cut& shown, const std::string& home, const std::vector<std::string>& roots);
    void refreshCrumbs(const std::string& home, const std::vector<std::string>& roots);
    void followWalk(int known);
    std::vector<std::string> diskRoots() const;
    // Whether an item in view holds an entry now, for the rows' and arcs' notes.
    ExploreRules::Holds holdsNow() const;
    QColor colorOf(const Explore::Segment& segment) const;
    std::string homePath() const;
    // explore_model_loading.cpp: walks, the whole-disk roots, the folder in view's contents.
    void startWalk(std::string path);
    QCoro::Task<> walk(std::string path, std::stop_token stop);
    QCoro::Task<> loadDiskRoots(std::stop_token stop);
    QCoro::Task<> readContents(std::string path);
    // explore_model_pointer.cpp: hover, focus and zoom.
    void refreshHover();
    // The read-out's name cut to its width and font, and told when that changes it.
    QString fitted() const;
    void fitHover();
    // The newest place of the trail: the arc it is or lights (none when it has none).
    std::optional<int> newestArc() const;
    std::optional<int> restIndex() const;  // the inner ring's remainder, the list's "Other"
    // explore_model_selection.cpp: ticks, the gate's answers and the move.
    void refreshSelection();
    QCoro::Task<> check(std::string path, std::int64_t bytes, std::uint64_t token);
    void moveEnded(const std::vector<std::string>& submitted, const std::vector<std::string>& done);
    std::optional<std::string> refusalOf(const std::string& path) const;
    void tickRow(const std::string& path);

    QPointer<QuillmoorSession> session_;
    QList<QMetaObject::Connection> sessionConnections_;
    bool hasAccess_ = false;
    WalkedTrees* walked_ = nullptr;
    RecentlyMoved* moved_ = nullptr;
    QPointer<platform::FileManager> files_;
    bool dark_ = false;
    bool darkFollowed_ = false;

    // state
    bool wholeDisk_ = false;
    std::optional<std::string> path_;
    bool zoomingIn_ = true;
    std::set<std::string> loadingPaths_;
    HoverTrail trail_;  // what the pointer and the keyboard are on, newest last
    std::optional<int> focused_;
    bool mapFocused_ = false;
    bool listFocused_ = false;
    std::optional<QString> cursor_;
    std::set<std::string> checked_;
    std::map<std::string, Picked> picks_;
    // The newest tick of each path: its check's token, and the size the map shows for it, which
    // the footer counts while the gate checks it (a large folder takes it a while).
    struct Tick {
        std::uint64_t token = 0;
        std::int64_t bytes = 0;
    };
    std::map<std::string, Tick> ticks_;
    std::uint64_t nextToken_ = 0;
    std::map<std::string, std::string> problems_;
    std::map<bool, std::map<std::string, int>> hues_;
    mutable std::map<std::string, std::optional<std::string>> refusals_;  // the gate's answer per path

    std::vector<std::string> diskBase_ = Explore::wholeDiskBase;
    std::string usersFolder_{Explore::usersFolder};

    // walks
    std::stop_source life_;                      // stopped when the model goes
    std::optional<std::stop_source> nodeWalk_;   // the zoomed folder's walk
    std::optional<std::stop_source> rootsWalk_;  // the whole-disk roots
    std::string nodeWalkPath_;
    std::optional<std::pair<std::string, std::string>> realHome_;  // a home and its real path, once resolved

    // derived (structure)
    std::shared_ptr<const ScanExtras> tree_;
    SizeNode diskRoot_;  // the whole-disk root, rebuilt when its parts change
    bool diskRootStale_ = true;
    bool notesStale_ = false;         // the rows' notes may have changed (a new tree, a move)
    const SizeNode* node_ = nullptr;  // the zoomed folder as held, not reduced by moved paths
    std::string rootPath_;
    std::optional<std::string> rowsPath_;            // the folder the rows list
    std::set<std::string, std::less<>> shownFiles_;  // the files among the rows
    std::vector<std::string> chain_;
    std::map<std::string, int> hueMap_;
    // The arcs' shades by path, for the folder shown in the scope: kept while it stays shown.
    std::map<std::string, int> shades_;
    std::optional<std::pair<bool, std::string>> shadesFor_;
    bool atRoot_ = true;
    bool loading_ = false;
    bool rootsLoading_ = false;
    std::int64_t rest_ = 0;
    QString restText_;
    QString restLabel_;
    QString otherLabel_;  // what the chart's "Other" is read as
    QString otherHolds_;
    // The folder in view as read for what its "Other" holds (none when it could not be read),
    // dropped when something moves or a scan ends; and the folder being read.
    std::optional<std::pair<std::string, std::optional<ExploreRules::FolderContents>>> contents_;
    std::string contentsReading_;
    QString mapKey_;
    QString centreSize_;
    QString centreCaption_;
    CoalescedCall refreshCall_{this, [this] { refresh(); }};

    // derived (hover, selection)
    ExploreRules::HoverLine hoverLine_;
    QString hoverShown_;
    qreal hoverWidth_ = 0;
    QFont hoverFont_;
    std::vector<std::string> ticked_;  // outermost ticked paths
    std::int64_t tickedBytes_ = 0;
    bool checking_ = false;  // the gate is still checking one of them

    RingSegments chart_;
    ExploreRows rows_;
    KeyedListModel crumbs_;
    PickFlow pick_{[this] { return homePath(); }};
    RevealNotice revealNotice_;
};

}  // namespace quillmoor
