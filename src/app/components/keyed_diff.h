// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The steps that turn one keyed list of rows into another, told to a list model as they happen:
// rows whose key is gone are removed, kept rows are put in their new order (moving only those
// outside the longest run already in order), new rows are inserted, and each kept row is handed
// its new version. Views then keep focus, selection and scroll position, and rows animate.
//
// `Row` has a QString member `key`. `Steps` answers
//     beginRemove(first, last) / endRemove(), beginMove(from, to) / endMove(),
//     beginInsert(first, last) / endInsert(), update(index, Row& kept, Row&& incoming)
// where beginMove's `to` is the row's index after the move. A row whose key an earlier row of
// `target` has is dropped. Thread: the model's.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <algorithm>
#include <vector>

namespace quillmoor::keyed_diff {

// Marks the positions of the longest strictly increasing subsequence of `values`.
inline std::vector<bool> longestIncreasingRun(const std::vector<int>& values) {
    const int n = int(values.size());
    std::vector<int> tailIndex;  // tailIndex[k]: index of the smallest tail of a run of length k + 1
    std::vector<int> previous(values.size(), -1);
    for (int i = 0; i < n; ++i) {
        auto it = std::lower_bound(tailIndex.begin(), tailIndex.end(), values[i],
                                   [&](int index, int value) { return values[index] < value; });
        const int length = int(it - tailIndex.begin());
        if (length > 0) previous[i] = tailIndex[length - 1];
        if (it == tailIndex.end())
            tailIndex.push_back(i);
        else
            *it = i;
    }
    std::vector<bool> inRun(values.size(), false);
    for (int i = tailIndex.empty() ? -1 : tailIndex.back(); i >= 0; i = previous[i]) inRun[i] = true;
    return inRun;
}

// Returns how many rows of `target` were dropped because an earlier row had their key.
template <typename Row, typename Steps>
int apply(QList<Row>& rows, QList<Row> target, Steps& steps) {
    // Unique keys; the first row of a key wins.
    QHash<QString, int> targetIndex;
    targetIndex.reserve(target.size());
    int dropped = 0;
    for (int i = 0; i < target.size();) {
        if (targetIndex.contains(target[i].key)) {
            target.remove(i);
            ++dropped;
            continue;
        }
        targetIndex.insert(target[i].key, i);
        ++i;
    }

    // 1. Remove rows whose key is gone, in contiguous runs from the end.
    for (int i = int(rows.size()) - 1; i >= 0;) {
        if (targetIndex.contains(rows[i].key)) {
            --i;
            continue;
        }
        int first = i;
        while (first > 0 && !targetIndex.contains(rows[first - 1].key)) --first;
        steps.beginRemove(first, i);
        rows.remove(first, i - first + 1);
        steps.endRemove();
        i = first - 1;
    }

    // 2. Put the kept rows in their new order, moving only those outside the longest run that is
    //    already in order; each is placed right after its new predecessor.
    std::vector<int> order;  // the target index of each kept row, in current order
    order.reserve(std::size_t(rows.size()));
    for (const Row& row : rows) order.push_back(targetIndex.value(row.key));
    const std::vector<bool> inRun = longestIncreasingRun(order);
    if (std::find(inRun.begin(), inRun.end(), false) != inRun.end()) {
        QHash<QString, int> at;  // current index of each kept row
        const auto reindex = [&] {
            at.clear();
            for (int i = 0; i < rows.size(); ++i) at.insert(rows[i].key, i);
        };
        QSet<QString> stays;
        for (int i = 0; i < rows.size(); ++i)
            if (inRun[i]) stays.insert(rows[i].key);
        reindex();
        QString previousKey;
        for (const Row& wanted : target) {
            if (!at.contains(wanted.key)) continue;  // inserted below
            if (!stays.contains(wanted.key)) {
                const int from = at.value(wanted.key);
                const int after = previousKey.isNull() ? -1 : at.value(previousKey);
                const int to = after < from ? after + 1 : after;
                if (from != to) {
                    steps.beginMove(from, to);
                    rows.move(from, to);
                    steps.endMove();
                    reindex();
                }
            }
            previousKey = wanted.key;
        }
    }

    // 3. Insert new rows at their places, in contiguous runs; 4. hand kept rows their new version.
    QSet<QString> present;
    present.reserve(rows.size());
    for (const Row& row : rows) present.insert(row.key);
    for (int i = 0; i < target.size();) {
        if (i < rows.size() && rows[i].key == target[i].key) {
            steps.update(i, rows[i], std::move(target[i]));
            ++i;
            continue;
        }
        int last = i;
        while (last + 1 < target.size() && !present.contains(target[last + 1].key)) ++last;
        steps.beginInsert(i, last);
        rows.insert(i, last - i + 1, Row{});
        for (int k = i; k <= last; ++k) rows[k] = std::move(target[k]);
        steps.endInsert();
        i = last + 1;
    }
    return dropped;
}

}  // namespace quillmoor::keyed_diff
