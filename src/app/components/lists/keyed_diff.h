// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The steps that turn one keyed list of rows into another, told to a list model as they happen:
// rows whose key is gone are removed, kept rows are put in their new order, new rows are
// inserted, and each kept row is handed its new version. Views then keep focus, selection and
// scroll position, and rows animate.
//
// A reorder moves only the rows outside the longest run already in order, one move each, unless
// more than `maxMoves` rows would move: then it is one layout change (rows keep their persistent
// indexes, views re-read them in place), since a view handles each move on its own. Either way a
// reorder of n rows costs O(n log n).
//
// Removals and insertions are told in contiguous runs. When they fall in more than `maxRuns`
// separate runs (a filter that keeps every fifth row), one layout change first gathers the rows
// that go at the end, where one removal takes them, and new rows are inserted at the end in one
// run and put in place by one layout change: a view handles each run on its own, and thousands
// of runs cost it far more than re-reading the rows it shows.
//
// `Row` has a QString member `key`. `Steps` answers
//     beginRemove(first, last) / endRemove(), beginMove(from, to) / endMove(),
//     beginLayout() / endLayout(const std::vector<int>& newIndexOfOld),
//     beginInsert(first, last) / endInsert(), update(index, Row& kept, Row&& incoming)
// where beginMove's `to` is the row's index after the move. A row whose key an earlier row of
// `target` has is dropped. Thread: the model's.

#include <QHash>
#include <QList>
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

// Above this many moves a reorder is told as one layout change.
inline constexpr std::size_t maxMoves = 64;
// Above this many separate runs, removals (or insertions) are gathered into one.
inline constexpr std::size_t maxRuns = 64;

// Counts present slots; `before(slot)` is how many present slots come before `slot`.
class SlotCounts {
public:
    explicit SlotCounts(std::size_t size) : tree_(size + 1, 0) {}
    void add(std::size_t slot, int delta) {
        for (std::size_t i = slot + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
    }
    int before(std::size_t slot) const {
        int sum = 0;
        for (std::size_t i = slot; i > 0; i -= i & (~i + 1)) sum += tree_[i];
        return sum;
    }

private:
    std::vector<int> tree_;
};

// Moves each row outside the run right after its new predecessor, in target order. Where a row
// lands is known beforehand: after its predecessor's slot, so every row gets a slot on one line
// (the kept rows' current places, each followed by the rows that will move in behind it) and a
// row's index is the count of occupied slots before its own.
template <typename Row, typename Steps>
void moveOutOfRun(QList<Row>& rows, const std::vector<int>& order, const std::vector<bool>& inRun, Steps& steps) {
    const std::size_t n = order.size();
    std::vector<int> currentOf(n);  // target index → current index
    for (std::size_t i = 0; i < n; ++i) currentOf[std::size_t(order[i])] = int(i);
    // Movers grouped behind the staying row they follow (group 0: at the front).
    std::vector<int> groupOf(n, 0);  // by target index; the group is the staying row's current index + 1
    for (std::size_t t = 0, group = 0; t < n; ++t) {
        const int current = currentOf[t];
        if (inRun[std::size_t(current)])
            group = std::size_t(current) + 1;
        else
            groupOf[t] = int(group);
    }
    std::vector<std::size_t> groupSize(n + 1, 0);
    for (std::size_t t = 0; t < n; ++t)
        if (!inRun[std::size_t(currentOf[t])]) ++groupSize[std::size_t(groupOf[t])];
    // Line: group 0, then for each current index i its slot and group i + 1.
    std::vector<std::size_t> groupStart(n + 1), currentSlot(n);
    std::size_t next = 0;
    groupStart[0] = next;
    next += groupSize[0];
    for (std::size_t i = 0; i < n; ++i) {
        currentSlot[i] = next++;
        groupStart[i + 1] = next;
        next += groupSize[i + 1];
    }
    SlotCounts counts(next);
    for (std::size_t i = 0; i < n; ++i) counts.add(currentSlot[i], 1);
    for (std::size_t t = 0; t < n; ++t) {
        const auto current = std::size_t(currentOf[t]);
        if (inRun[current]) continue;
        const std::size_t fromSlot = currentSlot[current];
        const std::size_t toSlot = groupStart[std::size_t(groupOf[t])]++;
        const int from = counts.before(fromSlot);
        counts.add(fromSlot, -1);
        const int to = counts.before(toSlot);
        counts.add(toSlot, 1);
        if (from == to) continue;
        steps.beginMove(from, to);
        rows.move(from, to);
        steps.endMove();
    }
}

// Puts every kept row at its target index at once.
template <typename Row, typename Steps>
void relayout(QList<Row>& rows, const std::vector<int>& order, Steps& steps) {
    steps.beginLayout();
    QList<Row> sorted(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) sorted[order[i]] = std::move(rows[qsizetype(i)]);
    rows = std::move(sorted);
    steps.endLayout(order);
}

// Rows of a target dropped because an earlier row had their key.
struct Repeats {
    int count = 0;
    QString firstKey;  // the first key repeated
};

// Drops from `rows` each row whose key an earlier row has, in one pass; `indexOfKey` gets each
// kept row's index.
template <typename Row>
Repeats dropRepeatedKeys(QList<Row>& rows, QHash<QString, int>& indexOfKey) {
    indexOfKey.reserve(rows.size());
    Repeats repeats;
    qsizetype kept = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (indexOfKey.contains(rows[i].key)) {
            if (repeats.count++ == 0) repeats.firstKey = rows[i].key;
            continue;
        }
        indexOfKey.insert(rows[i].key, int(kept));
        if (kept != i) rows[kept] = std::move(rows[i]);
        ++kept;
    }
    rows.erase(rows.begin() + kept, rows.end());
    return repeats;
}

