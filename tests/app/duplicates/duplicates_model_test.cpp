// SPDX-License-Identifier: GPL-3.0-or-later
// The duplicates search model: the user's choices over a found result, and a scripted finder that
// shows which reports and results reach the model (first report at once; none after a cancel, a
// newer search or the result; none once the model is gone).
#include "app/views/duplicates/duplicates_model.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "app/views/duplicates/duplicates_rules.h"
#include "app/views/explore/explore_rules.h"
#include "settled.h"
#include "support/path_text.h"

using namespace quillmoor;
using namespace std::chrono_literals;

namespace {

DuplicateFile copy(std::string path, std::int64_t reclaimable) {
    DuplicateFile file;
    file.path = std::move(path);
    file.bytes = 2'000'000;
    file.reclaimable = reclaimable;
    return file;
}

// Set "a": three copies that each free 2 MB; set "c": two clones that free nothing.
std::vector<DuplicateGroup> sample() {
    return {
        {"a", {copy("/p/a.jpg", 2'000'000), copy("/d/a.jpg", 2'000'000), copy("/d/a (1).jpg", 2'000'000)}, "/p/a.jpg"},
        {"c", {copy("/p/c.mov", 0), copy("/d/c.mov", 0)}, "/p/c.mov"}};
}

// A finder the test steers: it reports `first` at once, then waits for `release` (or a cancel),
// then reports `second` and returns `result`.
struct Script {
    Duplicates::Progress first{1, 0, 0};
    Duplicates::Progress second{50, 4, 2};
    std::vector<DuplicateGroup> result = sample();
    std::atomic<bool> release = false;
    std::atomic<bool> sawCancel = false;
    std::atomic<int> finished = 0;

