// SPDX-License-Identifier: GPL-3.0-or-later
// The overview's raccoon: moments fed from a real session's phases, and the mood the overview
// mascot picks from the session, the last moment and the idle time.

#include <qcoro/qcorotask.h>

#include <QQuickItem>
#include <QTest>
#include <memory>

#include "app/mascot/mascot_moments.h"
#include "app/mascot/mascot_moments_feed.h"
#include "app/mascot/overview_mascot_model.h"
#include "qml_harness.h"
#include "test_session.h"

using namespace quillmoor;
using quillmoor::testing::QmlHarness;
using quillmoor::testing::TestSession;
using Kind = QuillmoorSession::Phase::Kind;
using Mood = MascotViewModel::Mood;
using MomentKind = MascotEvent::Kind;

namespace {
const QDateTime epoch = QDateTime::fromSecsSinceEpoch(1'750'000'000, Qt::UTC);
}

class OverviewMascotTest : public QObject {
    Q_OBJECT

private slots:
    // The feed records what happens while it is shown, each clean report once.
    void feedFollowsTheSession() {
        TestSession t;
        QDateTime now = epoch;
        MascotMoments moments([&] { return now; });
        auto feed = std::make_unique<MascotMomentsFeed>(&moments, nullptr);

        // Attached while ready: nothing happened in front of it.
        feed->setSession(t.session.get());
        QVERIFY(!moments.last());

        // A scan that finishes: found.
        t.scan({t.hit("caches", ".cache/one", 3'000'000)});
        QVERIFY(moments.last());
        QVERIFY(moments.last()->kind == MomentKind::found);

        // A clean that frees space: cleaned, once.
        now = now.addSecs(10);
        t.session->requestClean();
        QCoro::waitFor(t.session->confirmClean());
        QVERIFY(t.session->phase().is(Kind::done));
        QVERIFY(moments.last()->kind == MomentKind::cleaned);
        QCOMPARE(moments.last()->at, now);

        // Shown again over the same report: not counted twice.
        now = now.addSecs(10);
        feed = std::make_unique<MascotMomentsFeed>(&moments, nullptr);
        feed->setSession(t.session.get());
        QCOMPARE(moments.last()->at, now.addSecs(-10));

        // Gone: a later scan is not remembered.
        feed.reset();
        t.session->dismissDone();
        t.scan({t.hit("caches", ".cache/two", 3'000'000)});
        QVERIFY(moments.last()->kind == MomentKind::cleaned);
    }

    // Mood from the session and the moment, stepping along the moment's timeline.
    void moodFollowsTheMoment() {
        TestSession t;
        t.scan({t.hit("caches", ".cache/big", 12'000'000'000)});
        QDateTime now = epoch;
        std::optional<double> idle;
        MascotMoments moments([&] { return now; });
        OverviewMascotModel model(
            &moments, [&] { return idle; }, [&] { return now; });
        model.setSession(t.session.get());
        QCOMPARE(int(model.mood()), int(Mood::Idle));
        QCOMPARE(model.nextWakeMs(), OverviewMascotModel::longestWaitMs);

        // A big find: star eyes for 2.5 s, woken 20 ms after the step.
        moments.observe(QuillmoorSession::Phase::ready(), QuillmoorSession::Phase::scanning());
        QCOMPARE(int(model.mood()), int(Mood::StarEyes));
        QCOMPARE(model.nextWakeMs(), 2520);
        now = now.addMSecs(2520);
        model.wake();
        QCOMPARE(int(model.mood()), int(Mood::Idle));
        QCOMPARE(model.nextWakeMs(), OverviewMascotModel::longestWaitMs);

        // Long after the moment, `now` no longer moves: a stale moment is not redrawn.
        now = now.addSecs(60);
        model.wake();
        QCOMPARE(int(model.mood()), int(Mood::Idle));
    }

    // Idle time: unknown is awake; only crossing 120 s is stored.
    void idleTime() {
        QDateTime now = epoch;
        std::optional<double> idle;
        MascotMoments moments([&] { return now; });
        OverviewMascotModel model(
            &moments, [&] { return idle; }, [&] { return now; });
        struct Step {
            std::optional<double> seen;
            double stored;
            Mood mood;
        };
        const std::vector<Step> steps{
            {std::nullopt, 0, Mood::Idle},
            {120, 0, Mood::Idle},
            {120.5, 120.5, Mood::Sleepy},
            {300, 120.5, Mood::Sleepy},
            {std::nullopt, 0, Mood::Idle},
            {500, 500, Mood::Sleepy},
            {3, 3, Mood::Idle},
        };
        for (const auto& step : steps) {
            idle = step.seen;
            model.wake();
            QCOMPARE(model.idleSeconds(), step.stored);
            QCOMPARE(int(model.mood()), int(step.mood));
        }
    }

    // The phase outranks nothing but a fresh clean: scanning is wow, a clean just done is heart.
    void phaseAndDisk() {
        TestSession t;
        t.disk.set(DiskInfo{0, 0});
        t.scan({});
        QDateTime now = epoch;
        MascotMoments moments([&] { return now; });
        OverviewMascotModel model(&moments, {}, [&] { return now; });
        model.setSession(t.session.get());
        QCOMPARE(int(model.mood()), int(Mood::Idle));  // no total counts as all free
        moments.observe(QuillmoorSession::Phase::done(CleanReport{}), std::nullopt);
        QCOMPARE(int(model.mood()), int(Mood::Idle));  // nothing freed, nothing failed
        CleanReport freed(QUuid::createUuid());
        freed.trashedBytes = 1;
        moments.observe(QuillmoorSession::Phase::done(freed), std::nullopt);
        QCOMPARE(int(model.mood()), int(Mood::Heart));
        QCOMPARE(model.nextWakeMs(), 1620);
        now = now.addMSecs(1620);
        model.wake();
        QCOMPARE(int(model.mood()), int(Mood::Laugh));
    }

    // In QML, in the gallery's appearances: the mood reaches the view and its label.
    void inQml() {
        TestSession t;
        t.scan({t.hit("caches", ".cache/one", 3'000'000)});
        for (const bool dark : {false, true}) {
            QmlHarness h({.dark = dark, .reduceMotion = false, .accent = std::nullopt});
            QVERIFY2(h.load(QStringLiteral("Column { property alias mascot: m; MascotMomentsFeed { id: feed } "
                                           "OverviewMascot { id: m; objectName: 'overviewMascot'; size: 84 } }")),
                     qPrintable(h.warnings().join('\n')));
            auto* mascot = h.item("overviewMascot");
            QVERIFY(mascot);
            mascot->setProperty("session", QVariant::fromValue<QObject*>(t.session.get()));
            QCOMPARE(mascot->property("shownMood").toInt(), int(Mood::Idle));
            CleanReport freed(QUuid::createUuid());
            freed.deletedBytes = 5;
            h.context().store<MascotMoments>()->observe(QuillmoorSession::Phase::done(freed), std::nullopt);
            QCOMPARE(mascot->property("shownMood").toInt(), int(Mood::Heart));
            h.shoot(QStringLiteral("overview-mascot"), QStringLiteral("heart"));
            QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
        }
    }
};

QTEST_MAIN(OverviewMascotTest)
#include "overview_mascot_test.moc"
