// SPDX-License-Identifier: GPL-3.0-or-later
// The cleanup screen's item actions and notices: reveal, the preview stepping through items, the
// alert of an undo that left items in the Trash, the access banner, and the stock controls in
// dark mode.

#include <qcoro/qcorotask.h>

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QTest>
#include <memory>

#include "app/views/cleanup/cleanup_figures.h"
#include "app/views/cleanup/cleanup_model.h"
#include "qml_harness.h"
#include "test_session.h"

using namespace quillmoor;
using quillmoor::testing::QmlHarness;
using quillmoor::testing::TestSession;
using Kind = QuillmoorSession::Phase::Kind;

namespace {

// Records what it was asked to show, and answers `answer`.
class RecordingFileManager : public platform::FileManager {
public:
    std::vector<std::string> revealed;
    Shown answer = Shown::selected;
    QCoro::Task<Shown> reveal(std::vector<std::string> paths) override {
        revealed.insert(revealed.end(), paths.begin(), paths.end());
        co_return answer;
    }
};

// An item of the window by objectName, also inside list delegates and popups (which the QObject
// tree does not reach).
QQuickItem* findItem(QQuickItem* from, const QString& name) {
    if (!from) return nullptr;
    if (from->objectName() == name) return from;
    for (auto* child : from->childItems())
        if (auto* found = findItem(child, name)) return found;
    return nullptr;
}

QColor pixel(const QImage& image, QQuickItem* item, QPointF local) {
    return image.pixelColor((item->mapToScene(local) * image.devicePixelRatio()).toPoint());
}

}  // namespace

class CleanupActionsTest : public QObject {
    Q_OBJECT

private slots:
    void undoAlertLines() {
        RestoreReport report;
        report.skipped = {{"/home/ana/Downloads/b.zip", RestoreSkip::originalExists},
                          {"/home/ana/Downloads/a.zip", RestoreSkip::alreadyEmptied},
                          {"/srv/x", RestoreSkip::moveFailed},
                          {"/home/ana/c", RestoreSkip::moveFailed}};
        report.reasons = {{"/srv/x", "Permission denied."}};
        QCOMPARE(
            undoSkippedLines(report, QStringLiteral("/home/ana")),
            (QStringList{"/srv/x — Permission denied.", "~/Downloads/a.zip — no longer in the Trash",
                         "~/Downloads/b.zip — something else is in its place now", "~/c — it couldn't be moved back"}));
        QVERIFY(undoSkippedLines({}, QStringLiteral("/home/ana")).isEmpty());
    }

    // Reveal hands the exact path to the file manager; the preview steps through item rows only
    // and closes when its item leaves the list.
    void revealAndPreview() {
        TestSession t;
        t.scan({t.hit("caches", ".cache/one", 3'000'000), t.hit("caches", ".cache/tw\xc3\xb6", 1'000'000),
                t.hit("downloads", "Downloads/caf\xe9.deb", 2'000'000)});
        RecordingFileManager files;
        CleanupModel model;
        model.setFileManager(&files);
        model.setSession(t.session.get());
        model.toggleExpanded("caches");
        model.toggleExpanded("downloads");
        const QString one = CleanupModel::itemKey(t.home + "/.cache/one");
        const QString two = CleanupModel::itemKey(t.home + "/.cache/tw\xc3\xb6");
        const QString deb = CleanupModel::itemKey(t.home + "/Downloads/caf\xe9.deb");

        model.reveal(deb);
        model.reveal(QStringLiteral("i:/not/listed"));
        QCOMPARE(files.revealed, std::vector<std::string>{t.home + "/Downloads/caf\xe9.deb"});

        model.look(one);
        QCOMPARE(QByteArray::fromPercentEncoding(model.previewPath().toLatin1()).toStdString(), t.home + "/.cache/one");
        model.stepPreview(-1);  // the first item: stays
        QCOMPARE(model.previewKey(), one);
        model.stepPreview(1);
        QCOMPARE(model.previewKey(), two);
        model.stepPreview(1);  // over the next finding's row to its item
        QCOMPARE(model.previewKey(), deb);
        QCOMPARE(QByteArray::fromPercentEncoding(model.previewPath().toLatin1()).toStdString(),
                 t.home + "/Downloads/caf\xe9.deb");
        model.stepPreview(1);
        QCOMPARE(model.previewKey(), deb);
        model.toggleExpanded("downloads");  // its row leaves: the preview closes
        QCOMPARE(model.previewPath(), QString());
        model.look(two);
        model.closePreview();
        QCOMPARE(model.previewKey(), QString());
    }

