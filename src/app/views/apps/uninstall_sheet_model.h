// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The uninstall sheet's own copy of a plan: its rows, the ticks the user changes, and the title,
// subtitle and Move text that follow them. It moves nothing: the Apps screen's view model reads
// the edited plan when the user confirms.
//
// A row that was not measured, or that the uninstall's gate would refuse where it lies (held back,
// its reason among its notes), never toggles and never counts, whatever its tick says.
//
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <map>
#include <optional>
#include <string>

#include "app/components/lists/keyed_list_model.h"
#include "core/apps/uninstall_plan.h"
#include "support/date.h"

namespace quillmoor {

class UninstallSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The Apps screen's view model makes it")
    Q_PROPERTY(QString title READ title NOTIFY planChanged)
    Q_PROPERTY(QString appPath READ appPath NOTIFY planChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY planChanged)
    Q_PROPERTY(QString moveText READ moveText NOTIFY planChanged)
    // The Move button's text at its widest, the room it keeps so Cancel beside it stays put.
    Q_PROPERTY(QString widestMoveText READ widestMoveText CONSTANT)
    Q_PROPERTY(bool canMove READ canMove NOTIFY planChanged)
    // Whether the sheet offers anything to tick; without, it only says what to do and closes.
    Q_PROPERTY(bool choosable READ choosable NOTIFY planChanged)
    // Who removes the app when we do not ("" when we do), that it is gone when it went while the
    // sheet was open, or the plan's note on an app row it offers unticked; and the command that
    // removes it ("" when none). Paths in the home read "~/…", as the rows write them, and hold
    // together at their "/"s: a line never breaks right after one.
    Q_PROPERTY(QString refusal READ refusal NOTIFY planChanged)
    Q_PROPERTY(QString removeCommand READ removeCommand NOTIFY planChanged)
    // What a screen reader hears after the title as the sheet opens: the subtitle, how much would
    // move (when anything can be ticked), then the refusal or note.
    Q_PROPERTY(QString description READ description NOTIFY planChanged)
    // Roles: name, notes, path ("~/..."), fullPath, size ("—" when unmeasured), measured, selected,
    // tickable (measured and not held back by the gate; a held row's notes end with the gate's reason).
    Q_PROPERTY(quillmoor::KeyedListModel* rows READ rows CONSTANT)

public:
    explicit UninstallSheetModel(QObject* parent = nullptr);

    // `listed`: the name the list shows the app by (a copy's version); empty: the app's own.
    void setPlan(std::optional<UninstallPlan> plan, std::string home, Date now, QString listed = {});
    const std::optional<UninstallPlan>& plan() const { return plan_; }

    QString title() const;
    QString appPath() const;
    QString subtitle() const;
    QString moveText() const;
    static QString widestMoveText();
    bool canMove() const { return chosen() > 0; }
    bool choosable() const;
    QString refusal() const;
    QString removeCommand() const;
    QString description() const;
    KeyedListModel* rows() { return &rows_; }

    // Another copy of the app was found: its data rows stay and say so (UninstallPlan::keepForCopies).
    void keepForCopies();
    // Rows found held since the sheet opened: shown, never tickable, saying why
    // (UninstallPlan::holdBack).
    void holdBack(const std::map<std::string, std::string>& held);

    // Flips a tickable row's tick; nothing for an unmeasured or held row or an unknown key.
    Q_INVOKABLE void toggle(const QString& key);

signals:
    void planChanged();

private:
    static QString moveText(std::int64_t bytes);
    int chosen() const;
    void refresh();
    // `sentence` with `path` written as the rows write it, kept from breaking at its "/"s.
    QString withPath(QString sentence, const std::string& path) const;

    std::optional<UninstallPlan> plan_;
    QString listed_;
    std::string home_;
    Date now_;
    KeyedListModel rows_;
};

}  // namespace quillmoor
