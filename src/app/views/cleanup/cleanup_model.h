// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The cleanup screen's view model: what the last scan found, narrowed by the filter bar, as one
// flat list of group headers, finding rows and (for opened findings) item rows; the header's and
// disk bar's figures; and the clean and undo flows. It keeps no engine data: every figure is read
// from the session, and every action is a session operation.
//
// QML: `CleanupModel { session: ... }`, created and destroyed with the screen.
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>

#include "app/components/files/reveal_notice.h"
#include "app/components/findings/finding_stats.h"
#include "app/components/lists/keyed_list_model.h"
#include "app/components/strips/reading_pace.h"
#include "app/components/tasks/coalesced_call.h"
#include "cleanup_figures.h"
#include "cleanup_rows.h"
#include "done_model.h"
#include "finding_query_memo.h"
#include "platform/gui/file_manager.h"

#ifndef Q_MOC_RUN
#include "core/session/quillmoor_session.h"
#endif

namespace quillmoor {

class CleanupModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* session READ sessionObject WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(quillmoor::CleanupRows* rows READ rows CONSTANT)
    Q_PROPERTY(quillmoor::KeyedListModel* segments READ segments CONSTANT)
    Q_PROPERTY(bool scanning READ scanning NOTIFY stateChanged)
    Q_PROPERTY(bool cleaning READ cleaning NOTIFY stateChanged)
    Q_PROPERTY(bool confirming READ confirming NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(bool allClean READ allClean NOTIFY stateChanged)
    Q_PROPERTY(QString headlineText READ headlineText NOTIFY figuresChanged)
    Q_PROPERTY(QString captionText READ captionText NOTIFY figuresChanged)
    Q_PROPERTY(QString subtitleText READ subtitleText NOTIFY figuresChanged)
    // The progress block while a clean runs (CleanProgressTexts says what each is).
    Q_PROPERTY(QString statusText READ statusText NOTIFY cleanProgressChanged)
    Q_PROPERTY(double progressFraction READ progressFraction NOTIFY cleanProgressChanged)
    Q_PROPERTY(QString cleanedText READ cleanedText NOTIFY cleanProgressChanged)
    Q_PROPERTY(QString cleanedOfText READ cleanedOfText NOTIFY cleanProgressChanged)
    Q_PROPERTY(QString cleanedName READ cleanedName NOTIFY cleanProgressChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY cleanProgressChanged)
    Q_PROPERTY(QString progressValue READ progressValue NOTIFY cleanProgressChanged)
    Q_PROPERTY(QString cleanButtonText READ cleanButtonText NOTIFY figuresChanged)
    Q_PROPERTY(bool canClean READ canClean NOTIFY stateChanged)
    // The confirmation's title, what it says under it (ConfirmSheet::message) and whether part of
    // the clean cannot be undone, made while it is open; told before it opens, so it opens whole.
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY confirmChanged)
    Q_PROPERTY(QString confirmMessage READ confirmMessage NOTIFY confirmChanged)
    Q_PROPERTY(bool confirmCannotBeUndone READ confirmCannotBeUndone NOTIFY confirmChanged)
    // The confirmation's sections and rows (ConfirmSheet::lines), made while it is open.
    Q_PROPERTY(quillmoor::KeyedListModel* confirmLines READ confirmLines CONSTANT)
    // Which of the all-clean screen and the findings list shows. The one the user is on
    // (`screenHeld`) stays while they are on it, even once the ticks call for the other, so no row
    // moves under the pointer; the other comes when they leave.
    Q_PROPERTY(bool allCleanShown READ allCleanShown NOTIFY stateChanged)
    Q_PROPERTY(bool screenHeld READ screenHeld WRITE setScreenHeld NOTIFY stateChanged)
    Q_PROPERTY(double elseShare READ elseShare NOTIFY figuresChanged)
    Q_PROPERTY(double freedShare READ freedShare NOTIFY figuresChanged)
    Q_PROPERTY(double freeShare READ freeShare NOTIFY figuresChanged)
    Q_PROPERTY(QString freeText READ freeText NOTIFY figuresChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY figuresChanged)
    Q_PROPERTY(QString afterText READ afterText NOTIFY figuresChanged)
    Q_PROPERTY(QString safeFilterText READ safeFilterText NOTIFY figuresChanged)
    Q_PROPERTY(QString reviewFilterText READ reviewFilterText NOTIFY figuresChanged)
    Q_PROPERTY(QString noMatchesText READ noMatchesText NOTIFY queryChanged)
    Q_PROPERTY(QString noMatchesHint READ noMatchesHint NOTIFY queryChanged)
    Q_PROPERTY(QString noMatchesSymbol READ noMatchesSymbol NOTIFY queryChanged)
    Q_PROPERTY(int filter READ filter WRITE setFilter NOTIFY queryChanged)
    Q_PROPERTY(int sort READ sort WRITE setSort NOTIFY queryChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString hovered READ hovered WRITE setHovered NOTIFY hoveredChanged)
    Q_PROPERTY(bool resultReady READ resultReady NOTIFY stateChanged)
    Q_PROPERTY(quillmoor::DoneModel* result READ result CONSTANT)
    Q_PROPERTY(bool undoAlertShown READ undoAlertShown NOTIFY undoAlertChanged)
    Q_PROPERTY(QString undoAlertText READ undoAlertText NOTIFY undoAlertChanged)
    Q_PROPERTY(QString previewPath READ previewPath NOTIFY previewChanged)
    // Says in the screen's strip when a reveal showed nothing.
    Q_PROPERTY(quillmoor::RevealNotice* revealNotice READ revealNotice CONSTANT)
    Q_PROPERTY(QString cursorKey READ cursorKey NOTIFY cursorChanged)

public:
    enum ListKey { KeyUp, KeyDown, KeyRight, KeyLeft, KeySpace, KeyReturn };
    Q_ENUM(ListKey)