    // The screen: the banner only when forced, the preview from the keyboard, the alert of an
    // undo that found something else in an item's place, and dark controls.
    void screen() {
        TestSession t;
        t.scan({t.hit("caches", ".cache/notes.txt", 3'400'000'000), t.hit("caches", ".cache/pip", 820'000'000),
                t.hit("downloads", "Downloads/Setup-2.4.deb", 1'250'000'000)});
        QFile notes(QString::fromStdString(t.home + "/.cache/notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("Cached notes\nsecond line\n");
        notes.close();

        QmlHarness h;
        auto files = std::make_unique<RecordingFileManager>();
        auto* recording = files.get();
        h.context().setFileManager(std::move(files));
        QVERIFY2(h.load(QStringLiteral("CleanupScreen { width: 760; height: 640 }")),
                 qPrintable(h.warnings().join(QLatin1Char('\n'))));
        h.root()->setProperty("session", QVariant::fromValue<QObject*>(t.session.get()));
        auto* vm = h.root()->property("model").value<CleanupModel*>();
        QTRY_COMPARE(vm->rows()->count(), 3);

        // The banner: hidden unless the shell asks for it (access off, or forced).
        QVERIFY(!h.item("accessBanner")->isVisible());
        h.root()->setProperty("accessBanner", true);
        QTRY_COMPARE(h.item("accessBanner")->opacity(), 1.0);
        h.shoot("cleanup", "access-banner");
        h.root()->setProperty("accessBanner", false);
        QTRY_VERIFY(!h.item("accessBanner")->isVisible());

        // Items come in with the cascade; Reveal and Preview act on the row's item.
        vm->toggleExpanded("caches");
        const QString notesKey = CleanupModel::itemKey(t.home + "/.cache/notes.txt");
        auto* window = h.view().contentItem();
        // The buttons are made when the pointer first comes over the row, in room kept for them.
        QTRY_VERIFY(findItem(window, "check-" + notesKey));
        auto* check = findItem(window, "check-" + notesKey);
        const auto fullyShown = [](const QQuickItem* item) {
            for (; item; item = item->parentItem())
                if (item->opacity() < 1.0) return false;
            return true;
        };
        QTRY_VERIFY(fullyShown(check));  // the items' cascade has ended
        QVERIFY(!findItem(window, "reveal-" + notesKey));
        QTest::mouseMove(&h.view(), check->mapToScene({30, 5}).toPoint());
        QTRY_VERIFY(findItem(window, "reveal-" + notesKey));
        auto* reveal = findItem(window, "reveal-" + notesKey);
        QTRY_COMPARE(reveal->parentItem()->opacity(), 1.0);
        const QQuickItem* room = reveal->parentItem()->parentItem()->parentItem();  // Row, Loader, room
        QVERIFY2(room->width() >= reveal->parentItem()->width() - 0.5,
                 qPrintable(QStringLiteral("%1 < %2").arg(room->width()).arg(reveal->parentItem()->width())));
        QTest::mouseMove(&h.view(), reveal->mapToScene({5, 5}).toPoint());
        h.shoot("cleanup", "item-hover");
        QTest::mouseClick(&h.view(), Qt::LeftButton, Qt::NoModifier, reveal->mapToScene({5, 5}).toPoint());
        QCOMPARE(recording->revealed, std::vector<std::string>{t.home + "/.cache/notes.txt"});
        // Shown: nothing to say. Nothing could show it: the screen says so in its strip.
        auto* revealStrip = h.item("cleanupRevealStrip");
        QVERIFY(!revealStrip->isVisible());
        recording->answer = platform::FileManager::Shown::failed;
        QTest::mouseClick(&h.view(), Qt::LeftButton, Qt::NoModifier, reveal->mapToScene({5, 5}).toPoint());
        QTRY_VERIFY(revealStrip->isVisible());
        QCOMPARE(revealStrip->property("text").toString(),
                 QString("No file manager could be opened to show \u201Cnotes.txt\u201D."));
        vm->revealNotice()->dismiss();
        QTRY_VERIFY(!revealStrip->isVisible());

        // Keyboard: down to the first item, Return previews it, Right steps, Space closes.
        auto* list = h.item("findingsList");
        list->forceActiveFocus();
        QTest::keyClick(&h.view(), Qt::Key_Down);
        QTest::keyClick(&h.view(), Qt::Key_Down);
        QTest::keyClick(&h.view(), Qt::Key_Return);
        QCOMPARE(vm->previewKey(), notesKey);
        QTRY_VERIFY(findItem(window, "previewText"));
        QTRY_COMPARE(findItem(window, "previewText")->property("text").toString(),
                     QStringLiteral("Cached notes\nsecond line\n"));
        h.shoot("cleanup", "preview");
        h.setAppearance({.dark = true, .reduceMotion = false, .accent = std::nullopt});
        h.shoot("cleanup", "preview");
        h.setAppearance({});
        QTest::keyClick(&h.view(), Qt::Key_Right);
        QCOMPARE(vm->previewKey(), CleanupModel::itemKey(t.home + "/.cache/pip"));
        QTest::keyClick(&h.view(), Qt::Key_Space);
        QCOMPARE(vm->previewKey(), QString());

        // Undo after something else took an item's place: the alert lists it; OK dismisses.
        vm->toggleAll("downloads");
        vm->requestClean();
        vm->clean();
        QTRY_VERIFY(t.session->phase().is(Kind::done));
        QFile squatter(QString::fromStdString(t.home + "/Downloads/Setup-2.4.deb"));
        QVERIFY(squatter.open(QIODevice::WriteOnly));
        squatter.close();
        vm->undo();
        QTRY_VERIFY(vm->undoAlertShown());
        QCOMPARE(vm->undoAlertText(), QStringLiteral("~/Downloads/Setup-2.4.deb — something else is in its place now"));
        QTRY_VERIFY(findItem(window, "undoAlertAccept") && findItem(window, "undoAlertAccept")->isVisible());
        h.shoot("cleanup", "undo-alert");
        h.setAppearance({.dark = true, .reduceMotion = false, .accent = std::nullopt});
        h.shoot("cleanup", "undo-alert");
        auto* ok = findItem(window, "undoAlertAccept");
        QTest::mouseClick(&h.view(), Qt::LeftButton, Qt::NoModifier,
                          ok->mapToScene({ok->width() / 2, ok->height() / 2}).toPoint());
        QVERIFY(!vm->undoAlertShown());
        QTRY_VERIFY(t.session->phase().is(Kind::ready));

        // Dark: the search field and the filter tabs are dark too, not the stock light grey.
        const QImage dark = h.shoot("cleanup", "findings-dark-controls");
        auto* search = h.item("search");
        const QColor field = pixel(dark, search, {search->width() - 6, search->height() / 2});
        QVERIFY2(field.lightness() < 90, qPrintable(field.name()));
        auto* tabs = h.item("safetyFilter");
        const QColor tab = pixel(dark, tabs, {4, tabs->height() / 2});
        QVERIFY2(tab.lightness() < 90, qPrintable(tab.name()));
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }
};

QTEST_MAIN(CleanupActionsTest)
#include "cleanup_actions_test.moc"
