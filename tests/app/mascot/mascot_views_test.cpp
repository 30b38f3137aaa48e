// SPDX-License-Identifier: GPL-3.0-or-later
// The raccoon's views: its sheets cut into cells and served to QML, the view model's gaze and
// poke, the moments it remembers, and the view drawing the right cell for each mood.

#include <QMouseEvent>
#include <QPainter>
#include <QQuickItem>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

#include "app/mascot/mascot_cheer.h"
#include "app/mascot/mascot_moments.h"
#include "app/mascot/mascot_sprites.h"
#include "app/mascot/mascot_view_model.h"
#include "qml_harness.h"

using namespace quillmoor;
using quillmoor::testing::QmlHarness;
using Phase = QuillmoorSession::Phase;

namespace {

QColor fixtureColour(int cell) {
    return QColor::fromHsv(cell * 40, 220, 230);
}

// Nine distinct colours in a 3 x 3 grid of cells of width / 3 px; what lies beyond the grid
// (the remainder of an odd width, rows below) is black.
QImage fixtureSheet(QSize size) {
    QImage sheet(size, QImage::Format_ARGB32);
    sheet.fill(Qt::black);
    const int side = size.width() / 3;
    for (int i = 0; i < 9; ++i) {
        for (int y = (i / 3) * side; y < std::min(size.height(), (i / 3 + 1) * side); ++y)
            for (int x = (i % 3) * side; x < (i % 3 + 1) * side; ++x) sheet.setPixelColor(x, y, fixtureColour(i));
    }
    return sheet;
}

// Mean per-channel difference between two images of one size, transparent pixels counted as
// their premultiplied colour over `background`.
double difference(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
        }
    return sum / (3.0 * a.width() * a.height());
}

QImage over(const QImage& cell, QColor background, int side) {
    QImage out(side, side, QImage::Format_ARGB32);
    out.fill(background);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, side, side), cell);
    return out;
}

Phase doneWith(QUuid batch, std::int64_t trashed, bool failure) {
    CleanReport report(batch);
    report.trashedBytes = trashed;
    if (failure) report.failures["/home/a/x"] = "Permission denied";
    return Phase::done(report);
}

}  // namespace