    explicit CleanupModel(QObject* parent = nullptr);

    QObject* sessionObject() const { return session_; }
    void setSession(QObject* session);
    CleanupRows* rows() { return &rows_; }
    KeyedListModel* segments() { return &segments_; }

    bool scanning() const;
    bool cleaning() const;
    bool confirming() const;
    bool busy() const { return session_ && session_->isBusy(); }
    bool allClean() const;
    QString headlineText() const;
    QString captionText() const;
    QString subtitleText() const;
    QString statusText() const { return progressTexts_.status; }
    double progressFraction() const { return progressTexts_.fraction; }
    QString cleanedText() const { return progressTexts_.cleaned; }
    QString cleanedOfText() const { return progressTexts_.cleanedOf; }
    // The figures and the bar as a screen reader is told them, at a pace it can follow.
    QString cleanedName() const { return figuresPace_.said(); }
    QString progressText() const { return progressTexts_.progress; }
    QString progressValue() const { return valuePace_.said(); }
    QString cleanButtonText() const;
    bool canClean() const;
    QString confirmTitle() const;
    KeyedListModel* confirmLines() { return &confirmLines_; }
    const QString& confirmMessage() const { return confirmMessage_; }
    bool confirmCannotBeUndone() const { return confirmCannotBeUndone_; }
    bool allCleanShown() const { return allCleanShown_; }
    // The user is on the screen shown: the pointer over its list (on the all-clean screen also the
    // keyboard in it). The screen sets it.
    bool screenHeld() const { return screenHeld_; }
    void setScreenHeld(bool held);
    double elseShare() const { return elseShare_; }
    double freedShare() const { return freedShare_; }
    double freeShare() const { return freeShare_; }
    QString freeText() const;
    QString totalText() const;
    QString afterText() const;
    QString safeFilterText() const;
    QString reviewFilterText() const;
    // Over a list the filter left empty: its title ("" while the list shows rows), the line under
    // it and its symbol.
    QString noMatchesText() const;
    QString noMatchesHint() const;
    QString noMatchesSymbol() const;
    int filter() const { return int(query_.filter); }
    void setFilter(int filter);
    int sort() const { return int(query_.sort); }
    void setSort(int sort);
    QString searchText() const { return searchText_; }
    // As typed: reaches the query 0.15 s after the last change, or at once when emptied.
    void setSearchText(const QString& text);
    QString hovered() const { return hovered_; }
    void setHovered(const QString& id);
    bool resultReady() const { return doneReport_.has_value(); }
    // The results screen's figures; meaningful while `resultReady`.
    DoneModel* result() { return &done_; }
    // The lines of the undo that left items in the Trash; "" when there is nothing to tell.
    bool undoAlertShown() const { return !undoSkippedLines_.isEmpty(); }
    QString undoAlertText() const { return undoSkippedLines_.join(QLatin1Char('\n')); }
    // The previewed item's exact path, percent-encoded ("" while no preview shows).
    QString previewPath() const;
    // Where "Reveal" sends items; the app context's file manager unless set.
    void setFileManager(platform::FileManager* files) { fileManager_ = files; }
    RevealNotice* revealNotice() { return &revealNotice_; }

