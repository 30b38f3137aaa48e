// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The large-files screen's view model: the scan's largest files, narrowed by size and kind and
// sorted by size or by when each was last opened; ticks checked by the session's gate, the move
// to the Trash as one pick batch, and its undo.
//
// Last-opened dates are looked up by a pass keyed by the filtered paths (before sorting): a new
// key cancels the running pass (after the 25 lookups under way), answers are merged 25 at a time
// into what the rows show, and the
// order by last use is taken from a copy made only when a pass completes, so rows never jump
// while dates arrive. Paths answered since the last scan are not asked again.
//
// Moved and put-back files live in the app's RecentlyMoved store, so they stay hidden (or shown)
// after leaving the screen until a scan sees the disk as it is.
//
// QML: `LargeFilesModel { session: ... }`, created and destroyed with the screen.
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "app/components/files/reveal_notice.h"
#include "app/components/picks/pick_flow.h"
#include "app/components/picks/recently_moved.h"
#include "app/components/tasks/coalesced_call.h"
#include "large_file_rows.h"
#include "platform/gui/file_manager.h"

#ifndef Q_MOC_RUN
#include "core/session/quillmoor_session.h"
#include "core/storage/last_opened.h"
#endif

namespace quillmoor {

class LargeFilesModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QObject* session READ sessionObject WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(bool hasExtras READ hasExtras NOTIFY listChanged)
    // filters: indexes into the pickers' choices
    Q_PROPERTY(int threshold READ thresholdIndex WRITE setThresholdIndex NOTIFY filtersChanged)
    Q_PROPERTY(int kind READ kindIndex WRITE setKindIndex NOTIFY filtersChanged)
    Q_PROPERTY(int sort READ sortIndex WRITE setSortIndex NOTIFY filtersChanged)
    // the list
    Q_PROPERTY(quillmoor::LargeFileRows* rows READ rows CONSTANT)
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY listChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY listChanged)
    Q_PROPERTY(QString emptyDetail READ emptyDetail NOTIFY listChanged)
    Q_PROPERTY(QString cursor READ cursor NOTIFY cursorChanged)
    Q_PROPERTY(bool listFocused READ listFocused WRITE setListFocused NOTIFY cursorChanged)
    Q_PROPERTY(QString hovered READ hovered NOTIFY hoverChanged)
    // the footer
    Q_PROPERTY(QString selectionText READ selectionText NOTIFY selectionChanged)
    Q_PROPERTY(QString moveText READ moveText NOTIFY selectionChanged)
    // The move button's text at its widest, the room it keeps so the buttons beside it stay put.
    Q_PROPERTY(QString widestMoveText READ widestMoveText CONSTANT)
    Q_PROPERTY(bool movable READ movable NOTIFY selectionChanged)
    Q_PROPERTY(bool hasTarget READ hasTarget NOTIFY selectionChanged)
    // the sheet, the move, its strip and undo; the preview
    Q_PROPERTY(quillmoor::PickFlow* pick READ pick CONSTANT)
    // Says in the screen's strip when a reveal showed nothing.
    Q_PROPERTY(quillmoor::RevealNotice* revealNotice READ revealNotice CONSTANT)
    Q_PROPERTY(QString previewPath READ previewPath NOTIFY previewChanged)

public:
    enum ListKey { KeyUp, KeyDown, KeyReturn, KeySpace };
    Q_ENUM(ListKey)

    explicit LargeFilesModel(QObject* parent = nullptr);
    ~LargeFilesModel() override;

    void classBegin() override;
    void componentComplete() override {}

    QObject* sessionObject() const { return session_; }
    void setSession(QObject* session);
    // The app's stores; the engine's AppContext's unless set first (tests build their own).
    void setServices(RecentlyMoved* moved, LastOpened* lastOpened);
    void setFileManager(platform::FileManager* files) { files_ = files; }
    void setHomeTrash(std::string folder) {
        homeTrash_ = std::move(folder);
        listableStale_ = true;
    }
    void setClock(std::function<Date()> now) { now_ = std::move(now); }

    bool hasExtras() const { return extras_ != nullptr; }
    int thresholdIndex() const;
    void setThresholdIndex(int index);
    int kindIndex() const;
    void setKindIndex(int index);
    int sortIndex() const { return sort_ == LargeFiles::Sort::size ? 0 : 1; }
    void setSortIndex(int index);

    LargeFileRows* rows() { return &rows_; }
    QString summaryText() const { return summaryText_; }
    QString emptyTitle() const;
    QString emptyDetail() const;
    QString cursor() const;
    bool listFocused() const { return listFocused_; }
    void setListFocused(bool focused);
    QString hovered() const;

    QString selectionText() const;
    QString moveText() const;
    static QString widestMoveText();
    bool movable() const;
    bool hasTarget() const { return !targets().empty(); }

    PickFlow* pick() { return &pick_; }
    RevealNotice* revealNotice() { return &revealNotice_; }
    bool busy() const { return pick_.busy(); }
    QString previewPath() const;

    // What a test reads.
    const std::vector<BigFile>& listed() const { return listed_; }
    const std::set<std::string>& checked() const { return checked_; }
    const std::map<std::string, FindingItem>& picks() const { return picks_; }
    const std::map<std::string, std::string>& problems() const { return problems_; }
    const LargeFiles::Uses& use() const { return use_; }
    const LargeFiles::Uses& sortUse() const { return sortUse_; }
    const std::optional<PickNotice>& notice() const { return pick_.notice(); }
    std::vector<std::string> targets() const;
    std::optional<std::string> preview() const { return preview_; }

    // Works out what is pending now instead of at the end of the event-loop turn.
    Q_INVOKABLE void applyPendingRefresh();
    // Rows: tick, hover ("" left), cursor, keys (true when used), preview and reveal of one row.
    Q_INVOKABLE void toggle(const QString& key);
    Q_INVOKABLE void hoverRow(const QString& key, bool entered);
    Q_INVOKABLE void setCursor(const QString& key);
    Q_INVOKABLE bool listKey(int key);
    Q_INVOKABLE void look(const QString& key);
    Q_INVOKABLE void reveal(const QString& key);
    // The footer: Quick Look and Reveal on the targets, Space (closes a preview, else looks).
    Q_INVOKABLE void lookTargets();
    Q_INVOKABLE void revealTargets();
    Q_INVOKABLE void space();
    Q_INVOKABLE void stepPreview(int delta);
    Q_INVOKABLE void closePreview();
    // The sheet opens over the ticked files (`pick` goes on from there).
    Q_INVOKABLE void requestMove();

