// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/disk/disk_parts.h"

#include <QQuickItem>
#include <QTest>

#include "app/components/disk/disk_card_model.h"
#include "app/components/disk/disk_health.h"
#include "app/components/layout/flow_rows.h"
#include "qml_harness.h"

using namespace quillmoor;
using quillmoor::testing::QmlHarness;

namespace {

// Checks the disk card from its numbers up to its pixels. Table-driven tests cover the parts made
// from a DiskInfo and an optional snapshot, the widths such parts get in a bar, the health wording
// and the wrapping of items into rows. Each _data method fills columns that its namesake fetches
// by the same names and types. The last two tests load QML through QmlHarness and check positions,
// colours and warnings there.
constexpr std::int64_t GB = 1'000'000'000;
// Adding any positive number to this overflows a signed 64-bit sum, so two of them in one row test
// that sums are capped.
constexpr std::int64_t maxBytes = std::numeric_limits<std::int64_t>::max();

StorageSnapshot snapshot(std::vector<CategoryTotal> categories) {
    StorageSnapshot s;
    s.categories = std::move(categories);
    return s;
}

// "id:bytes" of each part, for compact comparisons.
QStringList summary(const std::vector<DiskPart>& parts) {
    QStringList out;
    // Keeps the order of the parts, so comparing two lists checks order as well as amounts. Label,
    // fill and the approximate flag are left out; partLooks checks those.
    for (const auto& p : parts) out << p.id + QLatin1Char(':') + QString::number(p.bytes);
    return out;
}

platform::Appearance looks(bool dark) {
    return {.dark = dark, .reduceMotion = false, .accent = std::nullopt};
}

}  // namespace

// QTest columns and QFETCH carry values through QVariant, which needs these types known to the
// meta-type system. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<StorageSnapshot>)
Q_DECLARE_METATYPE(std::vector<std::int64_t>)
Q_DECLARE_METATYPE(std::vector<double>)

class DiskPartsTest : public QObject {
    Q_OBJECT

private slots:
    void parts_data() {
        QTest::addColumn<DiskInfo>("disk");
        QTest::addColumn<std::optional<StorageSnapshot>>("storage");
        QTest::addColumn<QStringList>("expected");
        // Without a snapshot the disk is split in two: 500 GB less 120 GB available gives 380 GB
        // used.
        QTest::newRow("no snapshot") << DiskInfo{500 * GB, 120 * GB} << std::optional<StorageSnapshot>()
                                     << QStringList{"used:380000000000", "free:120000000000"};
        // 100 - 250 would be negative, so used stops at 0, while free keeps the 250 it was given.
        QTest::newRow("no snapshot, available above total")
            << DiskInfo{100, 250} << std::optional<StorageSnapshot>() << QStringList{"used:0", "free:250"};
        // Zero and negative categories yield no part. A snapshot is present, so "used" does not
        // come back in their place, and free stands alone.
        QTest::newRow("categories all zero or absent")
            << DiskInfo{500 * GB, 7} << std::optional(snapshot({{CategoryID::documents, 0}, {CategoryID::system, -4}}))
            << QStringList{"free:7"};
        // Entries of the same category are added into one part, 3 GB + 2 GB = 5 GB. Free is listed
        // even at 0 bytes.
        QTest::newRow("documents listed twice")
            << DiskInfo{500 * GB, 0}
            << std::optional(snapshot({{CategoryID::documents, 3 * GB}, {CategoryID::documents, 2 * GB}}))
            << QStringList{"documents:5000000000", "free:0"};
        // The input runs in reverse to show that the order comes from diskParts. Mind the ids:
        // CategoryID::systemData becomes "system", while CategoryID::system becomes "linux". Free
        // is the disk's 9, not the snapshot's 77 GB.
        QTest::newRow("every category in order, the snapshot's free ignored")
            << DiskInfo{500 * GB, 9}
            << std::optional(snapshot({{CategoryID::otherUsers, 6},
                                       {CategoryID::developer, 5},
                                       {CategoryID::system, 4},
                                       {CategoryID::systemData, 3},
                                       {CategoryID::applications, 2},
                                       {CategoryID::documents, 1},
                                       {CategoryID::free, 77 * GB}}))
            << QStringList{"documents:1", "apps:2", "system:3", "linux:4", "developer:5", "users:6", "free:9"};
        QTest::newRow("a corrupt cache's sums saturate")
            << DiskInfo{1, 1}
            << std::optional(snapshot({{CategoryID::developer, maxBytes}, {CategoryID::developer, maxBytes}}))
            << QStringList{"developer:" + QString::number(maxBytes), "free:1"};
    }
    void parts() {
        QFETCH(DiskInfo, disk);
        QFETCH(std::optional<StorageSnapshot>, storage);
        QFETCH(QStringList, expected);
        QCOMPARE(summary(diskParts(disk, storage)), expected);
    }