    // What the list would show for the query as it stands (applies a pending search at once).
    Q_INVOKABLE void flushSearch();
    Q_INVOKABLE void toggleAll(const QString& findingID);
    Q_INVOKABLE void toggleItem(const QString& itemKey);
    Q_INVOKABLE void toggleExpanded(const QString& findingID);
    Q_INVOKABLE void requestClean();
    Q_INVOKABLE void cancelClean();
    Q_INVOKABLE void clean();
    Q_INVOKABLE void undo();
    // Deletes this clean's Trash items for good (the results screen asked, and the user confirmed).
    Q_INVOKABLE void emptyTrashed();
    // Leaves the results for the findings that are left.
    Q_INVOKABLE void dismissDone();
    Q_INVOKABLE void dismissUndoAlert();
    // Shows the item of row `itemKey` in the file manager.
    Q_INVOKABLE void reveal(const QString& itemKey);
    // The preview: opens on an item row, steps to the previous or next item row of the list (not
    // past either end), closes.
    Q_INVOKABLE void look(const QString& itemKey);
    Q_INVOKABLE void stepPreview(int delta);
    Q_INVOKABLE void closePreview();
    QString previewKey() const { return previewKey_; }
    // The index of the row with `key` in `rows`, or -1.
    Q_INVOKABLE int rowOf(const QString& key) const { return rows_.indexOf(key); }
    // The keyboard cursor: the key of its row ("" while there is none). A key, not an index, so it
    // stays on its row while rows above come and go; it goes when its row does.
    QString cursorKey() const { return cursor_; }
    // Up and Down move the cursor over finding and item rows, never onto a group header, stopping
    // at either end (from no cursor: Down to the first row, Up to the last); Right and Left open and
    // close the finding under it; Space ticks its row; Return previews its item. True when used.
    Q_INVOKABLE bool listKey(int key);
    // The cursor to a row the pointer used.
    Q_INVOKABLE void placeCursor(const QString& key);
    // The id of the finding the cursor is on or inside ("" without a cursor).
    Q_INVOKABLE QString cursorFinding() const;

    // Milliseconds before a returning finding row appears after an undo; -1 without a rank.
    int staggerDelay(const std::string& findingID) const;
    const FindingQueryMemo& memo() const { return memo_; }
    // The row key of an item path (exact bytes survive, whatever their encoding).
    static QString itemKey(const std::string& path);
    // The exact path an item key carries; nullopt for a key that is not an item's.
    static std::optional<std::string> itemPath(const QString& key);
    // A finding's row of `rows` (also the all-clean screen's list), in `CleanupRows::roleList` order.
    static KeyedListModel::Row findingRow(const Finding& finding, const FindingStats& stats, bool open, int delay);

signals:
    void sessionChanged();
    // One notify per group of properties, emitted only when a value of the group changed.
    void stateChanged();    // scanning, cleaning, confirming, busy, allClean(Shown), screenHeld, canClean, resultReady
    void figuresChanged();  // the header's texts, the disk bar's shares and texts, the filter chips
    void confirmChanged();  // confirmTitle, confirmMessage, confirmCannotBeUndone
    void cleanProgressChanged();  // the progress block's texts and fraction
    void queryChanged();          // filter, sort, noMatchesText, noMatchesHint, noMatchesSymbol
    void searchTextChanged();
    void hoveredChanged();
    void undoAlertChanged();
    void previewChanged();
    void cursorChanged();
    void cursorMoved(const QString& key);  // by a key: the list scrolls the row into view

private:
    // What the item rows are made from; while it stands, a refresh keeps them and tells views of changed ticks.
    struct RowsBasis {
        std::shared_ptr<const FindingQueryMemo::Output> picked;
        std::set<std::string> expanded, collapsedInSearch;
        std::unordered_map<std::string, int> staggerRank;
        QString root;
        bool operator==(const RowsBasis&) const = default;
    };

