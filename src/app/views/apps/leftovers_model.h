// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Leftovers page's view model: the leftover groups of deleted apps as rows (big groups alone,
// small ones folded into one row when there are many), their ticks, the keyboard cursor, the
// answer to a request to show one app's leftovers, and the ticked groups handed to its PickFlow
// (the sheet, the move, its strips, Undo and the sound). The rules are in leftovers_rules.h.
//
// The confirmation lists what will move; those items are frozen when it opens, so a rescan that
// changes the groups underneath never moves anything the user did not see. Undo puts back this
// page's batch only: it refuses (and logs) when another clean has become the session's last batch
// (leftovers_route.h).
//
// QML: `LeftoversModel { session: ...; query: ...; focusSource: ... }`, made and dropped with the
// page. `focusSource` (the shell's Navigation) holds the pending request; without one,
// `setFocusRequest` sets it.
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/components/files/reveal_notice.h"
#include "app/components/navigation/leftover_focus_source.h"
#include "app/components/picks/pick_flow.h"
#include "app/components/tasks/coalesced_call.h"
#include "leftover_rows.h"
#include "leftovers_route.h"
#include "leftovers_rules.h"
#include "platform/gui/file_manager.h"

#ifndef Q_MOC_RUN
#include "app/components/text/key_text.h"
#include "core/session/quillmoor_session.h"
#endif

namespace quillmoor {

class LeftoversModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QObject* session READ sessionObject WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(QObject* focusSource READ focusSourceObject WRITE setFocusSource NOTIFY sessionChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY sessionChanged)
    // list: "looking", "none" or "list"
    Q_PROPERTY(QString state READ state NOTIFY listChanged)
    // Roles: kind ("group" or "small"), name, letter, detail, sizeText, checkState, help, indented,
    // divider, expanded.
    Q_PROPERTY(quillmoor::LeftoverRows* rows READ rows CONSTANT)
    Q_PROPERTY(bool smallExpanded READ smallExpanded NOTIFY listChanged)
    // header
    Q_PROPERTY(QString totalText READ totalText NOTIFY headerChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY headerChanged)
    Q_PROPERTY(QString clearText READ clearText NOTIFY headerChanged)
    Q_PROPERTY(QString clearHelp READ clearHelp NOTIFY headerChanged)
    Q_PROPERTY(bool canClear READ canClear NOTIFY headerChanged)
    Q_PROPERTY(bool checkingApps READ checkingApps NOTIFY headerChanged)
    // keyboard
    Q_PROPERTY(QString cursor READ cursor NOTIFY cursorChanged)
    Q_PROPERTY(bool listFocused READ listFocused WRITE setListFocused NOTIFY cursorChanged)
    // strips: Undo waits for the scan as well as for any action
    Q_PROPERTY(bool undoWaits READ undoWaits NOTIFY stripChanged)
    Q_PROPERTY(QString nothingLeft READ nothingLeft NOTIFY stripChanged)
    // the sheet, the move, its strip and undo
    Q_PROPERTY(quillmoor::PickFlow* pick READ pick CONSTANT)
    // Says in the screen's strip when a reveal showed nothing.
    Q_PROPERTY(quillmoor::RevealNotice* revealNotice READ revealNotice CONSTANT)

public:
    enum ListKey { KeyUp, KeyDown, KeySpace, KeyReturn };
    Q_ENUM(ListKey)

    explicit LeftoversModel(QObject* parent = nullptr);
    ~LeftoversModel() override;

    void classBegin() override;
    void componentComplete() override {}

    QObject* sessionObject() const { return session_; }
    void setSession(QObject* session);
    QObject* focusSourceObject() const;
    void setFocusSource(QObject* source);
    QString query() const { return query_; }
    void setQuery(const QString& query);
    // A request to show one app's leftovers, for a page without a shell (tests, the harness).
    void setFocusRequest(std::optional<LeftoverRules::Focus> focus);
    const std::optional<LeftoverRules::Focus>& focusRequest() const { return focus_; }
    void setFileManager(platform::FileManager* files) { files_ = files; }
    void setNow(std::function<QDateTime()> now) { now_ = std::move(now); }