    void partLooks() {
        // Gives three parts: System Data at 0, Developer at 1 and Free at 2. The indices below
        // rely on that order.
        const auto parts = diskParts({10, 1}, snapshot({{CategoryID::systemData, 8}, {CategoryID::developer, 1}}));
        QCOMPARE(parts[0].label, QStringLiteral("System Data"));
        QVERIFY(parts[0].fill.kind == FillKind::striped);
        QVERIFY(parts[0].approximate);
        // The legend puts "about" before an approximate size; the accessible text checked below
        // gives the same size without it.
        QCOMPARE(legendSizeText(parts[0]), QStringLiteral("about 8 bytes"));
        QVERIFY(parts[2].fill.kind == FillKind::free);
        QCOMPARE(partsAccessibleText(parts), QStringLiteral("System Data 8 bytes, Developer 1 byte, Free 1 byte"));
        // Colour fills compare by colour, not by name.
        QVERIFY(DiskFill::solid("DiskCard.otherUsers") == DiskFill::solid("DiskBar.elseColor"));
        // The unequal pair shows that the comparison can fail, which the equal pair above could
        // not.
        QVERIFY(!(DiskFill::solid("DiskCard.documents") == DiskFill::solid("DiskCard.apps")));
        DiskPart a = parts[1];
        DiskPart b = a;
        QVERIFY(a == b);
        // Only the fill now differs between a and b, so this shows that comparing parts takes the
        // fill into account.
        b.fill = DiskFill::solid("DiskCard.documents");
        QVERIFY(!(a == b));
    }

