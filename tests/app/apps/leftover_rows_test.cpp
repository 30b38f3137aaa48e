// SPDX-License-Identifier: GPL-3.0-or-later
// The Leftovers list's rows: a rebuild tells views exactly the roles that changed, and the texts
// kept with a row (made when first read) never outlive what they were made from.

#include "app/views/apps/leftover_rows.h"

#include <QSignalSpy>
#include <QTest>
#include <functional>

using namespace quillmoor;
using namespace quillmoor::LeftoverRules;

namespace {

constexpr std::int64_t MB = 1'000'000;

// The removal date lies 400,000 seconds, a bit over four and a half days, before the now a Page
// starts with, so a row has a date text that depends on now.
LeftoverGroup group(const std::string& id, std::int64_t bytes, std::optional<std::string> name) {
    FindingItem item;
    item.path = "/home/ana/.var/app/" + id;
    item.bytes = bytes;
    return {id, std::move(name), {item}, Date::fromUnix(1'765'000'000.0)};
}

// What a page shows: the groups, the ticks, the home folder and now.
struct Page {
    std::vector<LeftoverGroup> groups;
    Choice choice;
    bool expanded = false;
    std::string home = "/home/ana";
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'765'400'000);

    // The fold is made from the page's current groups while the rows get the snapshot handed in,
    // so the two must hold the same groups: pass an older snapshot only if the groups have not
    // been edited since.
    void buildInto(LeftoverRows& rows, LeftoverRows::Groups snapshot) const {
        rows.build(std::move(snapshot), fold(groups, expanded), choice, expanded, home, now);
    }
    // Copies the groups, so a later edit of the page cannot reach rows already built. Each call
    // makes a new pointer even for equal groups, which the "equal groups, new snapshot" case
    // relies on.
    LeftoverRows::Groups snapshot() const { return std::make_shared<const std::vector<LeftoverGroup>>(groups); }
};

// Every role of every row, read as a view reads them.
QList<QVariantList> shown(const LeftoverRows& rows) {
    QList<QVariantList> out;
    for (int i = 0; i < rows.count(); ++i) {
        QVariantList row{rows.key(i)};
        for (int v = 0; v < LeftoverRows::valueCount; ++v) row << rows.value(i, LeftoverRows::Value(v));
        out << row;
    }
    return out;
}

// The (first row, last row, role names) of each dataChanged told.
using Told = QList<std::tuple<int, int, QStringList>>;
// Role numbers start at Qt::UserRole + 1, so subtracting that gives the index into roleList. A
// signal with no roles, which in Qt means that everything may have changed, comes out with an
// empty name list and so fails against an expectation that names roles.
Told told(const QSignalSpy& spy) {
    Told out;
    for (const auto& signal : spy) {
        QStringList names;
        for (int role : signal[2].value<QList<int>>())
            names << QString::fromLatin1(LeftoverRows::roleList()[role - (Qt::UserRole + 1)]);
        names.sort();
        out << std::tuple{signal[0].toModelIndex().row(), signal[1].toModelIndex().row(), names};
    }
    return out;
}

}  // namespace

class LeftoverRowsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // From one page to the next: the roles told, and afterwards the rows read exactly as those of
    // a list built from nothing (no kept text is stale).
    void rebuildsTellWhatChanged_data() {
        QTest::addColumn<std::function<void(Page&)>>("change");
        QTest::addColumn<bool>("sameSnapshot");
        QTest::addColumn<Told>("expected");
        const auto nothing = [](Page&) {};
        // The std::function wrapper is needed: a row's data must have exactly the column's type,
        // and a bare lambda has a type of its own.
        QTest::newRow("same snapshot") << std::function<void(Page&)>(nothing) << true << Told{};
        QTest::newRow("equal groups, new snapshot") << std::function<void(Page&)>(nothing) << false << Told{};
        QTest::newRow("a tick") << std::function<void(Page&)>([](Page& p) { p.choice["org.b"] = false; }) << true
                                << Told{{1, 1, {"checkState"}}};
        QTest::newRow("bytes") << std::function<void(Page&)>([](Page& p) { p.groups[1].items[0].bytes = 90 * MB; })
                               << false << Told{{1, 1, {"detail", "help", "sizeText"}}};
        // A named group is ticked by default, so org.b goes from on to off here without any choice
        // being made.
        QTest::newRow("nothing of it can go any more") << std::function<void(Page&)>([](Page& p) {
            p.groups[1].items[0].locked = true;
            p.groups[1].items[0].unremovableBytes = 4096;
        }) << false << Told{{1, 1, {"checkState", "detail", "help", "sizeText", "stuckText", "tickable"}}};
        // A name also flips the default tick, as unnamed groups start unticked, and replaces the
        // detail line about the missing match; hence four roles and not two.
        QTest::newRow("a name found") << std::function<void(Page&)>([](Page& p) { p.groups[2].displayName = "Écrin"; })
                                      << false << Told{{2, 2, {"checkState", "detail", "letter", "name"}}};
        QTest::newRow("removal date") << std::function<void(Page&)>([](Page& p) {
            p.groups[0].removedAbout = std::nullopt;
        }) << false << Told{{0, 0, {"detail"}}};
        // Now starts 20 seconds into a minute: 60 seconds more reach the next minute and re-tell
        // the three rows in one signal, while 1 second more stays inside it and tells nothing.
        QTest::newRow("a minute later") << std::function<void(Page&)>([](Page& p) { p.now = p.now.addSecs(60); })
                                        << true << Told{{0, 2, {"detail"}}};
        QTest::newRow("within the minute")
            << std::function<void(Page&)>([](Page& p) { p.now = p.now.addSecs(1); }) << true << Told{};
        // With this home, org.a's path shortens to ~/ana/.var/app/org.a instead of
        // ~/.var/app/org.a. Home is no part of the groups, so the snapshot can stay the same.
        QTest::newRow("another home") << std::function<void(Page&)>([](Page& p) { p.home = "/home"; }) << true
                                      << Told{{0, 2, {"help"}}};
    }
    void rebuildsTellWhatChanged() {
        QFETCH(std::function<void(Page&)>, change);
        QFETCH(bool, sameSnapshot);
        QFETCH(Told, expected);
        Page page;
        page.groups = {group("org.a", 70 * MB, "Atlas"), group("org.b", 60 * MB, "Birch"),
                       group("org.c", 55 * MB, std::nullopt)};
        LeftoverRows rows;
        auto snapshot = page.snapshot();
        page.buildInto(rows, snapshot);
        shown(rows);  // the texts are made and kept
        change(page);
        QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
        page.buildInto(rows, sameSnapshot ? snapshot : page.snapshot());
        QCOMPARE(told(changed), expected);
        LeftoverRows fresh;
        page.buildInto(fresh, page.snapshot());
        QCOMPARE(shown(rows), shown(fresh));
    }

    // Folded small groups: the small row sums them; a tick or a size among them re-tells only it.
    void theSmallRowFollowsItsGroups() {
        Page page;
        page.groups = {group("org.big", 80 * MB, "Big")};
        // One big and six small make seven groups, the fewest that fold.
        for (int i = 0; i < 6; ++i) page.groups.push_back(group("org.s" + std::to_string(i), MB, "Small"));
        LeftoverRows rows;
        page.buildInto(rows, page.snapshot());
        QCOMPARE(rows.count(), 2);
        QCOMPARE(rows.value(1, LeftoverRows::name).toString(), QString("6 more small ones"));
        QCOMPARE(rows.value(1, LeftoverRows::sizeText).toString(), QString("6 MB"));
        QCOMPARE(rows.value(1, LeftoverRows::checkState).toString(), QString("on"));

        page.choice["org.s3"] = false;
        // Index 4 is org.s3, as org.big holds index 0. The sum becomes 5 × 1 + 2 = 7 MB, unticked
        // groups included, and five ticks on with one off read as mixed.
        page.groups[4].items[0].bytes = 2 * MB;
        QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
        page.buildInto(rows, page.snapshot());
        QCOMPARE(told(changed), (Told{{1, 1, {"checkState", "sizeText"}}}));
        QCOMPARE(rows.value(1, LeftoverRows::checkState).toString(), QString("mixed"));
        QCOMPARE(rows.value(1, LeftoverRows::sizeText).toString(), QString("7 MB"));

        page.expanded = true;
        // Unfolding adds the six groups after the small row: 1 + 1 + 6 = 8 rows, with org.s3 at 2
        // + 3 = 5.
        page.buildInto(rows, page.snapshot());
        QCOMPARE(rows.count(), 8);
        QCOMPARE(rows.value(1, LeftoverRows::expanded).toBool(), true);
        QCOMPARE(rows.value(5, LeftoverRows::indented).toBool(), true);
        QCOMPARE(rows.value(5, LeftoverRows::checkState).toString(), QString("off"));
        QCOMPARE(rows.indexOf("org.s3"), 5);
    }
};

QTEST_GUILESS_MAIN(LeftoverRowsTest)
#include "leftover_rows_test.moc"
