// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The duplicates screen's view model: what the screen shows of the app's DuplicatesModel (which
// outlives the screen), the cards the user opened, and the trash flow: the re-check before the
// confirmation, the confirmation batch, the move and its undo, with the progress and outcome
// strips. Made and dropped with the screen.
//
// The trash flow re-checks each set in one trip off the GUI thread (the kept copy, then each chosen
// copy against the search's record: size, inode, modification and change time; then the gate),
// and every kept copy again just before the move. A move or undo that ends after the screen went
// still reaches the DuplicatesModel and the app's RecentlyMoved store; a check that ends after the
// screen went, or after a new search began, opens nothing.
//
// What the screen shows is worked out once per event-loop turn (the model and the flow emit several
// signals for one change) and told in groups, each only when one of its values changed:
// `viewChanged`, `progressChanged`, `setsChanged`, `searchedChanged`, `selectionChanged` (the
// footer, the buttons, and `selectionRevision` when the ticks changed). An action of the screen
// applies a pending pass at once.
//
// QML: `DuplicatesScreenModel { session: ... }`. Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <optional>
#include <set>
#include <string>

#include "app/components/files/reveal_notice.h"
#include "app/components/picks/pick_flow.h"
#include "app/components/picks/recently_moved.h"
#include "app/components/tasks/coalesced_call.h"
#include "duplicates_model.h"
#include "duplicates_rules.h"
#include "platform/gui/file_manager.h"

#ifndef Q_MOC_RUN
#include "core/session/quillmoor_session.h"
#endif

namespace quillmoor {

class DuplicatesScreenModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QObject* session READ sessionObject WRITE setSession NOTIFY sessionChanged)
    // "intro", "searching", "none" or "results"
    Q_PROPERTY(QString view READ view NOTIFY viewChanged)
    Q_PROPERTY(bool indeterminate READ indeterminate NOTIFY progressChanged)
    Q_PROPERTY(double fraction READ fraction NOTIFY progressChanged)
    Q_PROPERTY(QString progressLine READ progressLine NOTIFY progressChanged)
    Q_PROPERTY(QString summaryTitle READ summaryTitle NOTIFY setsChanged)
    Q_PROPERTY(QString summaryAmount READ summaryAmount NOTIFY setsChanged)
    Q_PROPERTY(QString searchedText READ searchedText NOTIFY searchedChanged)
    // The folders the search could not look through, and why ("" when none).
    Q_PROPERTY(QString leftOutText READ leftOutText NOTIFY searchedChanged)
    Q_PROPERTY(quillmoor::KeyedListModel* sets READ sets CONSTANT)
    Q_PROPERTY(bool allOpen READ allOpen NOTIFY setsChanged)
    Q_PROPERTY(int expandedRevision READ expandedRevision NOTIFY expandedChanged)
    Q_PROPERTY(int selectionRevision READ selectionRevision NOTIFY selectionChanged)
    Q_PROPERTY(QString footerText READ footerText NOTIFY selectionChanged)
    Q_PROPERTY(QString moveText READ moveText NOTIFY selectionChanged)
    Q_PROPERTY(bool canMove READ canMove NOTIFY selectionChanged)
    Q_PROPERTY(bool canSearch READ canSearch NOTIFY selectionChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY selectionChanged)
    Q_PROPERTY(QString previewPath READ previewPath NOTIFY previewChanged)
    // the sheet, the move, its strip and undo
    Q_PROPERTY(quillmoor::PickFlow* pick READ pick CONSTANT)
    // Says in the screen's strip when a reveal showed nothing.
    Q_PROPERTY(quillmoor::RevealNotice* revealNotice READ revealNotice CONSTANT)