signals:
    void sessionChanged();
    void filtersChanged();
    void listChanged();
    void cursorChanged();
    void hoverChanged();
    void selectionChanged();
    void previewChanged();
    // The cursor moved to `key`: the view brings that row into view.
    void cursorMoved(const QString& key);

private:
    void attachServices();
    void watchMoved();
    void scheduleRefresh();
    void refresh();
    void refreshListable();
    bool isListed(const std::string& path) const;
    void refreshSummary();
    void refreshSelection();
    void onScanResult();
    void restartPass(const std::vector<std::size_t>& picked);
    void passEnded();
    QCoro::Task<> runPass(std::uint64_t generation, std::vector<std::string> paths);
    void merge(LargeFiles::Uses& batch);
    QCoro::Task<> check(std::string path, std::int64_t bytes, std::uint64_t token);
    void untick(const std::string& path);
    void showPreview(std::vector<std::string> items);
    std::optional<std::string> refusalOf(const std::string& path) const;
    std::vector<BigFile> selection() const;
    std::string homePath() const;
    Date now() const { return now_ ? now_() : Date::now(); }

    QPointer<QuillmoorSession> session_;
    QList<QMetaObject::Connection> sessionConnections_;
    RecentlyMoved* moved_ = nullptr;
    LastOpened* lastOpened_ = nullptr;
    QPointer<platform::FileManager> files_;
    std::string homeTrash_;
    std::function<Date()> now_;
    LocalCalendar calendar_;

    // state
    LargeFiles::Threshold threshold_ = LargeFiles::Threshold::gb1;
    LargeFiles::KindFilter kind_ = LargeFiles::KindFilter::all;
    LargeFiles::Sort sort_ = LargeFiles::Sort::size;
    std::set<std::string> checked_;
    std::map<std::string, FindingItem> picks_;
    std::map<std::string, std::uint64_t> tickTokens_;  // the newest tick of each path
    std::uint64_t nextToken_ = 0;
    std::map<std::string, std::string> problems_;
    LargeFiles::Uses use_;
    LargeFiles::Uses sortUse_;
    std::unordered_set<std::string> fresh_;  // answered since the latest scan
    std::optional<std::string> hovered_;
    std::optional<std::string> cursor_;
    bool listFocused_ = false;
    std::vector<std::string> previewItems_;
    std::optional<std::string> preview_;
    mutable std::map<std::string, std::optional<std::string>> refusals_;  // the gate's answer per path

    // derived
    std::shared_ptr<const ScanExtras> extras_;
    // The files the filters choose from, made again only when the scan's list or the moved files
    // change: a filter switch picks indexes into them and copies no path to find its rows.
    std::vector<BigFile> listable_;
    QList<QString> listableKeys_;                                   // their row keys
    std::unordered_map<std::string_view, std::size_t> listableAt_;  // by path
    std::vector<char> answered_;                                    // has a last-use answer
    std::vector<char> listedNow_;                                   // is listed
    bool listableStale_ = true;
    std::vector<BigFile> listed_;
    std::size_t unanswered_ = 0;  // listed files without a last-use answer
    QString summaryText_;
    std::vector<std::string> passKey_;
    bool passStale_ = true;       // the next refresh starts a pass whatever its key
    bool sortUseBehind_ = false;  // answers merged since `sortUse_` was copied
    std::uint64_t passGeneration_ = 0;
    CoalescedCall refreshCall_{this, [this] { refresh(); }};

    LargeFileRows rows_;
    PickFlow pick_{[this] { return homePath(); }};
    RevealNotice revealNotice_;
};

}  // namespace quillmoor
