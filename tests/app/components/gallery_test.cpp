// SPDX-License-Identifier: GPL-3.0-or-later
#include <QEasingCurve>
#include <QFont>
#include <QQuickItem>
#include <QTest>
#include <limits>

#include "app/components/look/palette.h"
#include "app/components/strips/action_progress.h"
#include "app/components/strips/outcome_model.h"
#include "app/components/strips/pick_outcome.h"
#include "app/components/strips/trash_confirm.h"
#include "qml_harness.h"

using namespace quillmoor;
using quillmoor::testing::QmlHarness;

namespace {

// Leaves the accent unset. The defaulted second argument lets a test switch the dark look alone,
// as in `looks(true)`, or turn on Reduce Motion with `looks(false, true)`.
[[maybe_unused]] platform::Appearance looks(bool dark, bool reduceMotion = false) {
    return {.dark = dark, .reduceMotion = reduceMotion, .accent = std::nullopt};
}

// [owner, member] of every named colour, for the gallery's swatches.
[[maybe_unused]] QVariantList swatchNames() {
    QVariantList names;
    // The pair is packed into one QVariant holding a QStringList, so the result is a list of
    // two-string lists and QML can read the owner as `[0]` and the member as `[1]`.
    for (const auto& entry : paletteTable()) {
        const auto [owner, member] = qmlPaletteName(entry.name);
        names.append(QVariant(QStringList{owner, member}));
    }
    return names;
}

// Reads the colour a picture shows at a point given in the item's own coordinates. Scene
// coordinates are logical while the image is in device pixels, hence the scaling: point (10, 10)
// in an item at (20, 30) on a display of ratio 2 reads pixel (60, 80). The picture has to start at
// the scene's origin and reach that point, since outside the image QImage returns an invalid
// colour.
[[maybe_unused]] QColor pixel(const QImage& image, QQuickItem* item, QPointF local) {
    const QPointF p = item->mapToScene(local) * image.devicePixelRatio();
    return image.pixelColor(p.toPoint());
}

// Finds a non-visual helper object in the loaded QML by its objectName and C++ type. A miss ends
// the whole run through qFatal instead of returning null, which is why fillStripFixtures() can
// call straight through the result. The root must already be loaded.
template <typename T>
T* fixture(QmlHarness& h, const char* name) {
    auto* found = h.root()->findChild<T*>(QString::fromLatin1(name));
    if (!found) qFatal("no fixture %s in the gallery", name);
    return found;
}

// The strips and the sheet with what they must survive: a long failure list, names that are not
// UTF-8, zero and the largest byte counts.
void fillStripFixtures(QmlHarness& h) {
    const std::string home = "/home/ana";
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    std::map<std::string, std::string> failures;
    // Nine long paths here and the one added below make ten failures, each with a distinct key, so
    // the map keeps them all.
    for (int i = 0; i < 9; ++i)
        failures["/home/ana/Projects/client-archive-" + std::to_string(i) + "/build/output/very-long-file-name-" +
                 std::to_string(i) + ".tar.gz"] = "It is in use by another program.";
    // `\xE9` is a single byte that is not valid UTF-8 by itself. A hex escape takes in all the hex
    // digits that follow it, so a name with a letter from a to f straight after the byte would
    // have to be split into two literals.
    failures["/home/ana/Downloads/r\xE9sum\xE9 (final).pdf"] = "You don't have permission to move it.";
    const QuillmoorSession::PickBatch three{QUuid::createUuid(), 3, 1'234'567'890, "file"};
    fixture<OutcomeModel>(h, "outcomeFailures")
        ->setContent(PickOutcomeStrip::content(three, PickNotice::refused(failures, true), home));
    // This report is used twice: once beside one restored folder, and at the end beside no
    // restored file and no batch, where the two skipped paths are all there is to tell.
    RestoreReport restore;
    restore.skipped = {{"/home/ana/Pictures/\xFF\xFEholiday.jpg", RestoreSkip::alreadyEmptied},
                       {"/home/ana/Documents/taxes", RestoreSkip::originalExists}};
    const QuillmoorSession::PickBatch folders{QUuid::createUuid(), 2, 340'000'000, "folder"};
    fixture<OutcomeModel>(h, "outcomeSkipped")
        ->setContent(PickOutcomeStrip::content(folders, PickNotice::restored(1, "folder", restore), home));
    // A batch that exists but holds no items and no bytes, which differs from the `std::nullopt`
    // passed as the batch for `outcomeNothing`.
    const QuillmoorSession::PickBatch empty{QUuid::createUuid(), 0, 0, "item"};
    fixture<OutcomeModel>(h, "outcomeZero")->setContent(PickOutcomeStrip::content(empty, std::nullopt, home));
    const QuillmoorSession::PickBatch huge{QUuid::createUuid(), 1, most, "folder"};
    fixture<OutcomeModel>(h, "outcomeHuge")->setContent(PickOutcomeStrip::content(huge, std::nullopt, home));
    fixture<OutcomeModel>(h, "outcomeNothing")
        ->setContent(PickOutcomeStrip::content(std::nullopt, PickNotice::restored(0, "file", restore), home));

    // With a total of zero, done divided by total has no value, so the progress display has to
    // cope without that quotient.
    fixture<ActionProgress>(h, "progressZero")->show(CleanProgress(0));
    CleanProgress running(12);
    running.done = 5;
    running.bytesCleaned = 340'000'000;
    fixture<ActionProgress>(h, "progressRunning")->show(running);
    CleanProgress overfull(3);
    overfull.done = 7;  // more than the total: shown as all done
    overfull.bytesCleaned = most;
    overfull.bytesRemoved = 1'500'000'000;
    fixture<ActionProgress>(h, "progressHuge")->show(overfull);

    // One row carries the largest 64-bit size, so a plain signed sum over this list would
    // overflow. The other rows mix a zero size, a one-byte file, a name that is not UTF-8, a path
    // outside the home, and items with and without a kind.
    fixture<TrashConfirm>(h, "galleryTrash")
        ->setItems({{"/home/ana/Movies/Holiday \xE9t\xE9 2019 (family edit, uncut master copy).mov", 4'200'000'000,
                     false, FileKind::video, false, false},
                    {"/home/ana/.cache", 0, true, std::nullopt, true, false},
                    {"/home/ana/Projects/site", most, true, std::nullopt, true, true},
                    {"/home/ana/Downloads/setup.deb", 81'000'000, false, FileKind::installer, false, false},
                    {"/mnt/backup/old/archives/2014/photos-from-the-very-long-trip.zip", 1'000, false,
                     FileKind::archive, false, false},
                    {"/home/ana/notes.txt", 1, false, std::nullopt, false, false}},
                   home);
}

}  // namespace

// Qt Test runs the private slots in order and feeds those with a `_data` twin once per row. Each
// slot builds its own QmlHarness, so appearance, clicks and warnings do not carry over from one
// test to the next. Most slots end by requiring that the harness collected no QML warnings,
// because a broken binding often leaves the component on screen and shows up only there.
class GalleryTest : public QObject {
    Q_OBJECT

private slots:
    void singletonsResolve() {
        // One string gathers a value from each singleton, so a single comparison covers them all.
        // A colour turns into lower-case `#rrggbb` text, and 1500 bytes are 1.5 units of 1000,
        // shown as 2 KB. The duration is compared with 400 inside the QML, so its exact value may
        // change without touching the expected text.
        QmlHarness h;
        QVERIFY(
            h.load(QStringLiteral("Text { text: Colors.dark + ' ' + Colors.freedInk + ' ' + "
                                  "Colors.diskCard.documents + ' ' + (Motion.standardDuration > 400) + ' ' + "
                                  "Format.bytes(1500) }")));
        QCOMPARE(h.root()->property("text").toString(), QStringLiteral("false #17692e #4f8df9 true 2 KB"));
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // The harness drives controls by their objectName.
    void drivesControlsByName() {
        QmlHarness h;
        QVERIFY(
            h.load(QStringLiteral("Button { objectName: 'scanAgain'; text: 'Scan Again'; property int clicks: 0; "
                                  "onClicked: clicks++ }")));
        // The named button is the root itself, so the lookup must consider the root as well as its
        // children. Two clicks in a row must both count, neither lost nor merged into a double
        // click.
        QVERIFY(h.click("scanAgain"));
        QVERIFY(h.click("scanAgain"));
        QCOMPARE(h.root()->property("clicks").toInt(), 2);
        QVERIFY(!h.findNow("noSuchControl"));
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // A lookup waits for the items a Loader or a Repeater makes at a later turn; the immediate one
    // does not.
    void lookupsWaitForItemsMadeLater() {
        QmlHarness h;
        // `made` belongs to the outer Item. The Loader is its direct child and reaches it with
        // `parent`, while the Repeater sits in a Column and needs `parent.parent`.
        QVERIFY(
            h.load(QStringLiteral("Item { property bool made: false; width: 100; height: 100\n"
                                  "  Loader { active: parent.made; sourceComponent: Rectangle {\n"
                                  "    objectName: 'loaded'; width: 10; height: 10 } }\n"
                                  "  Column { Repeater { model: parent.parent.made ? 3 : 0\n"
                                  "    Text { objectName: 'repeated'; text: index } } } }")));
        QQuickItem* root = h.root();
        // The queued connection only posts the change. `made` stays false until the event loop
        // runs, so the code straight after a call to makeLater() still sees the old scene.
        const auto makeLater = [root] {
            QMetaObject::invokeMethod(
                root, [root] { root->setProperty("made", true); }, Qt::QueuedConnection);
        };
        makeLater();
        // findNow() must come before item(): it has to look while the change is still queued. The
        // waiting lookup on the next line then lets the event loop deliver it.
        QVERIFY(!h.findNow("loaded"));
        QCOMPARE(h.item("loaded")->width(), 10.0);
        // Resetting `made` takes the items away again, so the next round starts from a scene where
        // the plural lookups have something to wait for.
        root->setProperty("made", false);
        makeLater();
        QVERIFY(QmlHarness::findAllNow(root, "repeated").isEmpty());
        QCOMPARE(h.items(root, "repeated").size(), 3);
        root->setProperty("made", false);
        makeLater();
        // click() has to wait as item() does, since the button-like target is again made only
        // after the queued change runs.
        QVERIFY(h.click("loaded"));
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // A QML error fails the load and says why.
    void reportsQmlErrors() {
        QmlHarness h;
        // Rectangle has a `color` property but no `colour`, so the component cannot be created.
        // Here warnings are wanted, the reverse of the other tests.
        QVERIFY(!h.load(QStringLiteral("Rectangle { colour: 'x' }")));
        QVERIFY(!h.warnings().isEmpty());
    }

    // Padding and sizes of the card and the banner around a 100 x 20 content.
    void geometry_data() {
        QTest::addColumn<QString>("qml");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QPointF>("contentAt");
        // The content sets both its implicit and its actual size, so it measures 100 x 20
        // whichever of the two the wrapper reads.
        const QString content = QStringLiteral(
            "Item { objectName: 'content'; implicitWidth: 100; implicitHeight: 20; "
            "width: 100; height: 20 }");
        // Padding counts on both sides: 100 + 2 * 16 = 132 wide and 20 + 2 * 16 = 52 high, with
        // the content 16 in from the corner.
        QTest::newRow("card, padding 16")
            << "Card { padding: 16; " + content + " }" << QSizeF(132, 52) << QPointF(16, 16);
        // The accent look must add no size of its own: without padding the card is exactly its
        // content.
        QTest::newRow("card, padding 0") << "Card { padding: 0; accent: true; " + content + " }" << QSizeF(100, 20)
                                         << QPointF(0, 0);
        // The banner's side padding is fixed at 12, giving 100 + 2 * 12 = 124. `vertical` changes
        // the height alone: 20 + 2 * 7 = 34.
        QTest::newRow("banner, vertical 7")
            << "InfoBanner { vertical: 7; " + content + " }" << QSizeF(124, 34) << QPointF(12, 7);
        QTest::newRow("banner, vertical 0")
            << "InfoBanner { vertical: 0; " + content + " }" << QSizeF(124, 20) << QPointF(12, 0);
    }
    void geometry() {
        QFETCH(QString, qml);
        QFETCH(QSizeF, size);
        QFETCH(QPointF, contentAt);
        QmlHarness h;
        QVERIFY(h.load(qml));
        // The root is given no width or height in these rows, so the implicit size is what the
        // component asks for from its content.
        QCOMPARE(QSizeF(h.root()->implicitWidth(), h.root()->implicitHeight()), size);
        auto* content = h.item("content");
        QVERIFY(content);
        QCOMPARE(content->mapToItem(h.root(), QPointF(0, 0)), contentAt);
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // A caption given in mixed case shows in capitals, in the secondary colour unless given one.
    void cardLabel() {
        QmlHarness h;
        QVERIFY(
            h.load(QStringLiteral("Column { CardLabel { objectName: 'plain'; text: 'Macintosh HD' } "
                                  "CardLabel { objectName: 'tinted'; text: 'Hero'; color: Colors.heroCaption } }")));
        auto* plain = h.item("plain");
        // The capitals come from the font, so the `text` property must keep the mixed case it was
        // given, as checked two lines below.
        QCOMPARE(plain->property("font").value<QFont>().capitalization(), QFont::AllUppercase);
        QCOMPARE(plain->property("font").value<QFont>().pixelSize(), 11);
        QCOMPARE(plain->property("text").toString(), QStringLiteral("Macintosh HD"));
        // Comparing `rgba()` reduces both colours to 8 bits a channel, alpha included. QColor's
        // own comparison also looks at the colour model and 16-bit channels, and could tell apart
        // two colours that look the same.
        QCOMPARE(plain->property("color").value<QColor>().rgba(), h.context().palette()->secondary().rgba());
        QCOMPARE(h.item("tinted")->property("color").value<QColor>(), QColor::fromRgb(0x0B63C7));
        // The labels are not rebuilt. The same items must take the new colours through their
        // bindings, and the palette is asked again because its secondary colour may differ in the
        // dark look.
        h.setAppearance(looks(true));
        QCOMPARE(plain->property("color").value<QColor>().rgba(), h.context().palette()->secondary().rgba());
        QCOMPARE(h.item("tinted")->property("color").value<QColor>(), QColor::fromRgb(0x6CB4FF));
    }

    // Animations take their duration and curve from Motion, and follow Reduce Motion.
    void animationsUseMotion() {
        QmlHarness h;
        QVERIFY(
            h.load(QStringLiteral("Item { property NumberAnimation anim: NumberAnimation { "
                                  "duration: Motion.standardDuration; easing: Motion.standardEasing } }")));
        auto* anim = h.root()->property("anim").value<QObject*>();
        QVERIFY(anim);
        QCOMPARE(anim->property("easing").value<QEasingCurve>().type(), QEasingCurve::BezierSpline);
        QVERIFY(anim->property("duration").toInt() > 400);
        // The animation object stays the same, so the new curve and the 200 ms show that its
        // bindings to Motion are live and were not read once at load.
        h.setAppearance(looks(false, true));
        QCOMPARE(anim->property("easing").value<QEasingCurve>().type(), QEasingCurve::InOutQuad);
        QCOMPARE(anim->property("duration").toInt(), 200);
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // Each component alone, as a screen would use it, in both appearances and with Reduce Motion.
    void componentsLoadWithoutWarnings_data() {
        QTest::addColumn<QString>("qml");
        QTest::newRow("card") << "Card { width: 300; Text { text: 'x' } }";
        QTest::newRow("accent card, no padding") << "Card { accent: true; padding: 0; width: 300; Item {} }";
        QTest::newRow("card label") << "CardLabel { text: 'Disk' }";
        QTest::newRow("card label with a colour") << "CardLabel { text: 'Disk'; color: Colors.heroCaption }";
        QTest::newRow("info banner") << "InfoBanner { vertical: 7; Label { text: 'Info' } }";
        QTest::newRow("column header")
            << "ColumnLayout { width: 300; ColumnHeader { columns: [{ text: 'NAME' }, { text: 'SIZE', width: 70, "
               "right: true }] } }";
        QTest::newRow("waiting spinner") << "WaitingSpinner { text: 'Sizing your apps' }";
        QTest::newRow("row pointer") << "Item { width: 300; height: 30; RowPointer {} }";
    }
    void componentsLoadWithoutWarnings() {
        QFETCH(QString, qml);
        // The first pass starts light with full motion and turns dark. The second starts dark with
        // Reduce Motion and turns light with full motion, so both directions of each appearance
        // change are covered and warnings from rebinding count too.
        for (const bool dark : {false, true}) {
            QmlHarness h(looks(dark, dark));
            QVERIFY(h.load(qml));
            h.setAppearance(looks(!dark));
            QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
        }
    }

    // The gallery in both appearances: pictures for a person, pixel probes for the colour rules.
    void gallery() {
        QmlHarness h(looks(false));
        QVERIFY(h.load(QStringLiteral("qrc:/harness/Gallery.qml")));
        h.root()->setProperty("swatches", swatchNames());
        fillStripFixtures(h);
        h.view().grabWindow();  // lays the filled strips out, so the height below counts them
        // The layout settles over later turns of the event loop, so this waits until the content
        // is tall before its height is copied. Reading it at once could fix the window at a height
        // that leaves out part of the gallery.
        QTRY_VERIFY(h.root()->implicitHeight() > 600);
        // Root and window both grow to the full content height. The pixel probes below need their
        // items inside the picture, and an item under the window's edge would not be in it.
        h.root()->setHeight(h.root()->implicitHeight());
        h.view().resize(h.root()->size().toSize());
        // The overview's raccoon idles without a session, at both sizes.
        for (const char* name : {"overviewMascot84", "overviewMascot40"}) {
            auto* overview = h.item(name);
            QVERIFY(overview);
            QCOMPARE(overview->property("shownMood").toInt(), 0);
        }
        auto* plain = h.item("plainCard");
        auto* accent = h.item("accentCard");
        auto* flat = h.item("flatCard");
        QVERIFY(plain && accent && flat);
        // Cards fill their row's share and the flat card the whole width.
        QCOMPARE(flat->width(), h.root()->width() - 40);

        QImage light = h.shoot(QStringLiteral("gallery"), QStringLiteral("components"));
        // Plain card: white fill inside its border; accent card: blue wash near the top-leading
        // corner, gone towards the far corner.
        QCOMPARE(pixel(light, plain, {plain->width() - 10, plain->height() / 2}), QColor(Qt::white));
        // Three pixels in from the left edge. The margin of 3 keeps a neutral colour from passing:
        // white has 255 in both channels and fails, while a wash such as #f0f6ff passes with 255
        // against 240 + 3.
        const QColor wash = pixel(light, accent, {3, accent->height() / 2});
        QVERIFY2(wash.blue() > wash.red() + 3, qPrintable(wash.name()));
        QCOMPARE(pixel(light, accent, {accent->width() - 10, accent->height() - 10}), QColor(Qt::white));
        // Banner ink reaches text that sets no colour; text with its own colour keeps it.
        QCOMPARE(h.item("kindText")->property("color").value<QColor>(), QColor::fromRgb(0x23406E));
        QCOMPARE(h.item("ownColourText")->property("color").value<QColor>(), QColor::fromRgb(0x137235));

        h.setAppearance(looks(true));
        QImage dark = h.shoot(QStringLiteral("gallery"), QStringLiteral("components"));
        const QColor darkFill = pixel(dark, plain, {plain->width() - 10, plain->height() / 2});
        const QColor window = h.context().palette()->windowBackground();
        // White at 5.5 % over the dark window.
        QVERIFY2(std::abs(darkFill.red() - (window.red() + (255 - window.red()) * 0.055)) < 3,
                 qPrintable(darkFill.name()));
        QCOMPARE(h.item("kindText")->property("color").value<QColor>(), QColor::fromRgb(0xA9C4F5));
        QCOMPARE(h.item("ownColourText")->property("color").value<QColor>(), QColor::fromRgb(0x5FD38A));

        h.setAppearance(looks(false, true));
        QVERIFY(h.item("motionText")->property("text").toString().startsWith(QLatin1String("Reduce Motion")));
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }
};

// The class has Q_OBJECT inside a .cpp file, so the generated .moc must be included after it, or
// its meta-object would be missing when the program links.
QTEST_MAIN(GalleryTest)
#include "gallery_test.moc"
