// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The results screen of a clean: the headline that counts up to the bytes freed, free space now
// against before the clean, the offer to delete this clean's Trash items for good, the items the
// clean skipped with their reasons, what a delete of those items left in the Trash and why, a note
// when the undo record was not saved, and Undo with its help. It reads only its inputs, which the
// cleanup screen's model hands it from the session; its actions go back through the screen.
//
// The free space before the clean is taken from the first inputs of a report and kept while that
// report is shown, so emptying the Trash later grows the bar from where the clean started.
//
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QFont>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

#include "app/components/lists/keyed_list_model.h"

#ifndef Q_MOC_RUN
#include "core/clean/clean_report.h"
#include "core/clean/undo_ledger.h"
#include "core/scan/scan_types.h"
#endif

namespace quillmoor {

struct DoneInputs {
    CleanReport report;
    DiskInfo disk;                                 // the volume now
    std::int64_t freed = 0;                        // bytes the clean freed, grown when its Trash items are deleted
    std::int64_t trashed = 0;                      // bytes of this clean still in the Trash
    std::int64_t availableBefore = 0;              // free bytes before the clean; read once per report
    QString home;                                  // shown as "~" in skipped paths
    QString systemName = QStringLiteral("Linux");  // the operating system's name (os-release NAME)
};

// A text of phrases joined by " · " (each phrase kept whole by no-break spaces) in lines no wider
// than `room` as `width` measures them: as many whole phrases to a line as fit, and a break only
// between two phrases, where it takes their separator's place, so that no line ends with a
// separator. A phrase too wide for a line of its own gets its plain spaces back, to wrap between
// its words. Lines are joined by line feeds; inside a line the separator holds to the phrase after
// it, so a line the view still finds too wide breaks before a separator, never after one.
QString phraseLines(const QString& text, const std::function<double(const QString&)>& width, double room);

class DoneModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Results come from the cleanup screen's model")
    Q_PROPERTY(QString headlineText READ headlineText NOTIFY changed)
    Q_PROPERTY(QString headlineShown READ headlineShown NOTIFY changed)
    Q_PROPERTY(bool headlineLarge READ headlineLarge NOTIFY changed)
    Q_PROPERTY(bool nothingCleaned READ nothingCleaned NOTIFY changed)
    Q_PROPERTY(bool barShown READ barShown NOTIFY changed)
    Q_PROPERTY(QString freeText READ freeText NOTIFY changed)
    Q_PROPERTY(double beforeShare READ beforeShare NOTIFY changed)
    Q_PROPERTY(double nowShare READ nowShare NOTIFY changed)
    Q_PROPERTY(bool canEmpty READ canEmpty NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString failuresLabel READ failuresLabel NOTIFY changed)
    Q_PROPERTY(quillmoor::KeyedListModel* failures READ failures CONSTANT)
    Q_PROPERTY(bool reclaiming READ reclaiming NOTIFY changed)
    Q_PROPERTY(QString reclaimNote READ reclaimNote NOTIFY changed)
    Q_PROPERTY(QString ledgerNote READ ledgerNote NOTIFY changed)
    Q_PROPERTY(QString emptyNote READ emptyNote NOTIFY changed)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY changed)
    Q_PROPERTY(QString undoHelp READ undoHelp NOTIFY changed)

public:
    explicit DoneModel(QObject* parent = nullptr);

    // New figures for the report shown; a different report starts the screen afresh (the free
    // space before and the confirmed delete are its own).
    void setInputs(DoneInputs inputs);
    const DoneInputs& inputs() const { return in_; }

    QString headlineText() const;
    // The headline as the screen lays it out: each phrase kept whole (it wraps only between
    // phrases), and without the hint to empty the Trash that the link under it already gives.
    QString headlineShown() const;
    // The free-space bar tells what the clean freed; with nothing freed there is nothing to show.
    bool barShown() const { return in_.freed >= 1; }
    // The 40-point form: nothing of the clean is left in the Trash, and something was cleaned.
    bool headlineLarge() const { return in_.trashed < 1 && !nothingCleaned(); }
    // The clean took nothing at all: no success to mark, and the reasons are what it has to say.
    bool nothingCleaned() const;
    // The headline on its way up from 0, `fraction` of the way to the bytes freed, laid out as
    // headlineShown is.
    Q_INVOKABLE QString headlineAt(double fraction) const;
    // A headline (headlineShown, headlineAt) in lines no wider than `room` in `font`, by phraseLines.
    Q_INVOKABLE QString headlineLines(const QString& headline, const QFont& font, double room) const;
    QString freeText() const;
    double beforeShare() const;
    double nowShare() const;
    bool canEmpty() const { return in_.trashed >= 1; }
    QString emptyTitle() const;
    QString failuresLabel() const;
    KeyedListModel* failures() { return &failures_; }
    bool reclaiming() const;
    // The note shown while reclaiming, naming the operating system.
    QString reclaimNote() const;
    // Empty unless the undo ledger could not be saved after the clean: then one sentence with the
    // reason. Undo stays offered: every move was journaled before it happened, and Undo reads the
    // journal again.
    QString ledgerNote() const;
    // Empty unless the delete from the Trash left something there: what it deleted and what
    // stayed, then a line per item that stayed with its reason, sorted by path.
    QString emptyNote() const;
    bool canUndo() const { return in_.trashed >= 1; }
    QString undoHelp() const;
    bool emptied() const { return emptied_; }

    // The user confirmed deleting this clean's Trash items for good.
    Q_INVOKABLE void confirmEmpty();
    // What that delete did, once done; kept while this report is shown.
    void setEmptied(EmptyReport outcome);

signals:
    void changed();

private:
    DoneInputs in_;
    bool emptied_ = false;
    std::optional<EmptyReport> emptyOutcome_;
    KeyedListModel failures_;
};

}  // namespace quillmoor
