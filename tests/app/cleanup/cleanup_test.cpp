// SPDX-License-Identifier: GPL-3.0-or-later
#include <qcoro/qcorotask.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

#include "app/components/disk/disk_bar_layout.h"
#include "app/components/findings/finding_stats.h"
#include "app/components/text/formatters.h"
#include "app/views/cleanup/cleanup_figures.h"
#include "app/views/cleanup/cleanup_model.h"
#include "app/views/cleanup/finding_query_memo.h"
#include "cleanup_session.h"
#include "core/clean/safety_gate.h"
#include "core/session/quillmoor_session.h"
#include "qml_harness.h"
#include "support/locked.h"
#include "tab_chain.h"
#include "test_session.h"
#include "test_support/ci.h"

using namespace quillmoor;
using quillmoor::testing::column;
using quillmoor::testing::item;
using quillmoor::testing::keys;
using quillmoor::testing::missedByTab;
using quillmoor::testing::QmlHarness;
using quillmoor::testing::rule;
using quillmoor::testing::TestSession;
using Kind = QuillmoorSession::Phase::Kind;

namespace {

// The tick the session holds for the finding with this id; off when there is no such finding.
CheckState tickOf(TestSession& t, const QString& id) {
    for (const auto& f : t.session->findings())
        if (f.id() == id.toStdString()) return t.session->selection().state(f);
    return CheckState::off;
}

}  // namespace

class CleanupTest : public QObject {
    Q_OBJECT

private slots:
    // The figures before, during and after a clean, with the clamps.
    void figuresAroundAClean() {
        const DiskInfo disk{100, 30};
        const DiskInfo start{100, 20};
        CleanProgress progress(4);
        progress.bytesRemoved = 15;
        CleanProgress huge(4);
        huge.bytesRemoved = 500;
        struct Case {
            const char* name;
            CleanupFigures::Input in;
            std::int64_t headline;
            DiskInfo disk;
            std::int64_t freed;
            std::optional<int> progressTotal;
        };
        const std::vector<Case> cases{
            {"before", {false, 12, disk, 5, std::nullopt, start, 3}, 12, disk, 5, std::nullopt},
            {"freed capped at available", {false, 12, disk, 50, std::nullopt, start, 3}, 12, disk, 30, std::nullopt},
            {"during, no progress yet", {true, 12, disk, 5, std::nullopt, start, 3}, 0, start, 3, 0},
            {"during", {true, 12, disk, 5, progress, start, 3}, 0, DiskInfo{100, 35}, 18, 4},
            {"available never above total", {true, 12, disk, 5, huge, start, 3}, 0, DiskInfo{100, 100}, 100, 4},
            {"after",
             {false, 0, DiskInfo{100, 45}, 20, std::nullopt, start, 3},
             0,
             DiskInfo{100, 45},
             20,
             std::nullopt},
        };
        for (const auto& c : cases) {
            const auto f = CleanupFigures::of(c.in);
            QVERIFY2(f.headline == c.headline, c.name);
            QVERIFY2(f.disk == c.disk, c.name);
            QVERIFY2(f.freed == c.freed, c.name);
            QVERIFY2(f.progress.has_value() == c.progressTotal.has_value(), c.name);
            if (c.progressTotal) QVERIFY2(f.progress->total == *c.progressTotal, c.name);
        }
        // The bar follows the bytes its text counts: 2 of 4 items done but 0 bytes cleaned is 0.
        CleanProgress half(4);
        half.done = 2;
        QCOMPARE(progressFraction(half, 1000), 0.0);
        half.bytesCleaned = 400;
        QCOMPARE(progressFraction(half, 1000), 0.4);
        QCOMPARE(progressFraction(half, 0), 0.5);  // no byte total: items
        CleanProgress over(2);
        over.done = 5;
        over.bytesCleaned = 5000;
        QCOMPARE(progressFraction(over, 1000), 1.0);
        QCOMPARE(progressFraction(over, 0), 1.0);
        QCOMPARE(progressFraction(CleanProgress(0), 0), 0.0);
    }

