// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The all-clean screen: nothing safe is left to clean. What was freed today and the free space,
// what stays that no clean can take (and why), whether a new scan is checking again, the findings still worth a look
// (those the user may still tick, largest first), the findings the system never touches, and Undo of the last clean
// while its Trash items can come back. It reads the session and changes nothing: ticks and Undo go through the cleanup
// screen.
//
// QML: `AllCleanModel { session: ... }`. Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/components/findings/finding_stats.h"
#include "app/components/lists/keyed_list_model.h"

#ifndef Q_MOC_RUN
#include "core/findings/finding.h"
#include "core/scan/scan_types.h"
#include "core/session/quillmoor_session.h"
#endif

namespace quillmoor {

struct AllCleanInputs {
    bool scanning = false;
    bool ready = false;
    // The session's snapshot, shared, never copied; null: none.
    std::shared_ptr<const std::vector<Finding>> findings;
    std::unordered_map<std::string, FindingStats> stats;
    DiskInfo disk;
    std::int64_t freedToday = 0;
    std::int64_t reviewable = 0;
    std::int64_t lastBatchTrashed = 0;
    QString home;  // shown as "~" in paths
};

class AllCleanModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* session READ sessionObject WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(QString freedTodayText READ freedTodayText NOTIFY changed)
    Q_PROPERTY(QString freeNowText READ freeNowText NOTIFY changed)
    Q_PROPERTY(double freeShare READ freeShare NOTIFY changed)
    Q_PROPERTY(QString stayText READ stayText NOTIFY changed)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    Q_PROPERTY(quillmoor::KeyedListModel* worth READ worth CONSTANT)
    Q_PROPERTY(QString worthHeader READ worthHeader NOTIFY changed)
    Q_PROPERTY(QString keepText READ keepText NOTIFY changed)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY changed)
    Q_PROPERTY(QString undoHelp READ undoHelp NOTIFY changed)

public:
    explicit AllCleanModel(QObject* parent = nullptr);

    QObject* sessionObject() const { return session_; }
    void setSession(QObject* session);
    // Figures given directly, without a session.
    void setInputs(AllCleanInputs inputs);

    // "" when nothing was freed today; else the bytes freed today.
    QString freedTodayText() const;
    QString freeNowText() const;
    double freeShare() const;
    // "" when a clean could take everything found; else how much stays that no clean can take,
    // with the path and reason of the largest such item. Findings never touched are the footer's.
    QString stayText() const;
    bool checking() const { return in_.scanning; }
    KeyedListModel* worth() { return &worth_; }
    QString worthHeader() const;
    QString keepText() const;
    bool canUndo() const { return in_.lastBatchTrashed >= 1 && in_.ready; }
    QString undoHelp() const;

    // The findings still worth a look: not `keep`, and selectable or of `review` safety; largest
    // shown bytes first, ties in the given order.
    static std::vector<const Finding*> worthList(const std::vector<Finding>& findings,
                                                 const std::unordered_map<std::string, FindingStats>& stats);

signals:
    void sessionChanged();
    void changed();

private:
    void refresh();

    QPointer<QuillmoorSession> session_;
    QList<QMetaObject::Connection> sessionConnections_;
    AllCleanInputs in_;
    KeyedListModel worth_;
};

}  // namespace quillmoor
