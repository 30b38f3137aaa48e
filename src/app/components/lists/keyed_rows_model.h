// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The base of every list model whose rows have stable keys: what QML and the screens read of any
// list (`count`, a row's `key`, `indexOf`, `value`, the roles by name, `notifyRolesChanged`), and the keyed
// diff (keyed_diff.h) that applies new rows and tells views each step, so every list keeps focus,
// selection and scroll position across updates, and its rows animate. Role "key" is the row's
// key; the values follow from role `firstValueRole` on, named by the roles given at construction.
//
// A list supplies how its rows are kept: `count`, `key(index)` and `value(row, value)`. `indexOf`
// looks keys up in a hash the diff builds as it goes (made again at the first lookup after rows
// changed otherwise); lookups while rows change search them one by one.
//
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QVariant>
#include <source_location>
#include <vector>

#include "app/components/lists/keyed_diff.h"

namespace quillmoor {

class KeyedRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // The names QML reads the values by ("name" → model.name), in value order.
    explicit KeyedRowsModel(QList<QByteArray> roles, QObject* parent = nullptr);

    virtual int count() const = 0;
    virtual QString key(int index) const = 0;
    // Value `value` (its index in role order) of row `row`; both in range.
    virtual QVariant value(int row, int value) const = 0;
    // The row index of `key`, or -1.
    Q_INVOKABLE int indexOf(const QString& wanted) const;
    // The values (indexes in role order) of row `row`, or of every row for -1, may read
    // differently now: views are told those roles changed and re-read them.
    void notifyRolesChanged(int row, const QList<int>& values);

    int rowCount(const QModelIndex& parent = {}) const final;
    QVariant data(const QModelIndex& index, int role) const final;
    QHash<int, QByteArray> roleNames() const final;

signals:
    void countChanged();

protected:
    static constexpr int keyRole = Qt::UserRole;
    static constexpr int firstValueRole = Qt::UserRole + 1;

    // Held while rows come, go, move or change: views hear countChanged after the outermost one
    // when the count changed, and lookups meanwhile search the rows as they are.
    class RowsChange {
    public:
        explicit RowsChange(KeyedRowsModel& model);
        ~RowsChange();
        RowsChange(const RowsChange&) = delete;
        RowsChange& operator=(const RowsChange&) = delete;

    private:
        KeyedRowsModel& model_;
        int count_;
    };

    // The keys changed other than through `applyRows` (a reset): the next lookup hashes them again.
    void forgetKeys() { keysKnown_ = false; }

    // Turns `rows` into `target`; `update(index, kept, incoming)` takes over each kept row. Rows
    // with a key already seen are dropped and logged with `caller`, the code that made them. The
    // model's keys (`key(index)`) must be those of `rows` once it returns.
    template <typename Row, typename Update>
    void applyRows(QList<Row>& rows, QList<Row> target, Update&& update,
                   const std::source_location& caller = std::source_location::current()) {
        const RowsChange change(*this);
        keysKnown_ = false;
        struct Steps {
            KeyedRowsModel& model;
            Update& takeOver;
            void beginRemove(int first, int last) { model.beginRemoveRows({}, first, last); }
            void endRemove() { model.endRemoveRows(); }
            // Qt names the destination before the move: one past the target when moving down.
            void beginMove(int from, int to) { model.beginMoveRows({}, from, from, {}, to > from ? to + 1 : to); }
            void endMove() { model.endMoveRows(); }
            void beginLayout() { model.beginLayout(); }
            void endLayout(const std::vector<int>& newIndexOfOld) { model.endLayout(newIndexOfOld); }
            void beginInsert(int first, int last) { model.beginInsertRows({}, first, last); }
            void endInsert() { model.endInsertRows(); }
            void update(int index, Row& kept, Row&& incoming) { takeOver(index, kept, std::move(incoming)); }
        } steps{*this, update};
        reportDropped(keyed_diff::apply(rows, std::move(target), steps, &keys_), caller);
        keysKnown_ = true;
    }

    // A reorder told at once: persistent indexes follow their rows to `newIndexOfOld`.
    void beginLayout();
    void endLayout(const std::vector<int>& newIndexOfOld);
    // Gives a kept row its new values; returns the roles that changed.
    static QList<int> takeValues(QList<QVariant>& kept, QList<QVariant>&& incoming);

    // Tells views of changed rows in runs: one dataChanged per run of adjacent rows, naming every
    // role changed in any of them. A view re-reads only the rows it shows, but handles each
    // signal on its own: a change to thousands of rows told row by row costs it thousands of
    // passes. Rows are noted in increasing order; `flush` tells the last run.
    class ChangedRuns {
    public:
        explicit ChangedRuns(KeyedRowsModel& model) : model_(model) {}
        void note(int row, const QList<int>& roles);
        void flush();

    private:
        KeyedRowsModel& model_;
        int first_ = -1;
        int last_ = -1;
        QList<int> roles_;
    };

private:
    static void reportDropped(const keyed_diff::Repeats& dropped, const std::source_location& caller);

    QList<QByteArray> roles_;
    mutable QHash<QString, int> keys_;  // key → row, while `keysKnown_`
    mutable bool keysKnown_ = true;
    int changing_ = 0;  // RowsChange depth
};

}  // namespace quillmoor