// Returns the rows of `target` dropped because an earlier row had their key. `keyIndex`, when
// given, gets each key's index in the rows as they end: the index the diff builds anyway.
template <typename Row, typename Steps>
Repeats apply(QList<Row>& rows, QList<Row> target, Steps& steps, QHash<QString, int>* keyIndex = nullptr) {
    // Unique keys; the first row of a key wins.
    QHash<QString, int> targetIndex;
    const Repeats dropped = dropRepeatedKeys(target, targetIndex);

    // Each current row's target index (-1: gone), looked up once.
    std::vector<int> at(std::size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) at[std::size_t(i)] = targetIndex.value(rows[i].key, -1);
    // Which target rows are new; the rank in target order of each kept one, by target index.
    std::vector<bool> isNew(std::size_t(target.size()), true);
    for (const int t : at)
        if (t >= 0) isNew[std::size_t(t)] = false;
    std::vector<int> rank(std::size_t(target.size()), -1);
    int keptCount = 0;
    for (std::size_t t = 0; t < isNew.size(); ++t)
        if (!isNew[t]) rank[t] = keptCount++;

    // 1. Remove rows whose key is gone.
    std::size_t removeRuns = 0;
    for (std::size_t i = 0; i < at.size(); ++i)
        if (at[i] < 0 && (i == 0 || at[i - 1] >= 0)) ++removeRuns;
    bool inOrder = false;
    if (removeRuns > maxRuns) {
        // One layout puts the kept rows first, already in target order, and the rest after them.
        std::vector<int> newIndexOfOld(at.size());
        for (std::size_t i = 0, behind = std::size_t(keptCount); i < at.size(); ++i)
            newIndexOfOld[i] = at[i] < 0 ? int(behind++) : rank[std::size_t(at[i])];
        relayout(rows, newIndexOfOld, steps);
        const int last = int(rows.size()) - 1;
        steps.beginRemove(keptCount, last);
        rows.remove(keptCount, last - keptCount + 1);
        steps.endRemove();
        inOrder = true;
    } else {
        // In contiguous runs from the end.
        for (int i = int(rows.size()) - 1; i >= 0;) {
            if (at[std::size_t(i)] >= 0) {
                --i;
                continue;
            }
            int first = i;
            while (first > 0 && at[std::size_t(first) - 1] < 0) --first;
            steps.beginRemove(first, i);
            rows.remove(first, i - first + 1);
            steps.endRemove();
            i = first - 1;
        }
    }

    // 2. Put the kept rows in their new order.
    if (!inOrder) {
        std::vector<int> order;  // the rank in target order of each kept row, in current order
        order.reserve(std::size_t(rows.size()));
        for (const int t : at)
            if (t >= 0) order.push_back(rank[std::size_t(t)]);
        const std::vector<bool> inRun = longestIncreasingRun(order);
        const auto moving = std::size_t(std::count(inRun.begin(), inRun.end(), false));
        if (moving > maxMoves)
            relayout(rows, order, steps);
        else if (moving > 0)
            moveOutOfRun(rows, order, inRun, steps);
    }

    // 3. Insert new rows at their places, in contiguous runs; 4. hand kept rows their new version.
    // The kept rows are now in target order.
    std::size_t insertRuns = 0;
    for (std::size_t t = 0; t < isNew.size(); ++t)
        if (isNew[t] && (t == 0 || !isNew[t - 1])) ++insertRuns;
    if (insertRuns > maxRuns) {
        // All new rows in one run at the end, then one layout puts every row at its target index.
        const int kept = int(rows.size());
        std::vector<int> newIndexOfOld;
        newIndexOfOld.reserve(std::size_t(target.size()));
        for (std::size_t t = 0; t < isNew.size(); ++t)
            if (!isNew[t]) newIndexOfOld.push_back(int(t));
        steps.beginInsert(kept, int(target.size()) - 1);
        rows.reserve(target.size());
        for (int t = 0; t < target.size(); ++t)
            if (isNew[std::size_t(t)]) {
                rows.append(std::move(target[t]));
                newIndexOfOld.push_back(t);
            }
        steps.endInsert();
        relayout(rows, newIndexOfOld, steps);
        for (int t = 0; t < target.size(); ++t)
            if (!isNew[std::size_t(t)]) steps.update(t, rows[t], std::move(target[t]));
    } else {
        for (int i = 0; i < target.size();) {
            if (!isNew[std::size_t(i)]) {
                steps.update(i, rows[i], std::move(target[i]));
                ++i;
                continue;
            }
            int last = i;
            while (last + 1 < target.size() && isNew[std::size_t(last) + 1]) ++last;
            steps.beginInsert(i, last);
            rows.insert(i, last - i + 1, Row{});
            for (int k = i; k <= last; ++k) rows[k] = std::move(target[k]);
            steps.endInsert();
            i = last + 1;
        }
    }
    if (keyIndex) *keyIndex = std::move(targetIndex);
    return dropped;
}

}  // namespace quillmoor::keyed_diff