class MascotViewsTest : public QObject {
    Q_OBJECT

private slots:
    // Every cell keeps its place, also when the width is not a multiple of 3 or the sheet is
    // too short for its last row.
    void cutsSheetIntoCells_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("cells");
        QTest::newRow("768 square") << QSize(768, 768) << 256 << 9;
        QTest::newRow("width 770, not a multiple of 3") << QSize(770, 770) << 256 << 9;
        QTest::newRow("width 100, height 100") << QSize(100, 100) << 33 << 9;
        QTest::newRow("too short for the last row") << QSize(770, 600) << 256 << 6;
        QTest::newRow("narrower than 3 px") << QSize(2, 2) << 0 << 0;
    }
    void cutsSheetIntoCells() {
        QFETCH(QSize, size);
        QFETCH(int, side);
        QFETCH(int, cells);
        const MascotCells cut = cutMascotSheet(fixtureSheet(size));
        for (int i = 0; i < 9; ++i) {
            const QImage& cell = cut[size_t(i)];
            if (i >= cells) {
                QVERIFY2(cell.isNull(), qPrintable(QString::number(i)));
                continue;
            }
            QCOMPARE(cell.size(), QSize(side, side));
            // Every corner of the cell is the cell's own colour: no shift, no black remainder.
            for (const QPoint corner :
                 {QPoint(0, 0), QPoint(side - 1, 0), QPoint(0, side - 1), QPoint(side - 1, side - 1)})
                QCOMPARE(cell.pixel(corner), fixtureColour(i).rgba());
        }
    }

    // The sprites read a folder's sheets once; a missing sheet or index gives an empty image, and
    // the provider serves the cells by sheet name.
    void spritesAndProvider() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(fixtureSheet({770, 770}).save(folder.filePath(QStringLiteral("raccoon-reactions.png"))));
        MascotSprites sprites(folder.path());
        QCOMPARE(sprites.cell(MascotSheet::reactions, 5).pixel(10, 10), fixtureColour(5).rgba());
        QVERIFY(sprites.cell(MascotSheet::reactions, 9).isNull());
        QVERIFY(sprites.cell(MascotSheet::reactions, -1).isNull());
        QVERIFY(sprites.cell(MascotSheet::directions, 4).isNull());
        // Read once: a sheet replaced on disk changes nothing.
        QVERIFY(fixtureSheet({300, 300}).save(folder.filePath(QStringLiteral("raccoon-reactions.png"))));
        QCOMPARE(sprites.cell(MascotSheet::reactions, 0).size(), QSize(256, 256));

        MascotImageProvider provider(&sprites);
        QSize size;
        QCOMPARE(provider.requestImage(QStringLiteral("raccoon-reactions/7"), &size, {}).pixel(3, 3),
                 fixtureColour(7).rgba());
        QCOMPARE(size, QSize(256, 256));
        QCOMPARE(provider.requestImage(QStringLiteral("raccoon-reactions/7"), &size, {40, 40}).size(), QSize(40, 40));
        for (const char* bad : {"raccoon-reactions/x", "Raccoon-Reactions/1", "raccoon-reactions", "nothing/1/2"})
            QCOMPARE(provider.requestImage(QString::fromLatin1(bad), &size, {}).size(), QSize(1, 1));

        // The app's own sheets are compiled in.
        MascotSprites app;
        for (const MascotSheet sheet : {MascotSheet::directions, MascotSheet::reactions})
            for (int i = 0; i < 9; ++i) QCOMPARE(app.cell(sheet, i).size(), QSize(256, 256));
    }

    // What a phase change records, and that a done report counts once.
    void moments_data() {
        QTest::addColumn<QList<int>>("steps");  // 0 scanning, 1 ready, 2 done freed, 3 done failed, 4 done empty,
                                                // 5 done freed again (same batch), -1 first appearance marker
        QTest::addColumn<int>("kind");          // -1 none, else MascotEvent::Kind
        QTest::addColumn<int>("changes");
        QTest::newRow("scan finishes") << QList<int>{0, 1} << int(MascotEvent::Kind::found) << 1;
        QTest::newRow("ready on appearance is no find") << QList<int>{-1, 1} << -1 << 0;
        QTest::newRow("clean freed space") << QList<int>{2} << int(MascotEvent::Kind::cleaned) << 1;
        QTest::newRow("clean failed") << QList<int>{3} << int(MascotEvent::Kind::failed) << 1;
        QTest::newRow("nothing freed, nothing failed") << QList<int>{4} << -1 << 0;
        QTest::newRow("same batch seen twice") << QList<int>{2, 1, 0, 1, 5} << int(MascotEvent::Kind::found) << 2;
        QTest::newRow("same batch on a new appearance") << QList<int>{2, -1, 5} << int(MascotEvent::Kind::cleaned) << 1;
    }
    void moments() {
        QFETCH(QList<int>, steps);
        QFETCH(int, kind);
        QFETCH(int, changes);
        QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
        MascotMoments moments([&] { return now; });
        int changed = 0;
        connect(&moments, &MascotMoments::changed, this, [&] { ++changed; });
        const QUuid batch = QUuid::createUuid();
        std::optional<Phase> previous;
        for (const int step : steps) {
            now = now.addSecs(10);
            if (step == -1) {
                previous.reset();
                continue;
            }
            const Phase phase = step == 0   ? Phase::scanning()
                                : step == 1 ? Phase::ready()
                                : step == 2 ? doneWith(batch, 5, false)
                                : step == 3 ? doneWith(QUuid::createUuid(), 0, true)
                                : step == 4 ? doneWith(QUuid::createUuid(), 0, false)
                                            : doneWith(batch, 5, false);
            moments.observe(phase, previous);
            previous = phase;
        }
        QCOMPARE(changed, changes);
        QCOMPARE(moments.last().has_value(), kind >= 0);
        if (kind >= 0) QCOMPARE(int(moments.last()->kind), kind);
        if (steps.contains(4)) QVERIFY(moments.seenDone().has_value());
        if (moments.last()) {
            const auto event = moments.lastEvent(moments.last()->at.addMSecs(1500));
            QCOMPARE(event->age, 1.5);
        }
    }

    // A poke shows one of the poke moods but never the given mood, only one at a time, squashes
    // only with motion on, and ends by itself.
    void poke() {
        QSet<int> fromIdle;
        for (int i = 0; i < 300; ++i) {
            MascotViewModel idle;
            idle.pokeNow();
            fromIdle.insert(idle.shownMood());
            MascotViewModel heart;
            heart.setMood(MascotViewModel::Heart);
            heart.pokeNow();
            QVERIFY(heart.shownMood() != MascotViewModel::Heart);
        }
        QCOMPARE(fromIdle, (QSet<int>{MascotViewModel::Smile, MascotViewModel::Heart, MascotViewModel::Sparkles,
                                      MascotViewModel::StarEyes, MascotViewModel::Blush, MascotViewModel::Laugh}));

        MascotViewModel model;
        model.setMood(MascotViewModel::Wow);
        model.pokeNow();
        const int shown = model.shownMood();
        model.pokeNow();
        QCOMPARE(int(model.shownMood()), shown);
        QCOMPARE(model.pokes(), 1);
        QVERIFY(model.source().startsWith(QLatin1String("image://mascot/raccoon-reactions/")));
        QTRY_COMPARE(int(model.shownMood()), int(MascotViewModel::Wow));
        QCOMPARE(model.source(), QStringLiteral("image://mascot/raccoon-reactions/3"));
        QCOMPARE(model.accessibleName(), QStringLiteral("Quillmoor’s raccoon, surprised"));

        model.setReduceMotion(true);
        model.pokeNow();
        QVERIFY(model.shownMood() != MascotViewModel::Wow);
        QCOMPARE(model.pokes(), 1);

        // A view gone while its poke shows takes its reset with it.
        auto gone = std::make_unique<MascotViewModel>();
        gone->pokeNow();
        gone.reset();
        QTest::qWait(MascotViewModel::pokeMs + 100);  // past the time its reset was due
    }

    // The cheer steps along a clean's timeline 20 ms after each change and then stops.
    void cheer() {
        double elapsed = 0;
        MascotCheer cheer([&] { return elapsed; }, nullptr);
        QCOMPARE(int(cheer.mood()), int(MascotViewModel::Heart));
        QCOMPARE(cheer.nextStepMs(), 1620);
        elapsed = 1.62;
        cheer.update();
        QCOMPARE(int(cheer.mood()), int(MascotViewModel::Laugh));
        QCOMPARE(cheer.nextStepMs(), 3400);
        elapsed = 5.02;
        cheer.update();
        QCOMPARE(int(cheer.mood()), int(MascotViewModel::Idle));
        QCOMPARE(cheer.nextStepMs(), -1);
        // A new batch starts the timeline again; no batch (nothing shown) and the same batch do not.
        cheer.setBatch(QStringLiteral("a"));
        QCOMPARE(int(cheer.mood()), int(MascotViewModel::Heart));
        QCOMPARE(cheer.nextStepMs(), 1620);
        elapsed = 10.1;  // the second cheer over too
        cheer.update();
        cheer.setBatch(QStringLiteral("a"));
        QCOMPARE(int(cheer.mood()), int(MascotViewModel::Idle));
        cheer.setBatch(QString());
        QCOMPARE(int(cheer.mood()), int(MascotViewModel::Idle));
        cheer.setBatch(QStringLiteral("b"));
        QCOMPARE(int(cheer.mood()), int(MascotViewModel::Heart));

        // The view steps along its context's clock, however long the load takes.
        double steady = 100;
        QmlHarness h;
        h.context().setSteadyClock([&] { return steady; });
        QVERIFY(h.load(QStringLiteral("CheerMascot { objectName: 'cheer'; size: 40 }")));
        QCOMPARE(h.root()->property("shownMood").toInt(), int(MascotViewModel::Heart));
        steady += 2;  // past the heart's 1.62 s
        QTRY_COMPARE(h.root()->property("shownMood").toInt(), int(MascotViewModel::Laugh));
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // The eyes follow the pointer over the window while idle, motion on and the window active.
    void gazeFollowsHover() {
        QList<int> shown;  // the moods shown, heard as they change (outlives the view that tells them)
        QmlHarness h;
        QVERIFY(
            h.load(QStringLiteral("Item { width: 400; height: 400; "
                                  "MascotView { objectName: 'mascot'; x: 180; y: 180; size: 40 } }")));
        auto* view = h.item("mascot");
        QVERIFY(view);
        auto* model = view->findChild<MascotViewModel*>();
        QVERIFY(model);
        model->setActive(true);  // the offscreen window is never the active one
        QQuickWindow* window = &h.view();
        // The centre is (200, 200); the dead zone is 0.55 x 40 = 22 points.
        struct Case {
            QPoint at;
            int cell;
        };
        for (const Case c : {Case{{300, 100}, 2}, Case{{210, 210}, 4}, Case{{100, 200}, 3}, Case{{200, 350}, 7},
                             Case{{330, 210}, 5}, Case{{330, 260}, 8}}) {
            QTest::mouseMove(window, c.at);
            QTRY_COMPARE(model->gaze(), c.cell);
        }
        QCOMPARE(model->source(), QStringLiteral("image://mascot/raccoon-directions/8"));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(window, &leave);
        QCOMPARE(model->gaze(), 4);

        QTest::mouseMove(window, {300, 100});
        QTRY_COMPARE(model->gaze(), 2);
        model->setActive(false);
        QCOMPARE(model->gaze(), 4);
        QTest::mouseMove(window, {100, 200});
        QCOMPARE(model->gaze(), 4);
        model->setActive(true);
        model->setReduceMotion(true);
        QTest::mouseMove(window, {300, 100});
        QCOMPARE(model->source(), QStringLiteral("image://mascot/raccoon-directions/4"));

        // A click near a corner falls through; one in the middle pokes. The poke shows for half a
        // second, which a busy machine may let pass before the click returns: the moods shown are
        // heard as they change, and the pokes counted, instead of read after the click.
        model->setReduceMotion(false);
        QObject::connect(model, &MascotViewModel::shownChanged, model, [&] { shown << model->shownMood(); });
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(182, 182));
        QCOMPARE(model->pokes(), 0);
        QVERIFY(!std::any_of(shown.begin(), shown.end(), [](int mood) { return mood != MascotViewModel::Idle; }));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
        QCOMPARE(model->pokes(), 1);
        QVERIFY(std::any_of(shown.begin(), shown.end(), [](int mood) { return mood != MascotViewModel::Idle; }));
        QCOMPARE(model->gaze(), 4);
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // The grab shows, for every mood, the cell of that mood and not another.
    void drawsTheMoodsCell() {
        QmlHarness h;
        QVERIFY(h.load(QStringLiteral("MascotView { objectName: 'mascot'; size: 84 }")));
        auto* view = h.item("mascot");
        MascotSprites& sprites = *h.context().store<MascotSprites>();
        const QColor background = h.context().palette()->windowBackground();
        for (int mood = MascotViewModel::Idle; mood <= MascotViewModel::Laugh; ++mood) {
            view->setProperty("mood", mood);
            const auto cell = mascotCell(static_cast<MascotMood>(mood));
            const MascotSheet sheet = cell ? MascotSheet::reactions : MascotSheet::directions;
            const int expected = cell.value_or(MascotGaze::centre);
            QImage grab;
            QTRY_VERIFY(
                (grab = h.view().grabWindow(), difference(grab.scaled(84, 84).convertToFormat(QImage::Format_ARGB32),
                                                          over(sprites.cell(sheet, expected), background, 84)) < 8));
            grab = grab.scaled(84, 84).convertToFormat(QImage::Format_ARGB32);
            double best = 1e9;
            int nearest = -1;
            for (int i = 0; i < 9; ++i) {
                const double d = difference(grab, over(sprites.cell(sheet, i), background, 84));
                if (d < best) best = d, nearest = i;
            }
            QCOMPARE(nearest, expected);
        }
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }
};

QTEST_MAIN(MascotViewsTest)
#include "mascot_views_test.moc"