    // The progress block of a clean that deletes and trashes: the item it cleans, the bytes
    // cleaned of the total, and beside the bar what is free, what went to the Trash and the count.
    void progressBlockTexts() {
        const auto b = [](std::int64_t bytes) { return formatBytes(bytes); };
        CleanProgress mixed(12);
        mixed.done = 3;
        mixed.bytesCleaned = 1'500'000'000;
        mixed.bytesRemoved = 1'200'000'000;
        mixed.current = "pip";
        CleanProgress finishing(2);
        finishing.done = 2;
        finishing.bytesCleaned = 125;
        finishing.bytesRemoved = 125;
        CleanProgress trashedOnly(1);
        trashedOnly.bytesCleaned = 5000;
        struct Case {
            const char* name;
            CleanProgress progress;
            std::int64_t total;
            CleanProgressTexts texts;
        };
        const Case cases[] = {
            {"deletes and trashes",
             mixed,
             6'000'000'000,
             {"Cleaning pip…", b(1'500'000'000), "cleaned of " + b(6'000'000'000),
              "Cleaned " + b(1'500'000'000) + " of " + b(6'000'000'000),
              b(1'200'000'000) + " freed · " + b(300'000'000) + " to Trash · 3 of 12",
              "25 percent, " + b(1'200'000'000) + " freed · " + b(300'000'000) + " to Trash · 3 of 12", 0.25}},
            {"half a percent rounds away from zero",
             finishing,
             1000,
             {"Finishing up…", b(125), "cleaned of " + b(1000), "Cleaned " + b(125) + " of " + b(1000),
              b(125) + " freed · 2 of 2", "13 percent, " + b(125) + " freed · 2 of 2", 0.125}},
            {"nothing known yet",
             CleanProgress(0),
             0,
             {"Finishing up…", b(0), "cleaned of " + b(0), "Cleaned " + b(0) + " of " + b(0), b(0) + " freed",
              "0 percent, " + b(0) + " freed", 0}},
            {"more cleaned than planned stops at the end",
             trashedOnly,
             1000,
             {"Cleaning…", b(5000), "cleaned of " + b(1000), "Cleaned " + b(5000) + " of " + b(1000),
              b(5000) + " to Trash", "100 percent, " + b(5000) + " to Trash", 1}},
        };
        for (const auto& c : cases) {
            const auto texts = CleanProgressTexts::of(c.progress, c.total);
            QCOMPARE(texts.status, c.texts.status);
            QCOMPARE(texts.cleaned, c.texts.cleaned);
            QCOMPARE(texts.cleanedOf, c.texts.cleanedOf);
            QCOMPARE(texts.figures, c.texts.figures);
            QCOMPARE(texts.progress, c.texts.progress);
            QCOMPARE(texts.value, c.texts.value);
            QVERIFY2(texts.fraction == c.texts.fraction, c.name);
        }
    }

    void displayPaths() {
        const QString root = QStringLiteral("/home/ana");
        QCOMPARE(displayPath(root, root), root);
        QCOMPARE(displayPath(QStringLiteral("/home/anabel/x"), root), QStringLiteral("/home/anabel/x"));
        QCOMPARE(displayPath(QStringLiteral("/home/ana/.cache/é"), root), QStringLiteral("~/.cache/é"));
        QCOMPARE(displayPath(QStringLiteral("/etc/x"), root), QStringLiteral("/etc/x"));
    }

    // Colours in list order per palette; unselectable findings are grey and use none up.
    void findingStats() {
        const auto none = rule("none", "", CleanAction::none);
        const std::vector<Finding> findings{
            Finding(rule("a", "", CleanAction::trash), {item("/h/a1", 10), item("/h/a2", 5)}),
            Finding(rule("locked", "", CleanAction::trash), {item("/h/l", 7, true)}),
            Finding(none, {item("/h/n", 3)}),
            Finding(rule("b", "", CleanAction::trash), {item("/h/b", 4)}),
            Finding(rule("dev", "", CleanAction::trash, Safety::review, RuleGroup::developer), {item("/h/d", 2)}),
            Finding(rule("c", "", CleanAction::trash), {item("/h/c", 1)}),
            Finding(rule("d", "", CleanAction::trash), {item("/h/dd", 1)}),
        };
        Selection selection;
        selection.selected = {"/h/a1", "/h/l"};
        const auto stats = FindingStats::all(findings, selection);
        QCOMPARE(stats.size(), std::size_t(7));
        QCOMPARE(stats.at("a").color, 0x7AA7FFu);
        QCOMPARE(stats.at("b").color, 0x92B4FFu);
        QCOMPARE(stats.at("c").color, 0xADC6FFu);
        QCOMPARE(stats.at("d").color, 0x7AA7FFu);
        QCOMPARE(stats.at("dev").color, 0xF5C451u);  // review safety wins over the developer group
        QCOMPARE(stats.at("a").inkLight, 0x5271ADu);
        QVERIFY(stats.at("a").state == CheckState::mixed);
        QCOMPARE(stats.at("a").selectedBytes, std::int64_t(10));
        QCOMPARE(stats.at("a").shownBytes, std::int64_t(15));
        for (const char* grey : {"locked", "none"}) {
            QVERIFY(!stats.at(grey).selectable);
            QVERIFY(stats.at(grey).keep);
            QCOMPARE(stats.at(grey).selectedBytes, std::int64_t(0));
        }
        QCOMPARE(stats.at("locked").shownBytes, std::int64_t(7));
        QVERIFY(FindingStats::all({}, selection).empty());
    }

    void memoComputesOnlyForANewQuery() {
        auto findings = std::make_shared<const std::vector<Finding>>(
            std::vector<Finding>{Finding(rule("a", "", CleanAction::trash), {item("/h/Ärger", 10), item("/h/b", 5)})});
        FindingQueryMemo memo;
        FindingQuery q;
        memo(findings, q);
        memo(findings, q);
        memo(std::make_shared<const std::vector<Finding>>(*findings), q);  // equal copy
        QCOMPARE(memo.computations(), 1);
        q.sort = FindingQuery::Sort::name;
        memo(findings, q);
        q.sort = FindingQuery::Sort::size;
        memo(findings, q);
        QCOMPARE(memo.computations(), 3);
        q.search = "ärg";  // case ignored
        const auto result = memo(findings, q);
        QCOMPARE(result->picks.findings.at(0).items, std::vector<std::size_t>{0});
        QVERIFY(result->picks.expand.contains("a"));
    }

    // Blocks never overrun the bar, however the figures disagree.
    void diskBarShares() {
        struct Case {
            std::vector<std::int64_t> segments;
            DiskInfo disk;
            std::int64_t freed;
        };
        const std::vector<Case> cases{{{10, 20}, {100, 40}, 5},
                                      {{80, 80}, {100, 40}, 5},
                                      {{10}, {0, 0}, 0},
                                      {{10}, {100, 40}, 500},
                                      {{-5}, {100, 150}, -3}};
        for (const auto& c : cases) {
            const auto l = DiskBarLayout::of(c.segments, c.disk, c.freed);
            double sum = l.elseShare + l.freedShare + l.freeShare;
            for (const double s : l.segments) {
                QVERIFY(s >= 0);
                sum += s;
            }
            QVERIFY(sum <= 1.0 + 1e-9);
            QVERIFY(l.elseShare >= 0 && l.freedShare >= 0 && l.freeShare >= 0);
        }
        const auto plain = DiskBarLayout::of({10, 20}, {100, 40}, 5);
        QCOMPARE(plain.segments, (std::vector<double>{0.1, 0.2}));
        QCOMPARE(plain.elseShare, 0.3);
        QCOMPARE(plain.freedShare, 0.05);
        QCOMPARE(plain.freeShare, 0.35);
    }

    // What lies in folders the user may not change is not offered: every figure counts only what a
    // clean can take, an item of which nothing can go is locked and unticked, and each says what stays.
    void whatACleanCannotTakeIsNotOffered() {
        TestSession t;
        Hit locked = t.hit("caches", ".cache/appx", 9'000'000);
        locked.unremovableBytes = 9'000'000;
        Hit partly = t.hit("caches", ".cache/partly", 4'000'000);
        partly.unremovableBytes = 3'000'000;
        Hit mount = t.hit("caches", ".cache/x", 0);  // a file system mounted there: its folder takes none
        mount.hold.cause = platform::HoldCause::mount;
        t.scan({locked, partly, mount, t.hit("caches", ".cache/normal", 2'000'000)});
        CleanupModel model;
        model.setSession(t.session.get());
        QCOMPARE(model.headlineText(), QStringLiteral("3 MB"));
        QCOMPARE(column(*model.rows(), "sizeText").at(1), QStringLiteral("3 MB"));
        QCOMPARE(column(*model.rows(), "checkState").at(1), QStringLiteral("on"));
        model.toggleExpanded("caches");
        const auto value = [&](const char* relative, CleanupRows::Value v) {
            return model.rows()->value(model.rowOf(CleanupModel::itemKey(t.home + "/" + relative)), v);
        };
        QCOMPARE(value(".cache/appx", CleanupRows::selectable).toBool(), false);
        QCOMPARE(value(".cache/appx", CleanupRows::selected).toBool(), false);
        QCOMPARE(value(".cache/appx", CleanupRows::stuckText).toString(),
                 QStringLiteral("9 MB can't be removed: the folder holding it can't be changed"));
        QCOMPARE(value(".cache/partly", CleanupRows::sizeText).toString(), QStringLiteral("1 MB"));
        QCOMPARE(value(".cache/partly", CleanupRows::selected).toBool(), true);
        QCOMPARE(value(".cache/partly", CleanupRows::stuckText).toString(),
                 QStringLiteral("3 MB can't be removed: the folder holding it can't be changed"));
        QCOMPARE(value(".cache/x", CleanupRows::selectable).toBool(), false);
        QCOMPARE(value(".cache/x", CleanupRows::stuckText).toString(),
                 QStringLiteral("Can't be removed: another file system is mounted here"));
        QCOMPARE(value(".cache/normal", CleanupRows::stuckText).toString(), QString());
    }

    // The view model over a real session: rows, ticks, search expansion, the clean and the undo.
    void modelOverASession() {
        TestSession t;
        t.scan({t.hit("caches", ".cache/one", 3'000'000), t.hit("caches", ".cache/two", 1'000'000),
                t.hit("downloads", "Downloads/Setup.deb", 2'000'000), t.hit("tools", ".tools/node", 500'000)});
        CleanupModel model;
        model.setSession(t.session.get());
        QCOMPARE(keys(*model.rows()), (QStringList{"g:everyone", "f:caches", "f:downloads", "g:developer", "f:tools"}));
        QCOMPARE(column(*model.rows(), "checkState"), (QStringList{"", "on", "off", "", "on"}));
        QCOMPARE(column(*model.rows(), "sizeText"), (QStringList{"6 MB", "4 MB", "2 MB", "500 KB", "500 KB"}));
        QCOMPARE(model.headlineText(), QStringLiteral("4.5 MB"));
        QCOMPARE(model.subtitleText(), QStringLiteral("3 findings"));
        QCOMPARE(model.segments()->count(), 3);
        QVERIFY(!model.allClean());

        // Ticking: one item of a finding makes it mixed; toggling all from mixed ticks every item.
        model.toggleExpanded("downloads");
        const QString setup = CleanupModel::itemKey(t.home + "/Downloads/Setup.deb");
        QVERIFY(keys(*model.rows()).contains(setup));
        model.toggleExpanded("caches");
        // An item row's values are made when asked; a tick re-tells them over one range.
        const QString two = CleanupModel::itemKey(t.home + "/.cache/two");
        const int twoRow = model.rowOf(two);
        QCOMPARE(model.rows()->value(twoRow, CleanupRows::selected).toBool(), true);
        QSignalSpy told(model.rows(), &QAbstractItemModel::dataChanged);
        model.toggleItem(two);
        QCOMPARE(model.rows()->value(twoRow, CleanupRows::selected).toBool(), false);
        QVERIFY(std::any_of(told.begin(), told.end(), [&](const QList<QVariant>& args) {
            return args[0].toModelIndex().row() <= twoRow && args[1].toModelIndex().row() >= twoRow;
        }));
        QCOMPARE(column(*model.rows(), "checkState").at(1), QStringLiteral("mixed"));
        QCOMPARE(column(*model.rows(), "ofText").at(1), QStringLiteral("of 4 MB"));
        model.toggleAll("caches");
        QCOMPARE(column(*model.rows(), "checkState").at(1), QStringLiteral("on"));
        // A new scan replaces the findings the open rows point into: they read the new ones.
        t.scan({t.hit("caches", ".cache/one", 3'000'000), t.hit("caches", ".cache/two", 1'500'000),
                t.hit("downloads", "Downloads/Setup.deb", 2'000'000), t.hit("tools", ".tools/node", 500'000)});
        QTRY_COMPARE(model.rows()->value(model.rowOf(two), CleanupRows::sizeText).toString(), QStringLiteral("1.5 MB"));
        model.toggleExpanded("caches");
        model.toggleExpanded("downloads");

        // A search that matches some items opens the finding; closing it holds until the text changes.
        model.setSearchText("ON");
        QCOMPARE(model.rows()->count(), 5);  // debounced: nothing yet
        QTRY_VERIFY(keys(*model.rows()).contains(CleanupModel::itemKey(t.home + "/.cache/one")));
        model.toggleExpanded("caches");
        QVERIFY(!keys(*model.rows()).contains(CleanupModel::itemKey(t.home + "/.cache/one")));
        model.setSearchText("on");
        model.flushSearch();
        QVERIFY(keys(*model.rows()).contains(CleanupModel::itemKey(t.home + "/.cache/one")));
        model.setSearchText("zzz");
        model.flushSearch();
        QCOMPARE(model.noMatchesText(), QStringLiteral("No Results for “zzz”"));
        model.setSearchText("");
        QCOMPARE(model.rows()->count(), 5);  // emptied at once
        model.setFilter(int(FindingQuery::Filter::review));
        QCOMPARE(keys(*model.rows()), (QStringList{"g:everyone", "f:downloads"}));
        model.setFilter(int(FindingQuery::Filter::all));

        // Clean: confirm, run, done; the result waits, then the undo ranks the rows.
        model.requestClean();
        QVERIFY(model.confirming());
        model.clean();
        QTRY_VERIFY(t.session->phase().is(Kind::done));
        QVERIFY(!model.resultReady());
        QTRY_VERIFY(model.resultReady());
        QCOMPARE(keys(*model.rows()), (QStringList{"g:everyone", "f:downloads"}));
        model.undo();
        QCOMPARE(model.staggerDelay("tools"), 120);
        QCOMPARE(model.staggerDelay("caches"), 160);
        QCOMPARE(model.staggerDelay("downloads"), -1);
        QTRY_VERIFY(t.session->phase().is(Kind::ready));
        QTRY_VERIFY(keys(*model.rows()).contains("f:caches"));
    }

    // Each filter's figure is what its list holds, whatever is ticked or unticked: a safe finding
    // left unticked is never "to review", a review finding ticked never counts as safe.
    void filterFiguresAreWhatTheirListsHold() {
        TestSession t;
        t.scan({t.hit("caches", ".cache/one", 3'000'000), t.hit("caches", ".cache/two", 1'000'000),
                t.hit("downloads", "Downloads/Setup.deb", 72'300'000), t.hit("tools", ".tools/node", 500'000)});
        CleanupModel model;
        model.setSession(t.session.get());
        const struct {
            const char* step;
            std::function<void()> change;
            QString safe, review;
            QStringList safeList, reviewList;  // the finding rows each filter lists
        } steps[] = {
            {"as found", [] {}, "Safe · 4.5 MB", "Review · 72.3 MB", {"f:caches", "f:tools"}, {"f:downloads"}},
            {"a safe finding unticked",
             [&] { model.toggleAll("caches"); },
             "Safe · 4.5 MB",
             "Review · 72.3 MB",
             {"f:caches", "f:tools"},
             {"f:downloads"}},
            {"a review finding ticked",
             [&] { model.toggleAll("downloads"); },
             "Safe · 4.5 MB",
             "Review · 72.3 MB",
             {"f:caches", "f:tools"},
             {"f:downloads"}},
            {"the safe finding ticked again",
             [&] { model.toggleAll("caches"); },
             "Safe · 4.5 MB",
             "Review · 72.3 MB",
             {"f:caches", "f:tools"},
             {"f:downloads"}},
        };
        const auto findingRows = [&](FindingQuery::Filter filter) {
            model.setFilter(int(filter));
            QStringList out;
            for (const auto& key : keys(*model.rows()))
                if (key.startsWith(QLatin1String("f:"))) out << key;
            return out;
        };
        for (const auto& step : steps) {
            step.change();
            QVERIFY2(model.safeFilterText() == step.safe,
                     qPrintable(QString(step.step) + ": " + model.safeFilterText()));
            QVERIFY2(model.reviewFilterText() == step.review,
                     qPrintable(QString(step.step) + ": " + model.reviewFilterText()));
            QCOMPARE(findingRows(FindingQuery::Filter::safe), step.safeList);
            QCOMPARE(findingRows(FindingQuery::Filter::review), step.reviewList);
            model.setFilter(int(FindingQuery::Filter::all));
        }
    }

    // A tick re-tells the "selected" of the rows it flipped and the figures of their finding,
    // never the other item rows; ticks changed in bulk or replaced still reach every row.
    void tickTellsOnlyTheRowsItFlipped() {
        TestSession t;
        t.scan({t.hit("caches", ".cache/one", 3'000'000), t.hit("caches", ".cache/two", 1'000'000),
                t.hit("caches", ".cache/three", 500'000), t.hit("downloads", "Downloads/Setup.deb", 2'000'000)});
        CleanupModel model;
        model.setSession(t.session.get());
        model.toggleExpanded("caches");
        const auto rowOf = [&](const char* relative) {
            return model.rowOf(CleanupModel::itemKey(t.home + "/.cache/" + relative));
        };
        const auto ticks = [&] {
            QList<bool> out;
            for (const char* name : {"one", "two", "three"})
                out.append(model.rows()->value(rowOf(name), CleanupRows::selected).toBool());
            return out;
        };
        QCOMPARE(ticks(), (QList<bool>{true, true, true}));

        QSignalSpy told(model.rows(), &QAbstractItemModel::dataChanged);
        model.toggleItem(CleanupModel::itemKey(t.home + "/.cache/two"));
        QCOMPARE(ticks(), (QList<bool>{true, false, true}));
        QSet<int> rowsTold;
        for (const auto& args : told) {
            for (int r = args[0].toModelIndex().row(); r <= args[1].toModelIndex().row(); ++r) rowsTold.insert(r);
            if (args[0].toModelIndex().row() == rowOf("two"))
                QCOMPARE(args[2].value<QList<int>>().size(), 1);  // "selected" only
        }
        QCOMPARE(rowsTold, (QSet<int>{model.rowOf("f:caches"), rowOf("two")}));
        QCOMPARE(model.rows()->value(model.rowOf("f:caches"), CleanupRows::checkState).toString(),
                 QStringLiteral("mixed"));

        // Changes the rows cannot follow path by path.
        t.session->changeSelection([](Selection& s) { s.selected.clear(); });
        QTRY_COMPARE(ticks(), (QList<bool>{false, false, false}));
        t.session->setSelection(Selection::defaultsFor(t.session->findings()));
        QTRY_COMPARE(ticks(), (QList<bool>{true, true, true}));
        // A named tick made elsewhere (another screen) reaches the row too.
        const std::string one = t.home + "/.cache/one";
        t.session->changeSelection([&](Selection& s) { s.toggle(one, t.session->findings()); }, {one});
        QTRY_COMPARE(ticks(), (QList<bool>{false, true, true}));
        model.toggleItem(CleanupModel::itemKey(t.home + "/.cache/three"));
        QCOMPARE(ticks(), (QList<bool>{false, true, false}));
    }

    // The keyboard cursor is a row key kept by the view model: it never lands on a group header,
    // needs no delegate (rows off screen have none), stays on its row while rows above it come and
    // go, and goes with its row.
    void keyboardCursorByRowKey() {
        TestSession t;
        t.scan({t.hit("caches", ".cache/one", 3'000'000), t.hit("caches", ".cache/two", 1'000'000),
                t.hit("downloads", "Downloads/Setup.deb", 2'000'000), t.hit("tools", ".tools/node", 500'000)});
        CleanupModel model;
        model.setSession(t.session.get());
        QCOMPARE(keys(*model.rows()), (QStringList{"g:everyone", "f:caches", "f:downloads", "g:developer", "f:tools"}));
        QSignalSpy moved(&model, &CleanupModel::cursorMoved);
        const auto press = [&](CleanupModel::ListKey key) { return model.listKey(key); };

        // Down from no cursor: the first finding, past its header; across a group, past the next.
        QVERIFY(press(CleanupModel::KeyDown));
        QCOMPARE(model.cursorKey(), QStringLiteral("f:caches"));
        press(CleanupModel::KeyDown);
        press(CleanupModel::KeyDown);
        QCOMPARE(model.cursorKey(), QStringLiteral("f:tools"));
        press(CleanupModel::KeyDown);  // the last row: stays
        QCOMPARE(model.cursorKey(), QStringLiteral("f:tools"));
        QCOMPARE(moved.count(), 3);
        QCOMPARE(moved.last().at(0).toString(), QStringLiteral("f:tools"));

        // Right opens the finding under the cursor, Space ticks the item, Return previews it.
        press(CleanupModel::KeyUp);
        QCOMPARE(model.cursorKey(), QStringLiteral("f:downloads"));
        press(CleanupModel::KeyRight);
        const QString setup = CleanupModel::itemKey(t.home + "/Downloads/Setup.deb");
        QVERIFY(keys(*model.rows()).contains(setup));
        press(CleanupModel::KeyDown);
        QCOMPARE(model.cursorKey(), setup);
        const bool ticked = model.rows()->value(model.rowOf(setup), CleanupRows::selected).toBool();
        press(CleanupModel::KeySpace);
        QCOMPARE(model.rows()->value(model.rowOf(setup), CleanupRows::selected).toBool(), !ticked);
        press(CleanupModel::KeyReturn);
        QCOMPARE(model.previewKey(), setup);
        model.closePreview();

        // Rows above come in: the cursor stays on its row, and Down goes on from there.
        const int before = model.rowOf(setup);
        model.toggleExpanded("caches");
        QVERIFY(model.rowOf(setup) > before);
        QCOMPARE(model.cursorKey(), setup);
        press(CleanupModel::KeyDown);
        QCOMPARE(model.cursorKey(), QStringLiteral("f:tools"));

        // Left closes only a finding under the cursor; its row gone, the cursor goes too.
        press(CleanupModel::KeyUp);
        press(CleanupModel::KeyUp);
        QCOMPARE(model.cursorKey(), QStringLiteral("f:downloads"));
        press(CleanupModel::KeyLeft);
        QVERIFY(!keys(*model.rows()).contains(setup));
        model.setSearchText("node");
        model.flushSearch();
        QVERIFY(!keys(*model.rows()).contains("f:downloads"));
        QCOMPARE(model.cursorKey(), QString());
        QVERIFY(!press(CleanupModel::ListKey(99)));
    }

    // While a scan checks the apps, app leftovers are locked: the finding loses its tick and its
    // colour but keeps its safety chip, so it never reads "Keep" for the length of the check.
    void lockedLeftoversKeepTheirSafety() {
        TestSession t;  // no app inventory: leftovers stay locked, as during a rescan's check
        t.book->rules.push_back(rule("appLeftovers", ".config/*", CleanAction::trash, Safety::review));
        t.scan({t.hit("appLeftovers", ".config/org.example.Gone", 4'000'000),
                t.hit("downloads", "Downloads/Setup.deb", 2'000'000)});
        CleanupModel model;
        model.setSession(t.session.get());
        const int leftovers = model.rowOf(QStringLiteral("f:appLeftovers"));
        const int downloads = model.rowOf(QStringLiteral("f:downloads"));
        QVERIFY(leftovers >= 0 && downloads >= 0);
        QCOMPARE(model.rows()->value(leftovers, CleanupRows::selectable).toBool(), false);
        QCOMPARE(model.rows()->value(leftovers, CleanupRows::keep).toBool(), true);
        QCOMPARE(model.rows()->value(leftovers, CleanupRows::safety).toString(), QStringLiteral("review"));
        QCOMPARE(model.rows()->value(downloads, CleanupRows::safety).toString(), QStringLiteral("review"));
    }

    // A locked item shows its lock and why; a filter that lists nothing says what to do; the
    // search field's clear button empties the search and leaves the focus in the field.
    void lockEmptyFilterAndClearButton() {
        TestSession t;  // no app inventory: leftovers stay locked
        t.book->rules.push_back(rule("appLeftovers", ".config/*", CleanAction::trash, Safety::review));
        t.scan({t.hit("appLeftovers", ".config/org.example.Gone", 4'000'000),
                t.hit("downloads", "Downloads/Setup.deb", 2'000'000)});
        QmlHarness h;
        auto* vm = quillmoor::testing::showCleanupScreen(h, t);
        QVERIFY2(vm, qPrintable(h.warnings().join(QLatin1Char('\n'))));
        vm->toggleAll("downloads");  // something to clean: the findings list, not the all-clean screen
        QVERIFY(!vm->allCleanShown());
        vm->toggleExpanded("appLeftovers");
        const QString key = CleanupModel::itemKey(t.home + "/.config/org.example.Gone");
        QTRY_VERIFY(h.item(qPrintable("lock-" + key))->isVisible());
        auto* lock = h.item(qPrintable("lock-" + key));
        QCOMPARE(lock->findChild<QQuickItem*>()->property("name").toString(), QStringLiteral("lock.fill"));
        QVERIFY(!h.findNow(qPrintable("check-" + key)) || !h.findNow(qPrintable("check-" + key))->isVisible());
        h.shoot("cleanup", "locked-item");

        vm->setFilter(int(FindingQuery::Filter::safe));
        QTRY_VERIFY(h.item("noMatches")->isVisible());
        QCOMPARE(h.item("noMatchesTitle")->property("text").toString(), QStringLiteral("Nothing safe to clean"));
        QCOMPARE(h.item("noMatchesHint")->property("text").toString(),
                 QStringLiteral("Choose All to see every finding."));
        QCOMPARE(h.item("noMatchesSymbol")->property("name").toString(), QStringLiteral("checkmark.circle"));
        h.shoot("cleanup", "nothing-safe");
        h.setAppearance({.dark = true, .reduceMotion = false, .accent = std::nullopt});
        h.shoot("cleanup", "nothing-safe");
        h.setAppearance({});
        vm->setFilter(int(FindingQuery::Filter::all));
        QTRY_VERIFY(!h.item("noMatches")->isVisible());

        QCOMPARE(h.item("sortSize")->property("help").toString(), QStringLiteral("Sort by size or name"));
        QCOMPARE(h.item("sortName")->property("help").toString(), QStringLiteral("Sort by size or name"));

        auto* search = h.item("search");
        QVERIFY(search);
        QVERIFY(!h.item("searchClear")->isVisible());  // nothing to clear
        search->forceActiveFocus();
        for (const char c : {'z', 'z', 'z'}) QTest::keyClick(&h.view(), c);
        QTRY_COMPARE(vm->searchText(), QStringLiteral("zzz"));
        QTRY_VERIFY(h.item("searchClear")->isVisible());
        QVERIFY(h.click("searchClear"));
        QCOMPARE(vm->searchText(), QString());
        QCOMPARE(search->property("text").toString(), QString());
        QVERIFY(search->hasActiveFocus());
        QVERIFY(!h.item("searchClear")->isVisible());
        // The search reaches the list again: typing still works after a clear.
        QTest::keyClick(&h.view(), 'q');
        QTRY_COMPARE(vm->searchText(), QStringLiteral("q"));
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // Ticking a finding on the all-clean screen moves no row under the pointer: the screen stays
    // while the pointer is over its list, so the next click lands on the row that was there, and
    // the findings list comes once the pointer has left.
    void allCleanListHoldsUnderThePointer() {
        TestSession t;
        t.scan(t.sampleHits());
        // Nothing safe left ticked: the all-clean screen, listing all three findings.
        t.session->changeSelection([](Selection& s) { s.selected.clear(); });
        QmlHarness h;
        auto* vm = quillmoor::testing::showCleanupScreen(h, t);
        QVERIFY2(vm, qPrintable(h.warnings().join(QLatin1Char('\n'))));
        QTRY_VERIFY(vm->allCleanShown());
        // Its entrance over: the rows are where they stay.
        QTRY_COMPARE(h.item("allCleanLayer")->scale(), 1.0);
        const QStringList ids{"caches", "downloads", "tools"};
        QMap<QString, QPointF> boxes;
        QMap<QString, QRectF> rows;
        for (const auto& id : ids) {
            QVERIFY(h.item(qPrintable("worth-" + id)));
            rows[id] = h.placeOf(qPrintable("worth-" + id));
            auto* box = h.item(qPrintable("worth-" + id))->findChild<QQuickItem*>("check-" + id);
            QVERIFY(box);
            boxes[id] = box->mapToScene(QPointF(box->width() / 2, box->height() / 2));
        }
        const auto state = [&](const QString& id) { return tickOf(t, id); };

        // The first tick: the screen and every row stay where they were.
        QTest::mouseMove(&h.view(), boxes["caches"].toPoint());
        QTRY_VERIFY(vm->screenHeld());
        QTest::mouseClick(&h.view(), Qt::LeftButton, {}, boxes["caches"].toPoint());
        QVERIFY(state("caches") == CheckState::on);
        QVERIFY(!vm->allClean());
        QVERIFY(vm->allCleanShown());
        for (const auto& id : ids) QCOMPARE(h.placeOf(qPrintable("worth-" + id)), rows[id]);

        // The next two clicks land on the rows the user saw there.
        for (const QString id : {"downloads", "tools"}) {
            QTest::mouseMove(&h.view(), boxes[id].toPoint());
            QTest::mouseClick(&h.view(), Qt::LeftButton, {}, boxes[id].toPoint());
            QVERIFY2(state(id) == CheckState::on, qPrintable(id));
        }
        QVERIFY(state("caches") == CheckState::on);

        // The pointer leaves the list: the findings list takes over.
        QTest::mouseMove(&h.view(), QPoint(5, 5));
        QTRY_VERIFY(!vm->allCleanShown());
        QTRY_VERIFY(h.item("findingsList")->isVisible());
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // Taking the last tick off in the findings list moves no row under the pointer either: the
    // list stays while the pointer is on its rows, so the next click lands on the row that was
    // there, and the all-clean screen comes once the pointer has left them.
    void findingsListHoldsUnderThePointer() {
        TestSession t;
        t.scan(t.sampleHits());
        // Only the caches ticked.
        t.session->changeSelection([&](Selection& s) {
            s.selected.clear();
            s.toggleAll("caches", t.session->findings());
        });
        QmlHarness h;
        auto* vm = quillmoor::testing::showCleanupScreen(h, t);
        QVERIFY2(vm, qPrintable(h.warnings().join(QLatin1Char('\n'))));
        QTRY_COMPARE(vm->rows()->count(), 5);
        QVERIFY(!vm->allCleanShown());
        const QStringList ids{"caches", "downloads", "tools"};
        QMap<QString, QPointF> boxes;
        QMap<QString, QRectF> rows;
        for (const auto& id : ids) {
            // Once its entrance (from 8 px above) has ended.
            QTRY_COMPARE(h.item(qPrintable("finding-" + id))->scale(), 1.0);
            rows[id] = h.placeOf(qPrintable("finding-" + id));
            auto* box = h.item(qPrintable("finding-" + id))->findChild<QQuickItem*>("check-" + id);
            QVERIFY(box);
            boxes[id] = box->mapToScene(QPointF(box->width() / 2, box->height() / 2));
        }
        const auto state = [&](const QString& id) { return tickOf(t, id); };

        // The last tick off: nothing is left to clean safely, yet the list and its rows stay.
        QTest::mouseMove(&h.view(), boxes["caches"].toPoint());
        QTRY_VERIFY(vm->screenHeld());
        QTest::mouseClick(&h.view(), Qt::LeftButton, {}, boxes["caches"].toPoint());
        QVERIFY(state("caches") == CheckState::off);
        QVERIFY(vm->allClean());
        QTest::qWait(50);  // a turn or two for a screen change that must not come
        QVERIFY(!vm->allCleanShown());
        for (const auto& id : ids) QCOMPARE(h.placeOf(qPrintable("finding-" + id)), rows[id]);

        // The next click lands on the row the user saw there; so does the one after.
        QTest::mouseMove(&h.view(), boxes["downloads"].toPoint());
        QTest::mouseClick(&h.view(), Qt::LeftButton, {}, boxes["downloads"].toPoint());
        QVERIFY(state("downloads") == CheckState::on);
        QTest::mouseClick(&h.view(), Qt::LeftButton, {}, boxes["downloads"].toPoint());
        QVERIFY(state("downloads") == CheckState::off);
        for (const auto& id : ids) QCOMPARE(h.placeOf(qPrintable("finding-" + id)), rows[id]);

        // The pointer leaves the rows for the blank below the last one: the all-clean screen
        // takes over.
        const QRectF list = h.placeOf("findingsList");
        QVERIFY(list.bottom() - 10 > rows["tools"].bottom());
        QTest::mouseMove(&h.view(), QPointF(rows["tools"].center().x(), list.bottom() - 10).toPoint());
        QTRY_VERIFY(vm->allCleanShown());
        QTRY_VERIFY(h.item("worth-caches"));
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // Every tick box of the all-clean screen is a Tab stop: Space ticks it, the row shows the ring
    // of the findings list's cursor row (scrolled into view), and the screen stays while the
    // keyboard is on it, so Tab and Space tick one finding after another. The findings list comes
    // once the keyboard leaves.
    void allCleanListByKeyboard() {
        TestSession t;
        t.scan(t.sampleHits());
        t.session->changeSelection([](Selection& s) { s.selected.clear(); });
        QmlHarness h;
        // The screen with a control after it, where Tab goes on to when it leaves the screen.
        QVERIFY2(h.load(QStringLiteral("Column { property alias model: screen.model\n"
                                       "  CleanupScreen { id: screen; objectName: 'screen'; width: 760; height: 380 }\n"
                                       "  BorderedButton { objectName: 'outside'; text: 'Outside' } }")),
                 qPrintable(h.warnings().join(QLatin1Char('\n'))));
        h.item("screen")->setProperty("session", QVariant::fromValue<QObject*>(t.session.get()));
        auto* vm = h.root()->property("model").value<CleanupModel*>();
        QVERIFY(vm);
        QTRY_VERIFY(vm->allCleanShown());
        QTRY_COMPARE(h.item("allCleanLayer")->scale(), 1.0);
        QTRY_VERIFY(h.item("worth-caches") && h.item("worth-downloads") && h.item("worth-tools"));
        QTest::mouseMove(&h.view(), QPoint(5, 5));  // the pointer away from the list

        const QStringList missed = missedByTab(h.view());
        QVERIFY2(missed.isEmpty(), qPrintable(missed.join(QStringLiteral(", "))));

        const auto state = [&](const QString& id) { return tickOf(t, id); };
        const auto box = [&](const QString& id) {
            return h.item(qPrintable("worth-" + id))->findChild<QQuickItem*>("check-" + id);
        };
        const auto ringShown = [&](const QString& id) {
            const auto rings = QmlHarness::findAllNow(h.item(qPrintable("worth-" + id)), "cursorRing");
            return !rings.isEmpty() && rings.first()->opacity() > 0;
        };
        // The largest first: the caches, then downloads, then the tool.
        box("caches")->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(ringShown("caches"));
        QVERIFY(!ringShown("downloads"));
        QTest::keyClick(&h.view(), Qt::Key_Space);
        QVERIFY(state("caches") == CheckState::on);
        QTest::qWait(50);  // a turn or two for a screen change that must not come
        QVERIFY(vm->allCleanShown());
        QTest::keyClick(&h.view(), Qt::Key_Tab);
        QTRY_VERIFY(box("downloads")->hasActiveFocus());
        QVERIFY(ringShown("downloads"));
        QVERIFY(!ringShown("caches"));
        h.shoot("cleanup", "all-clean-keyboard");
        h.setAppearance({.dark = true, .reduceMotion = false, .accent = std::nullopt});
        h.shoot("cleanup", "all-clean-keyboard");
        h.setAppearance({});
        QTest::keyClick(&h.view(), Qt::Key_Space);
        QVERIFY(state("downloads") == CheckState::on);
        QVERIFY(vm->allCleanShown());

        // Tab leaves the screen past its last tick box: the findings list comes.
        QTest::keyClick(&h.view(), Qt::Key_Tab);
        QTRY_VERIFY(box("tools")->hasActiveFocus());
        QVERIFY(vm->allCleanShown());
        // Below the fold of the short screen: scrolled into view.
        const QRectF screen = h.placeOf("screen");
        QTRY_VERIFY(screen.contains(h.placeOf("worth-tools")));
        QTest::keyClick(&h.view(), Qt::Key_Tab);
        QTRY_VERIFY(h.item("outside")->hasActiveFocus());
        QTRY_VERIFY(!vm->allCleanShown());
        QTRY_VERIFY(h.item("findingsList")->isVisible());
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // Space taking the last tick off in the findings list brings the all-clean screen, and the
    // keyboard goes on to that finding's tick box there: Space puts the tick back.
    void keyboardFollowsTheLastUntick() {
        TestSession t;
        t.scan(t.sampleHits());
        t.session->changeSelection([&](Selection& s) {
            s.selected.clear();
            s.toggleAll("tools", t.session->findings());
        });
        QmlHarness h;
        auto* vm = quillmoor::testing::showCleanupScreen(h, t);
        QVERIFY2(vm, qPrintable(h.warnings().join(QLatin1Char('\n'))));
        QTRY_COMPARE(vm->rows()->count(), 5);
        QTest::mouseMove(&h.view(), QPoint(5, 5));  // the pointer away from the list
        auto* list = h.item("findingsList");
        list->forceActiveFocus(Qt::TabFocusReason);
        vm->placeCursor(QStringLiteral("f:tools"));
        QTest::keyClick(&h.view(), Qt::Key_Space);
        QTRY_VERIFY(vm->allCleanShown());
        QTRY_VERIFY(h.item("worth-tools"));
        auto* box = h.item("worth-tools")->findChild<QQuickItem*>("check-tools");
        QTRY_VERIFY(box->hasActiveFocus());
        QTest::keyClick(&h.view(), Qt::Key_Space);
        QCOMPARE(vm->rows()->value(vm->rowOf(QStringLiteral("f:tools")), CleanupRows::checkState).toString(),
                 QStringLiteral("on"));
        QVERIFY(vm->allCleanShown());
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // The screen's clean task outlives the screen; the session finishes regardless.
    void cleanOutlivesTheScreen() {
        TestSession t;
        t.scan({t.hit("caches", ".cache/one", 3'000'000)});
        auto model = std::make_unique<CleanupModel>();
        model->setSession(t.session.get());
        model->requestClean();
        model->clean();
        model.reset();
        QTRY_VERIFY(t.session->phase().is(Kind::done));
    }

    void screen() {
        TestSession t;
        t.scan(t.sampleHits());
        QmlHarness h;
        auto* vm = quillmoor::testing::showCleanupScreen(h, t);
        QVERIFY2(vm, qPrintable(h.warnings().join(QLatin1Char('\n'))));
        QTRY_COMPARE(vm->rows()->count(), 5);
        vm->toggleExpanded("downloads");
        h.shoot("cleanup", "findings");

        // Keyboard: down to the first finding, Space ticks it all, Right opens it.
        auto* list = h.item("findingsList");
        QVERIFY(list);
        list->forceActiveFocus();
        QTest::keyClick(&h.view(), Qt::Key_Down);
        QTest::keyClick(&h.view(), Qt::Key_Space);
        QCOMPARE(column(*vm->rows(), "checkState").at(1), QStringLiteral("off"));
        QTest::keyClick(&h.view(), Qt::Key_Space);
        QCOMPARE(column(*vm->rows(), "checkState").at(1), QStringLiteral("on"));
        QTest::keyClick(&h.view(), Qt::Key_Right);
        QTRY_VERIFY(keys(*vm->rows()).contains(CleanupModel::itemKey(t.home + "/.cache/pip")));

        // Clean with its shortcut shows the confirmation.
        QTest::keyClick(&h.view(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(t.session->phase().is(Kind::confirming));
        QTRY_VERIFY(h.item("confirmClean")->isVisible());
        h.shoot("cleanup", "confirming");
        h.setAppearance({.dark = true, .reduceMotion = false, .accent = std::nullopt});
        h.shoot("cleanup", "confirming");
        h.setAppearance({});
        vm->cancelClean();
        QVERIFY(t.session->phase().is(Kind::ready));
        // Closed, it leaves the keyboard on Clean, which the shortcut stands for, not on the list.
        QTRY_VERIFY(h.item("cleanButton")->hasActiveFocus());
        QVERIFY(!list->hasActiveFocus());
        h.setAppearance({.dark = true, .reduceMotion = false, .accent = std::nullopt});
        QTest::qWait(600);  // the opened rows' entrance ends, for the picture
        h.shoot("cleanup", "findings");

        // While cleaning: progress in the header, the filter bar off, the list inert.
        h.setAppearance({});
        t.hold = true;
        const std::int64_t planned = t.session->headlineBytes();
        vm->requestClean();
        vm->clean();
        QTRY_VERIFY(t.session->phase().is(Kind::cleaning));
        QTRY_VERIFY(h.item("cleaningProgress")->isVisible());
        // The block shows what the clean does, the raccoon beside it, the spinner in the button.
        QVERIFY(!vm->progressText().isEmpty());
        QCOMPARE(h.item("cleaningFigures")->property("text").toString(), vm->progressText());
        QCOMPARE(h.item("cleanedFigure")->property("text").toString(), vm->cleanedText());
        QCOMPARE(h.item("cleanedOf")->property("text").toString(), "cleaned of " + formatBytes(planned));
        QTRY_VERIFY(h.item("cleaningMascot")->isVisible());
        QVERIFY(h.item("cleanButton")->findChild<QQuickItem*>("buttonSpinner")->isVisible());
        QCOMPARE(h.item("cleanButton")->property("text").toString(), QStringLiteral("Cleaning…"));
        QVERIFY(!h.item("filterBar")->isEnabled());
        QVERIFY(!h.item("findingsList")->isEnabled());
        h.shoot("cleanup", "cleaning");
        h.setAppearance({.dark = true, .reduceMotion = false, .accent = std::nullopt});
        h.shoot("cleanup", "cleaning");
        t.hold = false;
        QTRY_VERIFY(t.session->phase().is(Kind::done));
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // Every row's highlight (finding, opened item) stays inside the column of the bars above the
    // list, and a finding's content starts where its group's title does.
    void rowsKeepToTheColumn() {
        TestSession t;
        t.scan(t.sampleHits());
        QmlHarness h;
        auto* vm = quillmoor::testing::showCleanupScreen(h, t);
        QVERIFY2(vm, qPrintable(h.warnings().join(QLatin1Char('\n'))));
        QTRY_COMPARE(vm->rows()->count(), 5);
        vm->toggleExpanded("downloads");
        auto* bar = h.item("filterBar");
        auto* list = h.item("findingsList");
        QVERIFY(bar && list);
        // The findings' rows and the opened finding's items.
        QTRY_VERIFY(QmlHarness::findAllNow(list, "rowHighlight").size() >= 4);
        const QRectF column = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
        int highlights = 0;
        for (auto* highlight : QmlHarness::findAllNow(list, "rowHighlight")) {
            const QRectF r = highlight->mapRectToScene(QRectF(0, 0, highlight->width(), highlight->height()));
            QVERIFY2(r.left() >= column.left() && r.right() <= column.right(),
                     qPrintable(QStringLiteral("%1..%2 outside %3..%4")
                                    .arg(r.left())
                                    .arg(r.right())
                                    .arg(column.left())
                                    .arg(column.right())));
            ++highlights;
        }
        QVERIFY(highlights >= 4);  // the findings and the opened finding's items
        const auto titles = h.items(list, "groupTitle");
        const auto lines = h.items(list, "findingLine");
        QVERIFY(!titles.isEmpty() && !lines.isEmpty());
        auto* title = titles.first();
        auto* line = lines.first();
        // Once the rows' entrance (a scale from 98 %) has ended.
        QTRY_VERIFY(qAbs(title->mapToScene({0, 0}).x() - line->mapToScene({0, 0}).x()) < 0.01);
        QVERIFY(title->mapToScene({0, 0}).x() > column.left());
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // The search box beside the filter stays put whichever filter is chosen, and Tab reaches
    // every control the screen shows enabled (a finding ticked, so Clean can act).
    void controlsStayPutAndTabReachesThem() {
        TestSession t;
        t.scan(t.sampleHits());
        QmlHarness h;
        auto* vm = quillmoor::testing::showCleanupScreen(h, t);
        QVERIFY2(vm, qPrintable(h.warnings().join(QLatin1Char('\n'))));
        QTRY_COMPARE(vm->rows()->count(), 5);
        auto* search = h.item("search");
        QVERIFY(search);
        // Where a frame lays it out, with the figures in the filter's labels (they come with the rows).
        const qreal x = h.placeOf("search").x();
        for (int filter : {1, 2, 0}) {
            vm->setProperty("filter", filter);
            QCOMPARE(h.placeOf("search").x(), x);
        }
        h.item("findingsList")->forceActiveFocus(Qt::TabFocusReason);
        const QStringList missed = missedByTab(h.view());
        QVERIFY2(missed.isEmpty(), qPrintable(missed.join(QStringLiteral(", "))));
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // The first Tab into the list puts the cursor on its first finding, which shows it.
    void firstTabShowsTheCursor() {
        TestSession t;
        t.scan(t.sampleHits());
        QmlHarness h;
        auto* vm = quillmoor::testing::showCleanupScreen(h, t);
        QVERIFY2(vm, qPrintable(h.warnings().join(QLatin1Char('\n'))));
        QTRY_COMPARE(vm->rows()->count(), 5);
        h.view().requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&h.view(), testing::patientWaitMs));
        h.item("sort")->forceActiveFocus(Qt::TabFocusReason);
        vm->placeCursor(QString());
        QTest::keyClick(&h.view(), Qt::Key_Tab);
        QVERIFY(h.item("findingsList")->hasActiveFocus());
        const QString first = keys(*vm->rows()).at(1);
        QTRY_COMPARE(vm->cursorKey(), first);
        auto* row = h.item(("finding-" + first.mid(2)).toUtf8().constData());
        QVERIFY(row);
        const auto rings = h.items(row, "cursorRing");
        QVERIFY(!rings.isEmpty());
        auto* ring = rings.first();
        QTRY_VERIFY(ring->opacity() > 0);
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // An opened finding's file under Downloads names where it came from, after its path.
    void itemRowShowsItsSource() {
        TestSession t;
        auto hits = t.sampleHits();
        hits.push_back(
            t.hit("downloads", "Downloads/Quarterly report for the board, final version (3).pdf", 4'200'000));
        const std::string refused =
            quillmoor::testing::markDownloaded(hits[3].path, "https://mail-attachment.googleusercontent.com/x");
        if (!refused.empty()) QUILLMOOR_QSKIP_OUTSIDE_CI(refused.c_str());
        QCOMPARE(quillmoor::testing::markDownloaded(hits[5].path, "https://github.com/acme/board/raw/report.pdf"),
                 std::string());
        t.scan(hits);
        QmlHarness h;
        auto* vm = quillmoor::testing::showCleanupScreen(h, t);
        QVERIFY2(vm, qPrintable(h.warnings().join(QLatin1Char('\n'))));
        // Opened and closed at once: rows that go while their lookup is out.
        vm->toggleExpanded("downloads");
        vm->toggleExpanded("downloads");
        vm->toggleExpanded("downloads");
        const QByteArray holiday = "source-" + CleanupModel::itemKey(hits[3].path).toUtf8();
        QTRY_VERIFY(h.item(holiday.constData())->isVisible());
        QCOMPARE(h.item(holiday.constData())->property("text").toString(), QStringLiteral("from Gmail"));
        const QByteArray report = "source-" + CleanupModel::itemKey(hits[5].path).toUtf8();
        QTRY_VERIFY(h.item(report.constData())->isVisible());
        // The installer has no attributes: its row shows no source.
        QVERIFY(h.item(("check-" + CleanupModel::itemKey(hits[2].path).toUtf8()).constData()));
        QVERIFY(!h.findNow(("source-" + CleanupModel::itemKey(hits[2].path).toUtf8()).constData()));
        QTest::qWait(900);  // the rows' entrance ends, for the picture
        h.shoot("cleanup", "download-source");
        h.setAppearance({.dark = true, .reduceMotion = false, .accent = std::nullopt});
        h.shoot("cleanup", "download-source");
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }
};

QTEST_MAIN(CleanupTest)
#include "cleanup_test.moc"