    DuplicatesModel::Finder finder() {
        return [this](const std::string&, const std::vector<std::string>&, std::int64_t,
                      const Duplicates::ProgressCallback& progress, const Duplicates::CancelCheck& isCancelled) {
            progress(first);
            // Never for ever (the script may outlive a test that failed), but never before a test
            // that is merely slow lets it go.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(testing::patientWaitMs);
            while (!release && !isCancelled() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(2ms);
            if (isCancelled()) sawCancel = true;
            std::this_thread::sleep_for(200ms);  // past the thinning interval
            auto out = result;
            progress(second);
            ++finished;  // the script may go from here on
            return out;
        };
    }
};

DuplicatesModel::Finder returning(std::vector<DuplicateGroup> groups) {
    return [groups](const std::string&, const std::vector<std::string>&, std::int64_t,
                    const Duplicates::ProgressCallback&, const Duplicates::CancelCheck&) { return groups; };
}

// `sets` sets of 3 copies, the first kept; names hold a line feed and a byte that is not UTF-8; the
// last copy lies one folder deeper.
std::vector<DuplicateGroup> setsOfThree(int sets) {
    std::vector<DuplicateGroup> groups;
    for (int s = 0; s < sets; ++s) {
        const std::string n = std::to_string(s);
        DuplicateGroup group{"set" + n, {}, {}};
        for (const char* name : {"/a.jpg", "/b\n.jpg", "/more/c\xff.jpg"})
            group.files.push_back(copy("/h/" + n + name, 100));
        group.keep = group.files.front().path;
        groups.push_back(std::move(group));
    }
    return groups;
}

std::vector<std::string> ids(const DuplicatesModel& model) {
    std::vector<std::string> out;
    for (const auto& g : model.groups()) out.push_back(g.id);
    return out;
}

}  // namespace

class DuplicatesModelTest : public QObject {
    Q_OBJECT

private slots:
    void choicesFollowTheOperations() {
        Script script;
        script.release = true;
        DuplicatesModel model(script.finder());
        model.search("/home/ann", {});
        QTRY_VERIFY(model.phase() == DuplicatesModel::Phase::found);
        QVERIFY(model.searchedAt());

        using Set = std::set<std::string>;
        // After the search: every copy but the kept one is ticked, except in the clone set.
        QCOMPARE(model.selected(), (Set{"/d/a.jpg", "/d/a (1).jpg"}));
        QCOMPARE(model.sets()->count(), 2);

        enum Op { toggle, keep, moved, restored };
        const struct {
            const char* what;
            Op op;
            std::vector<std::string> paths;
            std::string set;
            Set selected;
            std::string keptInA;
            std::vector<std::string> shown;
        } table[] = {
            {"the kept copy never ticks",
             toggle,
             {"/p/a.jpg"},
             "a",
             {"/d/a.jpg", "/d/a (1).jpg"},
             "/p/a.jpg",
             {"a", "c"}},
            {"untick", toggle, {"/d/a.jpg"}, "a", {"/d/a (1).jpg"}, "/p/a.jpg", {"a", "c"}},
            {"keep an unticked copy: it stays unticked, the old one ticks",
             keep,
             {"/d/a.jpg"},
             "a",
             {"/d/a (1).jpg", "/p/a.jpg"},
             "/d/a.jpg",
             {"a", "c"}},
            {"keep the kept copy: nothing",
             keep,
             {"/d/a.jpg"},
             "a",
             {"/d/a (1).jpg", "/p/a.jpg"},
             "/d/a.jpg",
             {"a", "c"}},
            {"keep a path not in the set: nothing",
             keep,
             {"/p/c.mov"},
             "a",
             {"/d/a (1).jpg", "/p/a.jpg"},
             "/d/a.jpg",
             {"a", "c"}},
            {"tick a clone",
             toggle,
             {"/d/c.mov"},
             "c",
             {"/d/a (1).jpg", "/p/a.jpg", "/d/c.mov"},
             "/d/a.jpg",
             {"a", "c"}},
            {"moved copies untick and hide; a set of one goes",
             moved,
             {"/d/a (1).jpg", "/d/c.mov"},
             "",
             {"/p/a.jpg"},
             "/d/a.jpg",
             {"a"}},
            {"restored: the set is back, the copy unticked",
             restored,
             {"/d/c.mov"},
             "",
             {"/p/a.jpg"},
             "/d/a.jpg",
             {"a", "c"}},
        };
        for (const auto& row : table) {
            const DuplicateGroup* found = row.set.empty() ? nullptr : model.group(row.set);
            const DuplicateGroup group = found ? *found : DuplicateGroup{};
            switch (row.op) {
                case toggle:
                    model.toggle(row.paths.front(), group);
                    break;
                case keep:
                    model.keepCopy(row.paths.front(), group);
                    break;
                case moved:
                    model.moved({row.paths.begin(), row.paths.end()});
                    break;
                case restored:
                    model.restored(row.paths);
                    break;
            }
            QVERIFY2(model.selected() == row.selected, row.what);
            QVERIFY2(model.keep().at("a") == row.keptInA, row.what);
            QVERIFY2(ids(model) == row.shown, row.what);
            QVERIFY2(model.sets()->count() == int(row.shown.size()), row.what);
        }
        // The card follows the kept copy: its name and the copy marked kept.
        const auto& row = model.sets()->rows().front();
        QCOMPARE(row.values[0].toString(), QStringLiteral("a.jpg"));
        QCOMPARE(model.group("a")->keep, std::string("/d/a.jpg"));

        // Cancel on a result keeps it and every choice.
        const auto selected = model.selected();
        model.cancel();
        QVERIFY(model.phase() == DuplicatesModel::Phase::found);
        QCOMPARE(model.selected(), selected);
    }