public:
    explicit DuplicatesScreenModel(QObject* parent = nullptr);
    ~DuplicatesScreenModel() override;

    void classBegin() override;
    void componentComplete() override {}

    QObject* sessionObject() const { return session_; }
    void setSession(QObject* session);
    // The app's models; the engine's AppContext's unless set first (tests build their own).
    void setStores(DuplicatesModel* model, RecentlyMoved* moved);
    void setFileManager(platform::FileManager* files) { files_ = files; }
    DuplicatesModel* model() const { return model_; }

    QString view() const;
    bool indeterminate() const;
    double fraction() const;
    QString progressLine() const;
    QString summaryTitle() const;
    QString summaryAmount() const;
    QString leftOutText() const;
    QString searchedText() const;
    KeyedListModel* sets() const;
    bool allOpen() const;
    int expandedRevision() const { return expandedRevision_; }
    int selectionRevision() const { return selectionRevision_; }
    QString footerText() const;
    QString moveText() const;
    bool canMove() const;
    bool canSearch() const;
    QString previewPath() const { return previewPath_; }

    PickFlow* pick() { return &pick_; }
    RevealNotice* revealNotice() { return &revealNotice_; }
    // A check, move or undo of this screen, or another action of the session, runs.
    bool busy() const { return checking_ || pick_.busy(); }
    bool confirming() const { return pick_.confirming(); }
    const std::optional<PickNotice>& notice() const { return pick_.notice(); }

    // The screen's actions; keys are the row keys the lists give (exact paths, set ids).
    Q_INVOKABLE void search();
    Q_INVOKABLE void cancelSearch();
    Q_INVOKABLE bool isExpanded(const QString& setKey) const;
    Q_INVOKABLE void toggleExpanded(const QString& setKey);
    Q_INVOKABLE bool isSelected(const QString& copyKey) const;
    // An opened card's copies (DuplicatesModel::copies); read again on its copiesRevision.
    Q_INVOKABLE QVariantList copiesOf(const QString& setKey) const;
    // A card's texts (DuplicatesModel::cardTexts); read again on its copiesRevision.
    Q_INVOKABLE QVariantMap cardTextsOf(const QString& setKey) const;
    Q_INVOKABLE void toggle(const QString& setKey, const QString& copyKey);
    Q_INVOKABLE void keep(const QString& setKey, const QString& copyKey);
    Q_INVOKABLE void look(const QString& copyKey);
    Q_INVOKABLE void closePreview();
    Q_INVOKABLE void reveal(const QString& copyKey);
    // "Searched …" reads the clock again (the shell's minute timer).
    Q_INVOKABLE void tickMinute() { scheduleRefresh(); }
    // Works out what is pending now instead of at the end of the event-loop turn.
    Q_INVOKABLE void applyPendingRefresh() { refreshCall_.flush(); }
    // The check before the sheet, which then opens (`pick` goes on from there).
    Q_INVOKABLE void prepare();

signals:
    void sessionChanged();
    void viewChanged();
    void progressChanged();
    void setsChanged();
    void searchedChanged();
    void expandedChanged();
    void selectionChanged();
    void previewChanged();

private:
    void attachStores();
    void scheduleRefresh() { refreshCall_.schedule(); }
    void refresh();
    void setChecking(bool checking);
    QCoro::Task<> runPrepare(std::int64_t generation);
    std::string homePath() const;

    QPointer<QuillmoorSession> session_;
    QList<QMetaObject::Connection> sessionConnections_;
    QPointer<DuplicatesModel> model_;
    QPointer<RecentlyMoved> moved_;
    QPointer<platform::FileManager> files_;

    std::set<std::string> expanded_;
    int expandedRevision_ = 0;
    int selectionRevision_ = 0;
    DuplicatesRules::ChosenTotal chosen_;
    QString previewPath_;
    bool checking_ = false;
    bool ticksChanged_ = true;  // the model's ticks changed since the last pass
    QVariantList toldView_, toldProgress_, toldSets_, toldSearched_, toldSelection_;
    PickFlow pick_{[this] { return homePath(); }};
    RevealNotice revealNotice_;
    CoalescedCall refreshCall_{this, [this] { refresh(); }};
};

}  // namespace quillmoor
