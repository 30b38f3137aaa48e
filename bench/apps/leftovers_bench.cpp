// SPDX-License-Identifier: GPL-3.0-or-later
// Deriving the Leftovers page over 1,000 groups of deleted apps: folding, the ticked total and
// every row's texts (name, tile letter, relative date, size, tooltip), handed to the keyed list
// that the view reads. Three layouts: folded (50 big groups and the small row), unfolded (all
// 1,000 rows) and all big (1,000 rows, no folding). Each figure is the median of 51 runs after a
// warm-up, the list already holding the previous run's rows with one tick changed, as after a
// click; "first" is the all-big page derived from nothing, as when the tab opens. The peer in the same run is a
// QStringListModel given the 1,000 names alone, the least any list of these groups does.

#include <QCoreApplication>
#include <QStringListModel>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/views/apps/leftover_rows.h"

using namespace quillmoor;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int groupCount = 1'000;
constexpr int runs = 51;

std::vector<LeftoverGroup> makeGroups(bool allBig) {
    std::vector<LeftoverGroup> groups;
    for (int i = 0; i < groupCount; ++i) {
        const std::string id = "org.example.App" + std::to_string(i);
        LeftoverGroup group{id,
                            i % 10 == 3 ? std::nullopt : std::optional<std::string>("App number " + std::to_string(i)),
                            {},
                            Date::now().adding(-86'400.0 * (i % 40))};
        for (int k = 0; k < 1 + i % 3; ++k) {
            FindingItem item;
            item.path = "/home/ana/.var/app/" + id + (k ? "/data" + std::to_string(k) : "");
            item.bytes = allBig || i < 50 ? 60'000'000 + i : 1'000'000 + i;
            group.items.push_back(std::move(item));
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// `cold`: every run starts from a new page (no texts kept), as when the tab opens.
double derive(const std::vector<LeftoverGroup>& groups, bool expanded, bool cold = false) {
    KeyedListModel list(leftoverRowRoles);
    LeftoverRows rows;
    LeftoverRules::Choice choice;
    const QDateTime now = QDateTime::currentDateTime();
    std::vector<double> times;
    std::int64_t sink = 0;
    for (int run = 0; run <= runs; ++run) {
        choice[groups[std::size_t(run) % groups.size()].id] = run % 2 == 0;
        if (cold) rows = LeftoverRows();
        const auto start = Clock::now();
        const auto folding = LeftoverRules::fold(groups, expanded);
        std::int64_t selected = 0;
        for (const auto& group : groups)
            if (LeftoverRules::ticked(choice, group)) selected += group.bytes();
        list.setRows(rows.build(groups, folding, choice, expanded, "/home/ana", now));
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        sink += selected + list.count();
        if (run > 0) times.push_back(ms);
    }
    if (sink == 42) std::puts("");
    return median(times);
}

double peer(const std::vector<LeftoverGroup>& groups) {
    QStringListModel model;
    std::vector<double> times;
    for (int run = 0; run <= runs; ++run) {
        const auto start = Clock::now();
        QStringList names;
        names.reserve(qsizetype(groups.size()));
        for (const auto& group : groups) names << QString::fromStdString(group.displayName.value_or(group.id));
        model.setStringList(names);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (run > 0) times.push_back(ms);
    }
    return median(times);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto mixed = makeGroups(false);
    const auto big = makeGroups(true);
    std::printf(
        "{\"groups\": %d, \"folded_ms\": %.3f, \"unfolded_ms\": %.3f, \"all_big_ms\": %.3f, "
        "\"all_big_first_ms\": %.3f, \"peer_string_list_ms\": %.3f}\n",
        groupCount, derive(mixed, false), derive(mixed, true), derive(big, false), derive(big, false, true),
        peer(mixed));
    return 0;
}