    // Any run of moves, restores and kept copies: the shown sets, their rows, a card's texts and an
    // opened card's copies are what the found sets give (copies not gone, the chosen kept copy, 2
    // or more).
    void shownSetsFollowEveryChange() {
        const auto found = setsOfThree(6);
        DuplicatesModel model(returning(found));
        model.search("/h", {});
        QTRY_VERIFY(model.phase() == DuplicatesModel::Phase::found);
        QAbstractItemModelTester tester(model.sets(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        std::set<std::string> gone;
        std::map<std::string, std::string> keep;
        QRandomGenerator random(11);
        const auto anyPath = [&] { return found[random.bounded(6)].files[random.bounded(3)].path; };
        for (int round = 0; round < 300; ++round) {
            const int op = random.bounded(3);
            if (op == 0) {
                std::set<std::string> paths;
                for (int n = random.bounded(1, 8); n > 0; --n) paths.insert(anyPath());
                model.moved(paths);
                gone.insert(paths.begin(), paths.end());
            } else if (op == 1) {
                std::vector<std::string> paths{anyPath(), anyPath()};
                model.restored(paths);
                for (const auto& p : paths) gone.erase(p);
            } else {
                const auto& set = found[random.bounded(6)];
                const std::string path = set.files[random.bounded(3)].path;
                if (const auto* group = model.group(set.id)) {
                    const DuplicateGroup held = *group;
                    model.keepCopy(path, held);
                    if (!gone.contains(path)) keep[set.id] = path;
                }
            }
            std::size_t row = 0;
            for (const auto& set : found) {
                std::vector<std::string> left;
                for (const auto& f : set.files)
                    if (!gone.contains(f.path)) left.push_back(f.path);
                const auto* group = model.group(set.id);
                QCOMPARE(group != nullptr, left.size() >= 2);
                if (!group) continue;
                const std::string kept = keep.contains(set.id) ? keep.at(set.id) : set.keep;
                QCOMPARE(group->keep, kept);
                std::vector<std::string> paths;
                for (const auto& f : group->files) paths.push_back(f.path);
                QCOMPARE(paths, left);
                QVERIFY(row < model.groups().size() && &model.groups()[row] == group);
                const auto& values = model.sets()->rows().at(qsizetype(row)).values;
                QCOMPARE(model.sets()->rows().at(qsizetype(row)).key, QString::fromStdString(set.id));
                const QString name = displayText(kept.substr(kept.rfind('/') + 1));
                QCOMPARE(values[0].toString(), name);
                QCOMPARE(values[2].toLongLong(), qint64(left.size()));
                QCOMPARE(values[7].toString(), DuplicatesRules::displayPath(parentPath(kept), "/h"));
                const QVariantMap texts = model.cardTexts(set.id);
                const QString copiesLine = QString::number(left.size()) + QStringLiteral(" copies · 2 MB each");
                const auto others = std::count_if(left.begin(), left.end(), [&](const auto& p) { return p != kept; });
                const QString amount = QString::number(100 * others) + QStringLiteral(" bytes");
                QCOMPARE(texts["copies"].toString(), copiesLine);
                QCOMPARE(texts["amount"].toString(), amount);
                QCOMPARE(texts["accessibleName"].toString(), name + ", " + copiesLine + ", " + amount);
                const QVariantList copies = model.copies(set.id);
                QCOMPARE(copies.size(), qsizetype(left.size()));
                for (qsizetype i = 0; i < copies.size(); ++i) {
                    const auto copy = copies[i].toMap();
                    QCOMPARE(copy["key"].toString(), ExploreRules::rowKey(left[std::size_t(i)]));
                    QCOMPARE(copy["kept"].toBool(), left[std::size_t(i)] == kept);
                }
                ++row;
            }
            QCOMPARE(model.groups().size(), row);
            QCOMPARE(model.sets()->count(), int(row));
        }
    }

    // A move that takes a copy from every set and leaves each shown is one change signal over the
    // rows, naming only the roles it changed; a set that goes is one removal.
    void aMoveTellsTheListOnce() {
        const auto found = setsOfThree(5);
        DuplicatesModel model(returning(found));
        model.search("/h", {});
        QTRY_VERIFY(model.phase() == DuplicatesModel::Phase::found);
        QAbstractItemModelTester tester(model.sets(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy changed(model.sets(), &QAbstractItemModel::dataChanged);
        QSignalSpy removed(model.sets(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(model.sets(), &QAbstractItemModel::modelReset);
        QSignalSpy layout(model.sets(), &QAbstractItemModel::layoutChanged);
        const QVariant nameBefore = model.sets()->rows().at(2).values[0];
        std::set<std::string> moved;
        for (const auto& set : found) moved.insert(set.files[2].path);
        model.moved(moved);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0][0].value<QModelIndex>().row(), 0);
        QCOMPARE(changed[0][1].value<QModelIndex>().row(), 4);
        const auto roles = model.sets()->roleNames();
        QStringList told;
        for (int role : changed[0][2].value<QList<int>>()) told << QString::fromLatin1(roles.value(role));
        QCOMPARE(told, (QStringList{"count", "reclaimable", "copiesRevision"}));
        QCOMPARE(model.sets()->rows().at(2).values[0], nameBefore);
        QCOMPARE(removed.count() + reset.count() + layout.count(), 0);

        model.moved({found[3].files[1].path});
        QCOMPARE(removed.count(), 1);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(ids(model), (std::vector<std::string>{"set0", "set1", "set2", "set4"}));
    }

    // Rows are keyed by set id: a finder that repeats an id keeps its first set, and says so.
    void aRepeatedSetIdKeepsTheFirst() {
        auto found = setsOfThree(2);
        found.push_back(found[0]);
        found.back().files = {copy("/x/1.jpg", 100), copy("/x/2.jpg", 100)};
        found.back().keep = "/x/1.jpg";
        DuplicatesModel model(returning(found));
        QTest::ignoreMessage(QtWarningMsg, "duplicates: dropped 1 sets with an id already found");
        model.search("/h", {});
        QTRY_VERIFY(model.phase() == DuplicatesModel::Phase::found);
        QCOMPARE(ids(model), (std::vector<std::string>{"set0", "set1"}));
        QCOMPARE(model.keep().at("set0"), found[0].keep);
        QVERIFY(!model.selected().contains("/x/2.jpg"));
        model.moved({found[0].files[1].path});
        QCOMPARE(model.group("set0")->files.size(), std::size_t(2));
        QCOMPARE(model.sets()->rows().at(0).values[2].toLongLong(), 2);
    }

    void firstReportAtOnceAndNoneAfterTheResult() {
        Script script;
        DuplicatesModel model(script.finder());
        model.search("/h", {});
        QTRY_COMPARE(model.progress(), script.first);
        QVERIFY(model.phase() == DuplicatesModel::Phase::searching);
        QVERIFY(model.groups().empty());
        script.release = true;
        QTRY_VERIFY(model.phase() == DuplicatesModel::Phase::found);
        QCOMPARE(ids(model), (std::vector<std::string>{"a", "c"}));
    }

    void cancelledOrSupersededSearchesChangeNothing() {
        // Cancel: back to idle, and the finder's late report and result are dropped.
        {
            Script script;
            DuplicatesModel model(script.finder());
            model.search("/h", {});
            QTRY_COMPARE(model.progress(), script.first);
            model.cancel();
            QVERIFY(model.phase() == DuplicatesModel::Phase::idle);
            QTRY_COMPARE(script.finished.load(), 1);
            QVERIFY(testing::postedCallsHandled());
            QVERIFY(script.sawCancel);
            QVERIFY(model.phase() == DuplicatesModel::Phase::idle);
            QVERIFY(model.groups().empty());
        }
        // A newer search: the first one's progress and result never show.
        {
            Script older;
            Script newer;
            older.result = {sample().front()};
            newer.first = {7, 0, 0};
            DuplicatesModel model(older.finder());
            model.search("/h", {});
            QTRY_COMPARE(model.progress(), older.first);
            model.setFinder(newer.finder());
            model.search("/h", {});
            QCOMPARE(model.generation(), std::int64_t(2));
            QTRY_COMPARE(model.progress(), newer.first);
            QTRY_COMPARE(older.finished.load(), 1);
            QVERIFY(testing::postedCallsHandled());
            QCOMPARE(model.progress(), newer.first);
            QVERIFY(model.phase() == DuplicatesModel::Phase::searching);
            newer.release = true;
            QTRY_VERIFY(model.phase() == DuplicatesModel::Phase::found);
            QCOMPARE(ids(model), (std::vector<std::string>{"a", "c"}));
        }
        // A search that finds nothing ends found and empty.
        {
            Script script;
            script.release = true;
            script.result = {};
            DuplicatesModel model(script.finder());
            model.search("/h", {});
            QTRY_VERIFY(model.phase() == DuplicatesModel::Phase::found);
            QVERIFY(model.groups().empty());
        }
    }

    void destroyedMidSearch() {
        // The script outlives the model: the finder goes on after it, never joined.
        auto script = std::make_shared<Script>();
        auto model = std::make_unique<DuplicatesModel>(script->finder());
        model->search("/h", {});
        QTRY_COMPARE(model->progress(), script->first);
        model.reset();
        QTRY_COMPARE(script->finished.load(), 1);
        QVERIFY(script->sawCancel);
        QVERIFY(testing::postedCallsHandled());  // the finder's late posts are dropped with no model to reach
    }
};

QTEST_GUILESS_MAIN(DuplicatesModelTest)
#include "duplicates_model_test.moc"