    QString state() const;
    LeftoverRows* rows() { return &rows_; }
    bool smallExpanded() const { return smallExpanded_; }
    QString totalText() const;
    QString countText() const;
    QString clearText() const;
    QString clearHelp() const;
    bool canClear() const;
    bool checkingApps() const { return session_ && session_->checkingApps(); }
    QString cursor() const { return keyText(cursor_.value_or("")); }
    bool listFocused() const { return listFocused_; }
    void setListFocused(bool focused);
    bool undoWaits() const;
    QString nothingLeft() const { return nothingLeft_.value_or(QString()); }
    PickFlow* pick() { return &pick_; }
    RevealNotice* revealNotice() { return &revealNotice_; }
    bool busy() const { return pick_.busy(); }

    // What tests read.
    const std::vector<LeftoverGroup>& groups() const { return *groups_; }
    const LeftoverRules::Folding& folding() const { return folding_; }
    bool isTicked(const std::string& id) const;

    // Works out what is pending now instead of at the end of the event-loop turn.
    Q_INVOKABLE void applyPendingRefresh();
    // A click on a group's checkbox or row: that group's tick flips; the row takes the cursor.
    Q_INVOKABLE void tapGroup(const QString& key);
    Q_INVOKABLE void toggleGroup(const QString& key);
    // The small row: a click folds or unfolds; its checkbox ticks or unticks every small group.
    Q_INVOKABLE void tapSmall();
    Q_INVOKABLE void toggleSmall();
    // A key while the list has focus; true when it was used.
    Q_INVOKABLE bool listKey(int key);
    Q_INVOKABLE void reveal(const QString& key);
    // The sheet opens over the ticked groups' items (`pick` goes on from there).
    Q_INVOKABLE void requestClear();
    Q_INVOKABLE void dismissNothingLeft();
    // "Removed about …" reads the clock again (the shell's minute timer).
    Q_INVOKABLE void tickMinute() { scheduleRefresh(); }

signals:
    void sessionChanged();
    void listChanged();
    void headerChanged();
    void cursorChanged();
    void stripChanged();
    // The view shows row `index` (no animation) and gives the list keyboard focus when asked.
    void scrollToRow(int index);
    void focusList();

private:
    void scheduleRefresh();
    void refreshIfPending();
    void refresh();
    // Tells each group of properties only when one of its values changed.
    void emitChanges();
    void applyFocusRequest();
    void dropFocusIfNothingLeft();
    void clearFocusRequest();
    void rebuildRows();
    void moveCursor(const std::string& id);
    const LeftoverGroup* groupOf(const std::string& id) const;
    std::vector<const LeftoverGroup*> smallGroups() const;

    QPointer<QuillmoorSession> session_;
    QList<QMetaObject::Connection> sessionConnections_;
    QPointer<LeftoverFocusSource> focusSource_;
    QPointer<platform::FileManager> files_;
    QString query_;
    std::function<QDateTime()> now_ = [] { return QDateTime::currentDateTime(); };

    std::optional<std::vector<LeftoverGroup>> all_;  // the session's, absent while unknown
    LeftoverRows::Groups groups_;                    // narrowed by the query; never null
    LeftoverRules::Folding folding_;
    LeftoverRules::Choice choice_;
    bool smallExpanded_ = false;
    std::optional<QString> nothingLeft_;
    std::optional<std::string> cursor_;
    bool listFocused_ = false;
    std::optional<LeftoverRules::Focus> focus_;
    std::optional<QStringList> focusKey_;  // the request's id and the group ids it was last tried on
    std::optional<std::optional<Date>> seenInventoryStart_;
    CoalescedCall refreshCall_{this, [this] { refresh(); }};
    QStringList toldList_, toldHeader_, toldCursor_, toldStrip_;

    LeftoverRows rows_;
    LeftoversRoute* route_;  // pick_'s
    PickFlow pick_;
    RevealNotice revealNotice_;
};

}  // namespace quillmoor