    void widths_data() {
        QTest::addColumn<std::vector<std::int64_t>>("bytes");
        QTest::addColumn<double>("barWidth");
        QTest::addColumn<std::vector<double>>("expected");
        // Three parts have two gaps of 2 between them, the zero part included, which leaves 300 -
        // 4 = 296. That is shared 3 to 1 as 222 and 74.
        QTest::newRow("3, 1, 0 in 300") << std::vector<std::int64_t>{3, 1, 0} << 300.0
                                        << std::vector<double>{222, 74, 0};
        QTest::newRow("one part fills the bar") << std::vector<std::int64_t>{5} << 120.0 << std::vector<double>{120};
        // Two gaps need 4, more than the bar's 3, so the widths stop at 0 instead of turning
        // negative.
        QTest::newRow("narrower than its gaps")
            << std::vector<std::int64_t>{1, 1, 1} << 3.0 << std::vector<double>{0, 0, 0};
        // With nothing to share out, the total is 0 and must not be divided by.
        QTest::newRow("all zero") << std::vector<std::int64_t>{0, 0} << 100.0 << std::vector<double>{0, 0};
        QTest::newRow("empty") << std::vector<std::int64_t>{} << 100.0 << std::vector<double>{};
        // One gap leaves 100, and a millionth of that is 0.0001: small parts are not widened to a
        // minimum.
        QTest::newRow("tiny part keeps its sliver")
            << std::vector<std::int64_t>{1, 999'999} << 102.0 << std::vector<double>{0.0001, 99.9999};
        // Adding the two largest values as 64-bit integers would overflow. They still share 104 -
        // 4 = 100 equally, and the negative part counts as 0.
        QTest::newRow("overflowing parts stay within the bar")
            << std::vector<std::int64_t>{maxBytes, maxBytes, -5} << 104.0 << std::vector<double>{50, 50, 0};
    }
    void widths() {
        QFETCH(std::vector<std::int64_t>, bytes);
        QFETCH(double, barWidth);
        QFETCH(std::vector<double>, expected);
        const auto got = partWidths(bytes, barWidth);
        // A failed QCOMPARE returns from the test, so the loop below never indexes past the end of
        // expected.
        QCOMPARE(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            QVERIFY2(std::abs(got[i] - expected[i]) < 1e-6, qPrintable(QString::number(got[i])));
        double sum = 0;
        for (const double w : got) sum += w;
        QVERIFY(sum <= barWidth + 1e-6);
    }

    void health_data() {
        QTest::addColumn<DiskInfo>("disk");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("compact");
        QTest::addColumn<QString>("compactName");
        QTest::addColumn<bool>("warning");
        // A total of 0 has no percentage to compute and reads as wholly free, without a warning.
        QTest::newRow("total 0") << DiskInfo{0, 0} << "Healthy"
                                 << "100%"
                                 << "Healthy, 100% free" << false;
        // 999 of 10000 is 9.99 %, which is rounded down to 9 and falls under the 10 % limit.
        QTest::newRow("9.99 %") << DiskInfo{10000, 999} << "Almost full · 9% free"
                                << "9%"
                                << "Almost full · 9% free, 9% free" << true;
        // The limit itself belongs to the milder state: "Almost full" starts below 10 %, yet both
        // states warn.
        QTest::newRow("exactly 10 %") << DiskInfo{100, 10} << "Getting full"
                                      << "10%"
                                      << "Getting full, 10% free" << true;
        QTest::newRow("15 %") << DiskInfo{100, 15} << "Getting full"
                              << "15%"
                              << "Getting full, 15% free" << true;
        // Exactly 20 % is already healthy; the warning covers what lies below it.
        QTest::newRow("exactly 20 %") << DiskInfo{100, 20} << "Healthy"
                                      << "20%"
                                      << "Healthy, 20% free" << false;
        // 400 % is capped at 100 %.
        QTest::newRow("available above total") << DiskInfo{100, 400} << "Healthy"
                                               << "100%"
                                               << "Healthy, 100% free" << false;
        // A negative amount counts as 0 %.
        QTest::newRow("negative available") << DiskInfo{100, -3} << "Almost full · 0% free"
                                            << "0%"
                                            << "Almost full · 0% free, 0% free" << true;
    }
    void health() {
        QFETCH(DiskInfo, disk);
        QFETCH(QString, text);
        QFETCH(QString, compact);
        QFETCH(QString, compactName);
        QFETCH(bool, warning);
        const auto h = diskHealth(disk);
        QCOMPARE(h.text(false), text);
        QCOMPARE(h.accessibleName(false), text);
        QCOMPARE(h.text(true), compact);
        // The compact pill shows just the percentage, so its accessible name puts the full text in
        // front. For "Almost full" the percentage is therefore heard twice.
        QCOMPARE(h.accessibleName(true), compactName);
        QCOMPARE(h.tone == HealthTone::warning, warning);
    }

    void flow_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<QList<QList<int>>>("rows");
        QTest::addColumn<QSizeF>("size");
        // 40 + 16 + 50 = 106 fits in 110, but another 16 + 30 makes 152, so the third item wraps.
        // The height adds the tallest item of each row and the spacing.
        QTest::newRow("width 110") << 110.0 << QList<QList<int>>{{0, 1}, {2}} << QSizeF(106, 10 + 6 + 14);
        QTest::newRow("unlimited") << std::numeric_limits<double>::infinity() << QList<QList<int>>{{0, 1, 2}}
                                   << QSizeF(152, 14);
        // An item wider than the limit still gets a row of its own, so the size reports 50
        // although only 30 was offered.
        QTest::newRow("narrower than an item")
            << 30.0 << QList<QList<int>>{{0}, {1}, {2}} << QSizeF(50, 8 + 6 + 10 + 6 + 14);
    }
    void flow() {
        QFETCH(double, width);
        QFETCH(QList<QList<int>>, rows);
        QFETCH(QSizeF, size);
        const std::vector<QSizeF> items{{40, 8}, {50, 10}, {30, 14}};
        const auto got = flowRows(items, width, 16);
        QList<QList<int>> indices;
        for (const auto& row : got) indices.append(QList<int>(row.items.begin(), row.items.end()));
        QCOMPARE(indices, rows);
        QCOMPARE(flowSize(got, 6), size);
        // No items give no rows, and no stray spacing is counted.
        QCOMPARE(flowSize(flowRows({}, width, 16), 6), QSizeF(0, 0));
    }

    // The layout places its children as the rows say, the oversized one alone at the left edge.
    void flowLayoutPlaces() {
        QmlHarness h;
        QVERIFY(h.load(QStringLiteral(
            "FlowLayout { width: 110; hSpacing: 16; vSpacing: 6; "
            "Rectangle { objectName: 'a'; implicitWidth: 40; implicitHeight: 8 } "
            "Repeater { model: 1; Rectangle { objectName: 'b'; implicitWidth: 50; implicitHeight: 10 } } "
            "Rectangle { objectName: 'c'; implicitWidth: 130; implicitHeight: 14 } }")));
        // Retried until the layout has settled: rows 10 and 14 high with 6 between them make 30.
        QTRY_COMPARE(h.root()->implicitHeight(), 30.0);
        QCOMPARE(h.item("a")->position(), QPointF(0, 0));
        QCOMPARE(h.root()->childItems().at(1)->position(), QPointF(56, 0));  // the Repeater's item
        QCOMPARE(h.item("c")->position(), QPointF(0, 16));
        // The implicit width is that of a single unwrapped row, 40 + 16 + 50 + 16 + 130 = 252,
        // even though the layout is 110 wide.
        QCOMPARE(h.root()->implicitWidth(), 252.0);
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // The overview's disk card and the compact pill, in light and dark, with every fill in the bar.
    void diskCardPictures() {
        QmlHarness h(looks(false));
        const bool loaded = h.load(
            QStringLiteral(
                "Column { width: 600; spacing: 12; padding: 12; "
                "DiskCardModel { id: m; total: 994662584320; available: 81234567890; "
                "  Component.onCompleted: setCategoryBytes({documents: 212e9, applications: 48e9, systemData: 96e9, "
                "  macOS: 21e9, developer: 130e9, otherUsers: 12e9}) } "
                "DiskCardModel { id: used; total: 500e9; available: 42e9 } "
                "DiskCard { objectName: 'card'; disk: m; volume: 'Computer'; width: 576 } "
                "DiskCard { objectName: 'usedCard'; disk: used; volume: 'Computer'; width: 576 } "
                "HealthPill { objectName: 'compactPill'; disk: used; compact: true } }"),
            QSize(600, 420));
        QVERIFY2(loaded, qPrintable(h.warnings().join('\n')));
        auto* bar = h.item("diskCardBar");
        QVERIFY(bar);
        // The sampling point below is mapped from the bar, so the bar must have its final size
        // first.
        QTRY_VERIFY(bar->width() > 300);
        // Both models come to 8 % once rounded down (about 8.2 and 8.4), so the text holds for
        // either card's pill.
        QCOMPARE(h.item("healthPillText")->property("text").toString(), QStringLiteral("Almost full · 8% free"));
        QCOMPARE(h.item("compactPill")->property("compact").toBool(), true);
        QImage light = h.shoot(QStringLiteral("diskcard"), QStringLiteral("overview"));
        // The bar's first part is the documents colour; its free end near white.
        const QPointF docs = bar->mapToScene({20, 8});
        // The point lies 20 in from the bar's left end, well inside the documents part, which
        // takes about a third of a bar over 300 wide.
        QCOMPARE(light.pixelColor(docs.toPoint()), QColor::fromRgb(0x4F8DF9));
        // Switches the loaded scene in place, so the same point is sampled again and only the
        // colour should change.
        h.setAppearance(looks(true));
        QImage dark = h.shoot(QStringLiteral("diskcard"), QStringLiteral("overview"));
        QCOMPARE(dark.pixelColor(docs.toPoint()), QColor::fromRgb(0x5C97FF));
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }
};

QTEST_MAIN(DiskPartsTest)
#include "disk_parts_test.moc"