    // Session signals of one event-loop turn come to one refresh; an action of this model applies
    // a pending refresh at once, so its own change shows in the same turn.
    void scheduleRefresh();
    void refreshIfPending();
    void refresh();
    // Hands the progress texts a screen reader follows to their paces.
    void paceProgress();
    void rebuildRows();
    // Emits the notify of each property group whose values changed since the last time.
    void emitChanges();
    // The exact path of a shown item row's key; nullopt for any other key.
    std::optional<std::string> shownItemPath(const QString& itemKey) const;
    void onPhaseChanged();
    // Shows the screen the session calls for, unless the user is on the other (see allCleanShown).
    void settleScreen();
    // Shows a finished clean's results after the wait, while that clean is still the session's.
    QCoro::Task<> presentDone(CleanReport report);
    void showResult(const CleanReport& report);
    QString rootPath() const;

    QPointer<QuillmoorSession> session_;
    QList<QMetaObject::Connection> sessionConnections_;
    QString cursor_;
    CleanupRows rows_;
    KeyedListModel segments_;
    KeyedListModel confirmLines_;
    QString confirmMessage_;
    bool confirmCannotBeUndone_ = false;
    bool allCleanShown_ = false;
    bool screenHeld_ = false;
    FindingQueryMemo memo_;
    FindingQuery query_;
    QString searchText_;
    QTimer searchDebounce_;
    QString hovered_;
    std::set<std::string> expanded_;
    std::set<std::string> collapsedInSearch_;
    std::unordered_map<std::string, FindingStats> stats_;

    std::int64_t cleaningTotal_ = 0;
    DiskInfo startDisk_;
    std::int64_t startFreed_ = 0;
    std::vector<std::string> cleanOrder_;
    std::optional<CleanProgress> lastProgress_;
    std::unordered_map<std::string, int> staggerRank_;
    std::optional<CleanReport> doneReport_;
    DoneModel done_;
    QStringList undoSkippedLines_;
    QString previewKey_;
    QPointer<platform::FileManager> fileManager_;
    RevealNotice revealNotice_;

    double elseShare_ = 0, freedShare_ = 0, freeShare_ = 0;
    DiskInfo shownDisk_;
    std::int64_t shownHeadline_ = 0;
    std::optional<CleanProgress> shownProgress_;
    CleanProgressTexts progressTexts_;
    ReadingPace figuresPace_;
    ReadingPace valuePace_;
    // The clean's end, held back until the value said before it has stood its time.
    QTimer progressDue_;
    bool paceHeld_ = false;  // the running clean's first value waits

    CoalescedCall refreshCall_{this, [this] { refresh(); }};
    RowsBasis rowsBasis_;
    std::shared_ptr<const void> shownRows_;
    std::optional<std::uint64_t> toldEdits_;  // the session's selection edit the rows' ticks show
    using StateValues = std::tuple<bool, bool, bool, bool, bool, bool, bool, bool, bool>;
    using FigureValues = std::tuple<QString, QString, QString, QString, double, double, double, QString, QString,
                                    QString, QString, QString>;
    using ConfirmValues = std::tuple<QString, QString, bool>;
    using ProgressValues = std::tuple<CleanProgressTexts, QString, QString>;  // with the values said
    using QueryValues = std::tuple<int, int, QString, QString, QString>;
    std::optional<StateValues> toldState_;
    std::optional<FigureValues> toldFigures_;
    std::optional<ConfirmValues> toldConfirm_;
    std::optional<ProgressValues> toldProgress_;
    std::optional<QueryValues> toldQuery_;
};

}  // namespace quillmoor
