// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The progress strip of one running action: what it shows of a CleanProgress, and the object a
// screen keeps per action so that its strip follows that action alone.
//
// ActionProgressDisplay::of clamps what it shows: counts below 0 count as 0, `done` stays within
// `total`, byte counts below 0 as 0 and the removed part within the cleaned bytes, so the bar's
// fraction is always within 0..1 and the figures never read a negative or wrapped number. The
// figures are CleanCopy::progress of those values ("340 MB to Trash · 5 of 12").
//
// ActionProgress: `begin(session)` returns a new action identity for the caller to hand to the
// session's operation; from then on only progress carrying that identity is shown. Two screens
// whose actions overlap each see their own. `show` sets a progress directly (fixtures).
// Its accessible value keeps a ReadingPace on the clock handed to `setClock` (the app's steady
// clock): a screen reader hears it at most once a second, and the action's end once. A value the
// pace holds back is said once its time comes, unless a newer one comes first.
//
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include "app/components/strips/reading_pace.h"
#include "core/clean/clean_report.h"

namespace quillmoor {

class QuillmoorSession;

struct ActionProgressDisplay {
    int done = 0;
    int total = 0;
    double fraction = 0;  // done / total, 0 with no total
    int percent = 0;      // the fraction times 100, cut toward zero
    QString figures;      // "340 MB to Trash · 5 of 12"
    QString value;        // for assistive technology: "41 percent, 5 of 12"
    std::int64_t bytesCleaned = 0;

    static ActionProgressDisplay of(const CleanProgress& progress);
    bool operator==(const ActionProgressDisplay&) const = default;
};

class ActionProgress : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString figures READ figures NOTIFY changed)
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
    Q_PROPERTY(QString accessibleValue READ accessibleValue NOTIFY accessibleValueChanged)
    // Changes with the cleaned bytes; the figures roll when it does.
    Q_PROPERTY(QString figuresKey READ figuresKey NOTIFY changed)

public:
    explicit ActionProgress(QObject* parent = nullptr);

    void setClock(ReadingPace::Clock clock) { pace_.setClock(std::move(clock)); }

    // Follows a new action of `session` (dropping the one followed before) and returns its identity.
    QUuid begin(QuillmoorSession* session);
    // Stops following; what was shown stays.
    void end();
    QUuid action() const { return action_; }

    // Shows `progress` when it belongs to the followed action; false (and nothing changes) otherwise.
    bool offer(const CleanProgress& progress);
    void show(const CleanProgress& progress);
    const ActionProgressDisplay& display() const { return display_; }

    QString figures() const { return display_.figures; }
    double fraction() const { return display_.fraction; }
    // The value as a screen reader is told it, at its pace.
    QString accessibleValue() const { return pace_.said(); }
    QString figuresKey() const { return QString::number(display_.bytesCleaned); }

signals:
    void changed();
    void accessibleValueChanged();

private:
    void follow();
    // Offers the value shown to the pace; one held back is offered again when it is due.
    void pace();

    QPointer<QuillmoorSession> session_;
    QMetaObject::Connection connection_;
    QUuid action_;
    ActionProgressDisplay display_;
    ReadingPace pace_;
    QTimer due_;
};

}  // namespace quillmoor
