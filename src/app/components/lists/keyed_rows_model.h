// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The base of the list models whose rows have stable keys: it applies the keyed diff
// (keyed_diff.h) to a model's rows and tells views each step, so every list keeps focus,
// selection and scroll position across updates, and its rows animate. Role "key" is the row's
// key; the values follow from role `firstValueRole` on.
//
// Thread: GUI thread.

#include <QAbstractListModel>
#include <QList>
#include <QVariant>
#include <source_location>
#include <vector>

#include "app/components/lists/keyed_diff.h"

namespace quillmoor {

class KeyedRowsModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

protected:
    static constexpr int keyRole = Qt::UserRole;
    static constexpr int firstValueRole = Qt::UserRole + 1;

    // Turns `rows` into `target`; `update(index, kept, incoming)` takes over each kept row. Rows
    // with a key already seen are dropped and logged with `caller`, the code that made them.
    // `keyIndex`, when given, gets each key's index in the rows as they end.
    template <typename Row, typename Update>
    void applyRows(QList<Row>& rows, QList<Row> target, Update&& update, QHash<QString, int>* keyIndex = nullptr,
                   const std::source_location& caller = std::source_location::current()) {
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
        reportDropped(keyed_diff::apply(rows, std::move(target), steps, keyIndex), caller);
    }

    // The index of the row with `key` in `rows`, or -1.
    template <typename Row>
    static int indexIn(const QList<Row>& rows, const QString& key) {
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].key == key) return i;
        return -1;
    }

    // A reorder told at once: persistent indexes follow their rows to `newIndexOfOld`.
    void beginLayout();
    void endLayout(const std::vector<int>& newIndexOfOld);
    // Gives a kept row its new values and tells views which of its roles changed.
    void replaceValues(int row, QList<QVariant>& kept, QList<QVariant>&& incoming);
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
    // "key", then `roles` in order from `firstValueRole`.
    static QHash<int, QByteArray> namesOf(const QList<QByteArray>& roles);

private:
    static void reportDropped(const keyed_diff::Repeats& dropped, const std::source_location& caller);
};

}  // namespace quillmoor
