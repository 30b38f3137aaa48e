// SPDX-License-Identifier: GPL-3.0-or-later
// Deriving the Leftovers page over 1,000 groups of deleted apps: folding, the ticked total and
// the rows handed to the list that the view reads, with the texts (name, tile letter, relative
// date, size, tooltip) of the rows a view reads. Three layouts: folded (50 big groups and the
// small row), unfolded (all 1,000 rows) and all big (1,000 rows, no folding). Each figure is the
// median of 51 runs after a warm-up, the list already holding the previous run's rows with one
// tick changed, as after a click; "first" is the all-big page derived into a new list, as when
// the tab opens, with every role of the rows in view read as the view reads them. The peer in the
// same run is a QStringListModel given the 1,000 names alone, the least any list of these groups
// does.

#include <QCoreApplication>
#include <QStringListModel>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/views/apps/leftover_rows.h"

using namespace quillmoor;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int groupCount = 1'000;
constexpr int runs = 51;
// The rows a Leftovers page of a usual window shows at once.
constexpr int rowsInView = 20;

LeftoverRows::Groups makeGroups(bool allBig) {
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
    return std::make_shared<const std::vector<LeftoverGroup>>(std::move(groups));
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Every role of the first rows, as a view reads the rows it shows.
std::int64_t readInView(const LeftoverRows& rows) {
    std::int64_t read = 0;
    for (int i = 0; i < std::min(rows.count(), rowsInView); ++i)
        for (int v = 0; v < LeftoverRows::valueCount; ++v) read += rows.value(i, LeftoverRows::Value(v)).isValid();
    return read;
}

// `cold`: every run derives into a new list, as when the tab opens. `rescan`: every run gets the
// same groups in a new snapshot, as after a scan that found the same leftovers.
double derive(const LeftoverRows::Groups& groups, bool expanded, bool cold = false, bool rescan = false) {
    auto rows = std::make_unique<LeftoverRows>();
    LeftoverRules::Choice choice;
    const QDateTime now = QDateTime::currentDateTime();
    std::vector<double> times;
    std::int64_t sink = 0;
    for (int run = 0; run <= runs; ++run) {
        choice[(*groups)[std::size_t(run) % groups->size()].id] = run % 2 == 0;
        if (cold) rows = std::make_unique<LeftoverRows>();
        const auto given = rescan ? std::make_shared<const std::vector<LeftoverGroup>>(*groups) : groups;
        const auto start = Clock::now();
        const auto folding = LeftoverRules::fold(*groups, expanded);
        std::int64_t selected = 0;
        for (const auto& group : *groups)
            if (LeftoverRules::ticked(choice, group)) selected += group.bytes();
        rows->build(given, folding, choice, expanded, "/home/ana", now);
        if (cold) sink += readInView(*rows);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        sink += selected + rows->count();
        if (run > 0) times.push_back(ms);
    }
    if (sink == 42) std::puts("");
    return median(times);
}

double peer(const LeftoverRows::Groups& groups) {
    QStringListModel model;
    std::vector<double> times;
    for (int run = 0; run <= runs; ++run) {
        const auto start = Clock::now();
        QStringList names;
        names.reserve(qsizetype(groups->size()));
        for (const auto& group : *groups) names << QString::fromStdString(group.displayName.value_or(group.id));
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
        "\"all_big_first_ms\": %.3f, \"all_big_rescan_ms\": %.3f, \"peer_string_list_ms\": %.3f}\n",
        groupCount, derive(mixed, false), derive(mixed, true), derive(big, false), derive(big, false, true),
        derive(big, false, false, true), peer(mixed));
    return 0;
}
