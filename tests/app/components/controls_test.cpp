// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "app/app_style.h"
#include "app/components/controls/icons.h"
#include "app/shell/shell_rules.h"
#include "core/rules/rule_book.h"
#include "qml_harness.h"

using namespace quillmoor;
using quillmoor::testing::QmlHarness;

namespace {

// No accent is given, so the tests compare fills with the accent the palette itself reports, not
// with a fixed colour. Motion stays on, so a test that reads a fading or sliding part has to wait
// for it to come to rest.
platform::Appearance looks(bool dark) {
    return {.dark = dark, .reduceMotion = false, .accent = std::nullopt};
}

// The weights add up to 1 and the channels run from 0 to 255, so the result does too: black gives
// 0, white 255, pure green about 182. The channels are used as stored, without undoing gamma, and
// the tests' thresholds are on this scale.
double luminance(QColor c) {
    return 0.2126 * c.red() + 0.7152 * c.green() + 0.0722 * c.blue();
}

// The mean luminance of `item`'s middle in the picture, its edges (and focus ring) left out.
double meanLuminance(const QImage& picture, QQuickItem* item) {
    // Scene coordinates serve directly as pixel positions, so the picture must hold one pixel per
    // scene unit. Four pixels go from each side: a 100 by 28 item is sampled over 92 by 20.
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).adjusted(4, 4, -4, -4);
    double sum = 0;
    int n = 0;
    for (int y = int(box.top()); y < int(box.bottom()); ++y)
        for (int x = int(box.left()); x < int(box.right()); ++x, ++n) sum += luminance(picture.pixelColor(x, y));
    // An item no more than 8 px wide or high leaves nothing to sample. The -1 lies outside the 0
    // to 255 scale, so it cannot be taken for black.
    return n ? sum / n : -1;
}

// Pixels of an icon's picture with any ink, in `area` (the whole picture by default).
int inked(const QImage& image, QRect area = {}) {
    // A default-built QRect is null, which is how the default argument comes to mean the whole
    // picture.
    if (area.isNull()) area = image.rect();
    int n = 0;
    // The bottom() and right() of a QRect are the last row and column inside it, hence the <=
    // here: QRect(10, 10, 12, 12) covers 10 to 21 both ways.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += qAlpha(image.pixel(x, y)) > 0;
    return n;
}

// The icon names the QML files write out: every quoted name on a `symbol:` line, and the `name:`
// of an `Icon` or `SymbolIcon` (on its own line or within the next few lines).
QSet<QString> symbolsNamedInQml() {
    // The word boundary and the colon keep longer property names out: a "symbols:" line does not
    // match.
    static const QRegularExpression symbolLine(QStringLiteral("\\bsymbol\\s*:"));
    static const QRegularExpression nameLine(QStringLiteral("\\bname\\s*:"));
    // The word boundary refuses a type whose name merely ends in Icon, so "AppIcon {" opens
    // nothing, while "Icon {" and "SymbolIcon {" do.
    static const QRegularExpression iconOpen(QStringLiteral("\\b(Symbol)?Icon\\s*\\{"));
    // Only double-quoted, lower-case, dotted words count as names: "arrow.down.app" is taken,
    // while "Menu" and an empty string are not.
    static const QRegularExpression literal(QStringLiteral("\"([a-z][a-z0-9]*(\\.[a-z0-9]+)*)\""));
    QSet<QString> names;
    // The QML is read from the resources built into the test program, so the search covers what
    // was compiled in and does not depend on the working directory.
    QDirIterator it(QStringLiteral(":/qml/Quillmoor"), {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        // Counted anew for each file, so an icon opened near the end of one file cannot claim a
        // "name:" at the start of the next.
        int iconLinesLeft = 0;
        for (const QString& line : lines) {
            // Six counts the opening line itself, so a "name:" is looked for there and on the five
            // lines after it. Another icon opening within that span starts the count again.
            if (iconOpen.match(line).hasMatch()) iconLinesLeft = 6;
            // The decrement stands on the left of the && so that it runs on every line, match or
            // not. Outside an icon the count just goes on below zero, where the > 0 test stays
            // false until the next opening sets it to 6.
            const bool iconName = iconLinesLeft-- > 0 && nameLine.match(line).hasMatch();
            if (!iconName && !symbolLine.match(line).hasMatch()) continue;
            // All the literals on the line are taken, so a choice such as symbol: on ? "a" : "b"
            // yields both names.
            for (auto m = literal.globalMatch(line); m.hasNext();) {
                // The text before the opening quote decides. Both "==" and "===" end in "==", so a
                // literal on the right of either is passed over.
                const auto found = m.next();
                // A literal compared with is no name ("typeof x === \"string\"").
                if (!line.left(found.capturedStart()).trimmed().endsWith(QLatin1String("==")))
                    names << found.captured(1);
            }
        }
    }
    return names;
}

// Shared by the look and keyboard tests. The order of the items is also the Tab order that
// keyboard() walks, so adding or moving a control here changes the number of Tab presses needed
// there. The chosen property starts at -1, meaning that nothing was activated yet, and the
// segmented control then shows index 0. The one very long menu entry makes the menu wide enough to
// meet the window's right edge.
constexpr auto controls = R"(
Rectangle {
    width: 520; height: 260
    color: Colors.windowBackground
    property int chosen: -1
    Column {
        x: 16; y: 16; spacing: 14
        Row {
            spacing: 10
            ProminentButton { objectName: "prominent"; text: "Clean 1.2 GB" }
            BorderedButton { objectName: "bordered"; text: "Scan Again"; symbol: "arrow.clockwise" }
            PlainButton { objectName: "plain"; symbol: "ellipsis"; help: "Menu" }
            PlainButton { objectName: "link"; link: true; text: "Show in Trash" }
            ProminentButton { objectName: "destructive"; text: "Delete"; destructive: true }
            ProminentButton { objectName: "idle"; text: "Move to Trash…"; enabled: false }
        }
        SegmentedControl {
            objectName: "segments"
            model: [{ text: "All", name: "segAll" }, { text: "Safe", name: "segSafe" }, { text: "Review", name: "segReview" }]
            currentIndex: parent.parent.chosen < 0 ? 0 : parent.parent.chosen
            onActivated: (index) => parent.parent.chosen = index
        }
        Row {
            spacing: 10
            Icon { name: "lock.fill"; color: Colors.secondary; size: 16 }
            Icon { name: "sparkles"; color: Colors.accent; size: 16 }
            CloseButton { objectName: "close" }
        }
    }
    BorderedButton {
        objectName: "menuButton"
        anchors.right: parent.right; anchors.top: parent.top; anchors.margins: 4
        text: "More"
        onClicked: menu.open()
        AppMenu {
            id: menu
            objectName: "menu"
            y: parent.height
            AppMenuItem { objectName: "first"; text: "Settings\u2026"; shortcutText: "Ctrl+," }
            AppMenuSeparator {}
            AppMenuItem { text: "Quit Quillmoor a long entry to push the edge"; shortcutText: "Ctrl+Q" }
        }
    }
}
)";

}  // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name ending in
// _data supplies rows. Every test builds its own harness, and one that covers both looks builds
// one for each, so focus, warnings and loaded items do not carry over.
class ControlsTest : public QObject {
    Q_OBJECT

private slots:
    // The app and the harness share one style set-up: the Basic style and a Qt palette made
    // from Colors that follows the appearance, so stock controls are never light on dark.
    void styleFollowsTheAppearance() {
        // No QML is loaded here: the palette belongs to the application, and building the harness
        // is enough to set it.
        QmlHarness h(looks(true));
        QVERIFY(luminance(QGuiApplication::palette().color(QPalette::Button)) < 90);
        QVERIFY(luminance(QGuiApplication::palette().color(QPalette::ButtonText)) > 160);
        QVERIFY(luminance(QGuiApplication::palette().color(QPalette::Window)) < 60);
        // The look changes on the living harness, so this covers a switch at run time as well as
        // the start. The button colour has to go from below 90 to above 200 and its text from
        // above 160 to below 80.
        h.setAppearance(looks(false));
        QVERIFY(luminance(QGuiApplication::palette().color(QPalette::Button)) > 200);
        QVERIFY(luminance(QGuiApplication::palette().color(QPalette::ButtonText)) < 80);
        QCOMPARE(QGuiApplication::font().pixelSize(), 13);
    }

    // Fills follow the appearance: in dark, no bordered or plain control is a light block; the
    // prominent button is the accent in both; its text contrasts with it.
    void looksInLightAndDark() {
        for (const bool dark : {false, true}) {
            QmlHarness h(looks(dark));
            QVERIFY2(h.load(QString::fromUtf8(controls)), qPrintable(h.warnings().join('\n')));
            const QImage picture = h.shoot(QStringLiteral("controls"), QStringLiteral("buttons"));
            // The sampled middle includes the label and the symbol, whose ink pulls the mean away
            // from the fill. The bounds of 110 and 200 are therefore wide, and no exact colour is
            // expected.
            const double bordered = meanLuminance(picture, h.item("bordered"));
            const double segments = meanLuminance(picture, h.item("segments"));
            if (dark) {
                QVERIFY2(bordered < 110, qPrintable(QString::number(bordered)));
                QVERIFY2(segments < 110, qPrintable(QString::number(segments)));
            } else {
                QVERIFY2(bordered > 200, qPrintable(QString::number(bordered)));
            }
            auto* prominent = h.item("prominent");
            // Four pixels in from the left end at half height lies on the fill, before the label
            // begins, so the accent can be compared exactly.
            const QColor fill =
                picture.pixelColor(prominent->mapToScene(QPointF(4, prominent->height() / 2)).toPoint());
            QCOMPARE(fill, h.context().palette()->accent());
            // One that cannot act drops the accent: its fill is a grey, as a bordered button's.
            auto* idle = h.item("idle");
            // Saturation runs from 0 to 255 and a pure grey has 0. Below 40 leaves room for a
            // slight tint but not for a strong accent.
            const QColor idleFill = picture.pixelColor(idle->mapToScene(QPointF(4, idle->height() / 2)).toPoint());
            QVERIFY2(idleFill.hsvSaturation() < 40, qPrintable(idleFill.name()));

            // The menu: a dark panel in dark, kept 8 px inside the window even at its right edge.
            QVERIFY(h.click("menuButton"));
            // The menu is looked up as a plain QObject because a Qt Quick popup is not an item
            // itself. The test waits for its "opened" property, which turns true only when the
            // opening has finished, so the picture does not catch it half faded in.
            auto* menu = h.root()->findChild<QObject*>(QStringLiteral("menu"));
            QTRY_VERIFY(menu->property("opened").toBool());
            const QImage open = h.shoot(QStringLiteral("controls"), QStringLiteral("menu"));
            auto* first = h.item("first");
            QVERIFY(first);
            // This is the box of the first entry, not of the menu's frame. In the 520 px wide
            // window its right edge may reach 512 at most.
            const QRectF panel = first->mapRectToScene(QRectF(0, 0, first->width(), first->height()));
            QVERIFY2(panel.right() <= h.root()->width() - 8, qPrintable(QString::number(panel.right())));
            // Half the width less 3 px from the centre gives a point just inside the entry's right
            // end: for an entry from 300 to 500 that is 400 + 97 = 497.
            const QColor behind = open.pixelColor(panel.center().toPoint() + QPoint(int(panel.width() / 2) - 3, 0));
            // One comparison serves both looks: the point must be darker than mid-scale in dark
            // and must not be in light.
            QCOMPARE(luminance(behind) < 128, dark);
            QTest::keyClick(&h.view(), Qt::Key_Escape);
            QTRY_VERIFY(!menu->property("visible").toBool());
            // Checked last, so that warnings raised while the menu opens, draws and closes count
            // as well as those from loading.
            QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
        }
    }

    // Tab shows the accent focus ring on each control in reading order; Space and Return press
    // a button; arrows choose in a segmented control.
    void keyboard() {
        QmlHarness h(looks(false));
        QVERIFY(h.load(QString::fromUtf8(controls)));
        // The signal is named by string because the item is handed over as a QQuickItem, which has
        // no clicked() member to point to.
        QSignalSpy pressed(h.item("bordered"), SIGNAL(clicked()));
        h.view().requestActivate();
        QTest::keyClick(&h.view(), Qt::Key_Tab);
        // The window becomes active some time after the request, so the first focus check retries.
        // The visualFocus property, unlike plain focus, also asks that the focus came by keyboard.
        QTRY_VERIFY(h.item("prominent")->property("visualFocus").toBool());
        QTest::keyClick(&h.view(), Qt::Key_Tab);
        QVERIFY(h.item("bordered")->hasActiveFocus());
        // The ring: accent pixels just outside the button's corner.
        auto* bordered = h.item("bordered");
        // The ring's fade-in has run its length.
        QVERIFY2(testing::waitFor([bordered] {
                     // A type written in QML gets a generated suffix after its class name, so the
                     // ring is found by how the name starts. Opacity must be exactly 1, the end
                     // value of the fade, because a part-faded ring would give a mixed colour in
                     // the picture below.
                     const QList<QQuickItem*> parts = bordered->findChildren<QQuickItem*>();
                     return std::any_of(parts.begin(), parts.end(), [](QQuickItem* item) {
                         return QByteArray(item->metaObject()->className()).startsWith("FocusRing") &&
                                item->opacity() == 1.0;
                     });
                 }),
                 "The focus ring did not fade in");
        const QImage picture = h.shoot(QStringLiteral("controls"), QStringLiteral("focus"));
        // The point sampled is half way along the top edge and 2 px above it, outside the button's
        // own box, so the button's fill cannot be mistaken for the ring.
        const QPoint ring = bordered->mapToScene(QPointF(bordered->width() / 2, -2)).toPoint();
        const QColor seen = picture.pixelColor(ring);
        const QColor accent = h.context().palette()->accent();
        // A near match is enough, since a thin line may blend with what is behind it: blue may
        // differ from the accent's by less than 60, and red must stay under 140.
        QVERIFY2(qAbs(seen.blue() - accent.blue()) < 60 && seen.red() < 140, qPrintable(seen.name()));
        QTest::keyClick(&h.view(), Qt::Key_Space);
        QTest::keyClick(&h.view(), Qt::Key_Return);
        // One click from Space and one from Return. A key that did nothing, or that pressed twice,
        // would show in the count.
        QCOMPARE(pressed.count(), 2);
        // plain, link, destructive, then the segmented control.
        for (int i = 0; i < 4; ++i) QTest::keyClick(&h.view(), Qt::Key_Tab);
        // The "idle" button stands between "destructive" and the segmented control, but it is
        // disabled and Tab passes over it. That is why four presses are enough.
        QVERIFY(h.item("segments")->hasActiveFocus());
        // The control shows index 0 while chosen is -1, so Right activates index 1. End then goes
        // to the last of the three, index 2, and the click on the first brings chosen back to 0.
        QTest::keyClick(&h.view(), Qt::Key_Right);
        QCOMPARE(h.root()->property("chosen").toInt(), 1);
        QTest::keyClick(&h.view(), Qt::Key_End);
        QCOMPARE(h.root()->property("chosen").toInt(), 2);
        QVERIFY(h.click("segAll"));
        QCOMPARE(h.root()->property("chosen").toInt(), 0);
        // The ring is for keyboard focus: a click keeps the focus but hides it, a key shows it.
        const auto ringShown = [&h] {
            // The list holds all the items below the control, and the class name picks out the
            // ring. The "shown" property is read instead of the opacity, so no wait for the fade
            // is needed.
            const QList<QQuickItem*> rings = h.item("segments")->findChildren<QQuickItem*>();
            return std::any_of(rings.begin(), rings.end(), [](QQuickItem* item) {
                return QByteArray(item->metaObject()->className()).startsWith("FocusRing") &&
                       item->property("shown").toBool();
            });
        };
        QVERIFY(h.item("segments")->hasActiveFocus());
        QVERIFY(!ringShown());
        // The focus has not moved since the click, so it is the key press alone that brings the
        // ring back.
        QTest::keyClick(&h.view(), Qt::Key_Right);
        QVERIFY(ringShown());
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // A button its own action disables (Scan Again while the scan runs) takes the keyboard back,
    // ring and all, when enabled again; not when the user has put the keyboard elsewhere meanwhile.
    void aButtonDisabledByItsActionTakesTheKeyboardBack() {
        QmlHarness h(looks(false));
        QVERIFY2(h.load(QStringLiteral(
                     "FocusScope {\n"
                     "  width: 300; height: 100\n"
                     "  Row {\n"
                     "    BorderedButton { objectName: 'scan'; text: 'Scan Again'; onClicked: enabled = false }\n"
                     "    BorderedButton { objectName: 'other'; text: 'Other' }\n"
                     "  }\n"
                     "}")),
                 qPrintable(h.warnings().join('\n')));
        h.view().requestActivate();
        // Activation arrives later than the request. Waiting for it here lets the focus checks
        // below start from a settled window, since they are made at once and do not retry.
        QVERIFY(QTest::qWaitForWindowActive(&h.view(), testing::patientWaitMs));
        auto* scan = h.item("scan");
        auto* other = h.item("other");
        // Both passes use the same window: the second can start only because the first has enabled
        // the button again. In the first pass nothing else takes the focus, in the second the
        // other button does.
        for (const bool movedOn : {false, true}) {
            // The Tab reason makes this count as keyboard focus, without which visualFocus would
            // be false from the start and its return could not be tested.
            scan->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(&h.view(), Qt::Key_Space);
            // Space runs onClicked, which disables the button, and a disabled item cannot keep
            // active focus. This confirms that the focus was really lost before its return is
            // tested.
            QVERIFY(!scan->isEnabled() && !scan->hasActiveFocus());
            if (movedOn) other->forceActiveFocus(Qt::TabFocusReason);
            scan->setEnabled(true);
            // With movedOn false the button has focus and ring again and the other has neither.
            // With movedOn true the focus stays on the other button, so enabling must not steal
            // it.
            QCOMPARE(scan->hasActiveFocus(), !movedOn);
            QCOMPARE(scan->property("visualFocus").toBool(), !movedOn);
            QCOMPARE(other->hasActiveFocus(), movedOn);
        }
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // A text longer than its button is cut short inside it (its whole text the tool tip), never
    // drawn past the button's ends; a text with room keeps the button as wide as before.
    void aLongTextStaysInsideItsButton() {
        QmlHarness h(looks(false));
        QVERIFY2(h.load(QStringLiteral(R"(
Rectangle {
    width: 300; height: 120; color: Colors.windowBackground
    ColumnLayout {
        x: 20; y: 10; width: 220
        ProminentButton {
            objectName: "long"
            Layout.fillWidth: true
            destructive: true
            text: "Uninstall ImageMagick (color depth=q16) \u202eexe.evil\u202c with a far longer name\u2026"
        }
        BorderedButton { objectName: "short"; symbol: "trash"; text: "Cancel" }
    }
}
)")),
                 qPrintable(h.warnings().join('\n')));
        // Finds the first visible text item below the button. QQuickText is private to Qt Quick,
        // so it is asked for by class name. The result is null if there is none, and both callers
        // check that before using it.
        const auto label = [](QQuickItem* button) -> QQuickItem* {
            for (auto* child : button->findChildren<QQuickItem*>())
                if (child->inherits("QQuickText") && child->isVisible()) return child;
            return nullptr;
        };
        auto* button = h.item("long");
        QVERIFY(button && label(button));
        // The layout sets the width when it is next run, not at load, so this retries. The 220
        // comes from the column's width through Layout.fillWidth.
        QTRY_COMPARE(button->width(), 220.0);
        const QRectF inside = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
        // The width of the painted text is used, not that of its item: an item can fit in the
        // button while the text in it runs past the end.
        const QRectF text = label(button)->mapRectToScene(
            QRectF(0, 0, label(button)->property("contentWidth").toReal(), label(button)->height()));
        QVERIFY2(text.left() >= inside.left() && text.right() <= inside.right(),
                 qPrintable(QStringLiteral("text %1..%2 in a button %3..%4")
                                .arg(text.left())
                                .arg(text.right())
                                .arg(inside.left())
                                .arg(inside.right())));
        QVERIFY(label(button)->property("truncated").toBool());

        auto* plain = h.item("short");
        QVERIFY(plain && label(plain));
        QVERIFY(!label(plain)->property("truncated").toBool());
        // The label has exactly the width its text asks for, so it is neither squeezed nor
        // stretched.
        QCOMPARE(label(plain)->width(), label(plain)->implicitWidth());
        // The fixed parts add up to 44 px, so a label 40 px wide needs a button of at least 84.
        QVERIFY(plain->width() >= label(plain)->implicitWidth() + 14 + 6 + 24);  // icon, spacing, padding
        h.shoot("controls", "long-button");
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // A button given a shorter text shows its whole text where it has the room, else the shorter
    // one, whole too, with the whole text as its tool tip: a label is never cut.
    void aNarrowButtonSaysLessRatherThanCut() {
        QmlHarness h(looks(false));
        // The alias lets the test change the column's width from outside, which narrows the button
        // without loading the QML again.
        QVERIFY2(h.load(QStringLiteral(R"(
Rectangle {
    property alias room: column.width
    width: 500; height: 60; color: Colors.windowBackground
    ColumnLayout {
        id: column
        x: 20; y: 10; width: 460
        ProminentButton {
            objectName: "uninstall"
            Layout.fillWidth: true
            destructive: true
            text: "How to remove ImageMagick (color depth=q16)\u2026"
            shortText: "How to Remove\u2026"
        }
    }
}
)")),
                 qPrintable(h.warnings().join('\n')));
        auto* button = h.item("uninstall");
        QVERIFY(button);
        // Searched anew on each call, so the answer stays right if a different text item is the
        // visible one after the button has been narrowed.
        const auto label = [button]() -> QQuickItem* {
            for (auto* child : button->findChildren<QQuickItem*>())
                if (child->inherits("QQuickText") && child->isVisible()) return child;
            return nullptr;
        };
        QTRY_COMPARE(button->width(), 460.0);
        QCOMPARE(label()->property("text").toString(),
                 QStringLiteral("How to remove ImageMagick (color depth=q16)\u2026"));
        QVERIFY(!label()->property("truncated").toBool());
        // From 460 to 220 px: the full text no longer has its room and the short one must take
        // over. The width is waited for first, because the text depends on it.
        h.root()->setProperty("room", 220);
        QTRY_COMPARE(button->width(), 220.0);
        QCOMPARE(label()->property("text").toString(), QStringLiteral("How to Remove\u2026"));
        QVERIFY(!label()->property("truncated").toBool());
        // Together with the check above, this shows that the short text stands at its full natural
        // width and was not cut as well.
        QCOMPARE(label()->width(), label()->implicitWidth());
        h.shoot("controls", "short-button");
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // A greyed segment is chosen neither by click nor by key, and names why.
    void aGreyedSegmentIsNeverChosen() {
        QmlHarness h(looks(false));
        QVERIFY(h.load(QStringLiteral(R"(
Rectangle {
    width: 300; height: 60
    property int chosen: -1
    SegmentedControl {
        objectName: "segments"
        x: 10; y: 10
        model: [{ text: "Home", name: "segOn" }, { text: "Whole disk", name: "segOff", enabled: false, help: "Needs access" }]
        currentIndex: 0
        onActivated: (index) => parent.chosen = index
    }
}
)")));
        QVERIFY(h.click("segOff"));
        // The click on the greyed segment still gives the control the keyboard, which the two key
        // presses below depend on.
        QVERIFY(h.item("segments")->hasActiveFocus());
        // From index 0 the only segment to the right is the greyed one, and End also aims at it,
        // so both keys have nowhere to go.
        QTest::keyClick(&h.view(), Qt::Key_Right);
        QTest::keyClick(&h.view(), Qt::Key_End);
        // The start value -1 differs from the current index 0, so activating "segOn" a second time
        // would be noticed too, not just activating the greyed segment.
        QCOMPARE(h.root()->property("chosen").toInt(), -1);
        QCOMPARE(h.item("segOff")->property("help").toString(), QString("Needs access"));
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // The selected segment keeps its pill when the choices are made anew, as a rescan does with
    // new figures in the labels: same count, more, fewer, with the choice moving or not.
    void thePillStaysOnTheChoiceThroughANewModel_data() {
        // Every row starts from the same three labels with index 1 chosen. A row's chosen index
        // must exist in both the old and the new labels, because it is set before the labels are
        // replaced.
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("chosen");
        QTest::newRow("new figures") << QStringList{"All", "Safe \u00B7 17 MB", "Review \u00B7 72.3 MB"} << 1;
        QTest::newRow("same texts") << QStringList{"All", "Safe \u00B7 4 MB", "Review \u00B7 9 MB"} << 1;
        QTest::newRow("one more") << QStringList{"All", "Safe", "Review", "Other"} << 1;
        QTest::newRow("one fewer") << QStringList{"All", "Safe"} << 1;
        QTest::newRow("choice moves too") << QStringList{"All", "Safe \u00B7 1 GB", "Review \u00B7 2 GB"} << 2;
    }
    void thePillStaysOnTheChoiceThroughANewModel() {
        QFETCH(QStringList, labels);
        QFETCH(int, chosen);
        for (const bool dark : {false, true}) {
            QmlHarness h(looks(dark));
            QVERIFY(h.load(QStringLiteral(R"(
Rectangle {
    width: 420; height: 50
    color: Colors.windowBackground
    property var labels: ["All", "Safe \u00B7 4 MB", "Review \u00B7 9 MB"]
    property int chosen: 1
    SegmentedControl {
        objectName: "segments"
        x: 10; y: 10
        model: parent.labels.map((text, i) => ({ text: text, name: "seg" + i }))
        currentIndex: parent.chosen
    }
}
)")));
            // Both items are looked up on every try, since a new model may replace the segments,
            // and one that is missing for the moment counts as "not yet". Left edge and width may
            // each differ by less than half a pixel.
            const auto pillOn = [&h](int index) {
                QQuickItem* pill = h.item("segmentPill");
                QQuickItem* segment = h.item(qPrintable(QStringLiteral("seg%1").arg(index)));
                if (!pill || !segment || pill->opacity() == 0) return false;
                const QRectF a = pill->mapRectToScene(QRectF(0, 0, pill->width(), pill->height()));
                const QRectF b = segment->mapRectToScene(QRectF(0, 0, segment->width(), segment->height()));
                // Without the width test, a segment and a pill that are both still 0 wide at the
                // same place would count as a match.
                return segment->width() > 0 && std::abs(a.left() - b.left()) < 0.5 &&
                       std::abs(a.width() - b.width()) < 0.5;
            };
            // The pill must first rest on the starting choice, so that what follows tests a change
            // and not the first placing.
            QTRY_VERIFY(pillOn(1));
            // The choice changes while the old segments are still there, and only then does the
            // model change. In the "choice moves too" row the pill is thus sent towards the old
            // third segment just before that segment's label is renewed.
            h.root()->setProperty("chosen", chosen);
            h.root()->setProperty("labels", labels);
            QTRY_VERIFY2(pillOn(chosen), QTest::currentDataTag());
            h.shoot(QStringLiteral("controls"), QStringLiteral("segments-renewed-") +
                                                    QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
            QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
        }
    }

    // Choosing a segment moves no segment and nothing beside the control: each segment is sized
    // for its label in the chosen segment's bold, whichever is chosen.
    void segmentsStayPutWhateverIsChosen_data() {
        // An empty symbols list means labels alone: the QML turns each missing entry into an empty
        // string.
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("symbols");
        QTest::addColumn<bool>("compact");
        QTest::newRow("filter with figures")
            << QStringList{"All", "Safe \u00B7 1.2 GB", "Review \u00B7 72.3 MB"} << QStringList{} << false;
        QTest::newRow("sizes") << QStringList{"Over 1 GB", "500 MB", "100 MB"} << QStringList{} << false;
        QTest::newRow("kinds") << QStringList{"All kinds", "Videos", "Installers", "Archives"} << QStringList{}
                               << false;
        QTest::newRow("tabs with symbols") << QStringList{"General", "Alerts", "Privacy", "About"}
                                           << QStringList{"gearshape", "bell", "hand.raised", "info.circle"} << false;
        QTest::newRow("compact") << QStringList{"Number", "Icon only", "Off"} << QStringList{} << true;
    }
    void segmentsStayPutWhateverIsChosen() {
        QFETCH(QStringList, labels);
        QFETCH(QStringList, symbols);
        QFETCH(bool, compact);
        for (const bool dark : {false, true}) {
            QmlHarness h(looks(dark));
            // The %1 becomes the word true or false in the source, so compact is fixed at load,
            // while labels and symbols are set afterwards as properties.
            QVERIFY(h.load(QStringLiteral(R"(
Rectangle {
    width: 560; height: 52
    color: Colors.windowBackground
    property var labels: []
    property var symbols: []
    property int chosen: 0
    Row {
        x: 10; y: 12; spacing: 10
        SegmentedControl {
            objectName: "segments"
            compact: %1
            model: parent.parent.labels.map((text, i) => ({ text: text, name: "seg" + i,
                                                            symbol: parent.parent.symbols[i] || "" }))
            currentIndex: parent.parent.chosen
        }
        Rectangle { objectName: "beside"; width: 120; height: 28; radius: 6; color: Colors.fieldFill }
    }
}
)")
                               .arg(compact ? "true" : "false")));
            // Symbols go first: with no labels yet the model is empty, so the segments are made
            // with their symbols already known.
            h.root()->setProperty("symbols", symbols);
            h.root()->setProperty("labels", labels);
            // Returns one box per segment and then one for the neighbour, so a row of three labels
            // gives four entries. The order is fixed, and two results can be compared index by
            // index.
            const auto places = [&h, &labels] {
                h.view().grabWindow();  // a frame lays out what changed since the last one
                QList<QRectF> boxes;
                for (int i = 0; i < labels.size(); ++i) {
                    QQuickItem* segment = h.item(qPrintable(QStringLiteral("seg%1").arg(i)));
                    boxes << (segment ? segment->mapRectToScene(QRectF(0, 0, segment->width(), segment->height()))
                                      : QRectF());
                }
                // Only the neighbour's position matters, since its size is constant. The 1 by 1
                // size is there to make a rectangle of it like the others.
                boxes << QRectF(h.item("beside")->mapToScene(QPointF(0, 0)), QSizeF(1, 1));
                return boxes;
            };
            const auto box = [](const QRectF& r) {
                return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
            };
            QTRY_VERIFY(h.item("seg0")->width() > 0);
            h.view().grabWindow();  // a frame lays out what changed
            // The reference is taken with index 0 chosen, which is why the loop starts at 1.
            const QList<QRectF> first = places();
            for (int chosen = 1; chosen < labels.size(); ++chosen) {
                h.root()->setProperty("chosen", chosen);
                h.view().grabWindow();
                const QList<QRectF> now = places();
                // The index equal to the number of labels is the neighbour, and the message names
                // it so. QRectF allows only for floating-point error when it compares, so a shift
                // of a fraction of a pixel fails as well.
                for (int i = 0; i < now.size(); ++i)
                    QVERIFY2(now[i] == first[i],
                             qPrintable(QStringLiteral("%1 chosen: %2 at %3, was %4")
                                            .arg(labels[chosen],
                                                 i < labels.size() ? labels[i] : QStringLiteral("what is beside"),
                                                 box(now[i]), box(first[i]))));
            }
            // The pill's slide to the last choice has run its length: the picture shows it at rest.
            QTest::qWait(h.context().motion()->standardDuration() + 50);
            h.shoot(QStringLiteral("controls"), QStringLiteral("segments-steady-") +
                                                    QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
            QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
        }
    }

    // Every symbol the screens and the rule book name is in the set, and each draws ink at 1x
    // and at 2x.
    void iconSetCoversEverySymbol() {
        // Gathers names from four places: this list, the shell's sections, the bundled rules and
        // the QML files. It is a set, so a name found in several of them is checked once.
        QSet<QString> wanted{QStringLiteral("lock.fill"),
                             QStringLiteral("play.rectangle"),
                             QStringLiteral("photo"),
                             QStringLiteral("music.note"),
                             QStringLiteral("archivebox"),
                             QStringLiteral("arrow.down.app"),
                             QStringLiteral("doc.text"),
                             QStringLiteral("doc"),
                             QStringLiteral("gearshape"),
                             QStringLiteral("ellipsis"),
                             QStringLiteral("checkmark.circle.fill"),
                             QStringLiteral("xmark")};
        // The cast relies on the sections being numbered from 0 without gaps up to sectionCount.
        for (int s = 0; s < shell::sectionCount; ++s) wanted << shell::sectionSymbol(shell::Section(s));
        for (const auto& rule : RuleBook::bundled().rules) wanted << QString::fromStdString(rule.symbol);
        const QSet<QString> inQml = symbolsNamedInQml();
        // An empty search would let the check below pass with nothing from the QML in it. Asking
        // for more than 20 names shows that the files were found and the patterns still match.
        QVERIFY2(inQml.size() > 20, qPrintable(QString::number(inQml.size())));
        wanted += inQml;
        for (const QString& name : wanted) QVERIFY2(hasIcon(name), qPrintable(name));

        // Each draws ink at 1x and 2x, something in its middle (a bare frame reads as a blank
        // tile), and a picture of its own.
        const QSet<QString> hollowByDesign{QStringLiteral("app.dashed")};
        // A finding's icon sits beside the row's checkbox: a hollow frame there reads as a second one.
        for (const auto& rule : RuleBook::bundled().rules)
            QVERIFY2(!hollowByDesign.contains(QString::fromStdString(rule.symbol)), rule.id.c_str());
        // Maps the bytes of each picture to the icon that drew it, so a second icon with the same
        // picture can be reported with the name of the first.
        QHash<QByteArray, QString> seen;
        // This goes through the whole set, not just the wanted names, so an icon that nothing uses
        // yet must meet the same rules.
        for (const QString& name : iconNames()) {
            const QImage one = renderIcon(name, Qt::black, 16);
            const QImage two = renderIcon(name, Qt::black, 32);
            QCOMPARE(one.size(), QSize(16, 16));
            QCOMPARE(two.size(), QSize(32, 32));
            QVERIFY2(inked(one) > 8, qPrintable(name));
            // The larger picture has four times the pixels, so the same drawing must cover more of
            // them. An equal count would mean that it did not grow with the size.
            QVERIFY2(inked(two) > inked(one), qPrintable(name));
            // The area is the middle 12 by 12 of the 32 px picture, with 10 px left out on each
            // side. More than 4 of its 144 pixels must have ink, which a bare frame near the edge
            // does not give.
            if (!hollowByDesign.contains(name))
                QVERIFY2(inked(two, QRect(10, 10, 12, 12)) > 4, qPrintable(name + " is an empty frame"));
            // This constructor copies the bytes, so the key stays valid in the hash after the
            // image is gone.
            const QByteArray bits(reinterpret_cast<const char*>(two.constBits()), int(two.sizeInBytes()));
            QVERIFY2(!seen.contains(bits), qPrintable(name + " looks like " + seen.value(bits)));
            seen.insert(bits, name);
        }
    }

    // Every finding's symbol on its tile beside the row's checkbox, as the cleanup list shows them.
    void findingSymbolsBesideTheirCheckbox() {
        // A list, not a set, so the symbols keep the order of the rules and the picture stays the
        // same from run to run. Rules that share a symbol add it once.
        QStringList symbols;
        for (const auto& rule : RuleBook::bundled().rules) {
            const QString symbol = QString::fromStdString(rule.symbol);
            if (!symbols.contains(symbol)) symbols << symbol;
        }
        for (const bool dark : {false, true}) {
            QmlHarness h(looks(dark));
            // The height allows 34 px for each row of four, a 28 px tile and 6 px of spacing, plus
            // 10 px at top and bottom: 9 symbols make 3 rows and 122 px.
            QVERIFY(h.load(QStringLiteral(R"(
Rectangle {
    property var symbols: []
    width: 560; height: 20 + 34 * Math.ceil(symbols.length / 4)
    color: Colors.windowBackground
    Grid {
        x: 10; y: 10; columns: 4; columnSpacing: 18; rowSpacing: 6
        Repeater {
            model: parent.parent.symbols
            delegate: Row {
                required property string modelData
                spacing: 8
                TriStateCheckbox { anchors.verticalCenter: parent.verticalCenter; checkState: "off" }
                Rectangle {
                    width: 28; height: 28; radius: 7; color: Colors.cardAccentWash
                    Icon { anchors.centerIn: parent; name: modelData; size: 15; color: Colors.accent }
                }
                Text { anchors.verticalCenter: parent.verticalCenter; width: 60; elide: Text.ElideRight
                       text: modelData; font.pixelSize: 10; color: Colors.secondary }
            }
        }
    }
}
)")));
            h.root()->setProperty("symbols", symbols);
            // The symbols are set after loading and change the root's height, so the window is
            // fitted to it before the picture is taken.
            h.view().resize(int(h.root()->width()), int(h.root()->height()));
            h.shoot(QStringLiteral("controls"), QStringLiteral("finding-symbols"));
            QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
        }
    }

    // The tool tip hangs below what it explains, above it when the window has no room below, and
    // never over it nor over the larger area it is told to keep clear (the ring chart's hole).
    void toolTipStaysClear_data() {
        // The window is 300 px high. A label at 275 ends at 295 and leaves 5 px below, so the tip
        // must go above. The hole is centred on the label: at 140 with size 200 it covers 50 to
        // 250 and leaves 50 px below, while at 190 with size 160 it covers 120 to 280 and leaves
        // only 20.
        QTest::addColumn<int>("labelY");
        QTest::addColumn<int>("clearSize");  // 0: the label itself
        QTest::addColumn<bool>("below");
        QTest::newRow("room below") << 40 << 0 << true;
        QTest::newRow("at the window's foot") << 275 << 0 << false;
        QTest::newRow("clear of a hole") << 140 << 200 << true;
        QTest::newRow("clear of a hole, near the foot") << 190 << 160 << false;
    }
    void toolTipStaysClear() {
        QFETCH(int, labelY);
        QFETCH(int, clearSize);
        QFETCH(bool, below);
        for (const bool dark : {false, true}) {
            QmlHarness h(looks(dark));
            // Each arg() fills every use of its number, so %1 places both hole and label and %2
            // makes the hole square. With a size of 0 the tip keeps clear of its parent, the
            // label, instead.
            QVERIFY(h.load(
                QStringLiteral("Rectangle {\n"
                               "  width: 420; height: 300; color: Colors.windowBackground\n"
                               "  Item { id: hole; objectName: 'hole'; x: 210 - width / 2; y: %1 + 10 - height / 2\n"
                               "         width: %2; height: %2 }\n"
                               "  Text {\n"
                               "    objectName: 'label'; x: 150; y: %1; width: 120; height: 20\n"
                               "    text: '12.4 GB'; color: Colors.primary\n"
                               "    AppToolTip {\n"
                               "      objectName: 'tip'; shown: true; clearOf: %3\n"
                               "      text: 'The size of everything in this folder, counted once per file.'\n"
                               "    }\n"
                               "  }\n"
                               "}")
                    .arg(labelY)
                    .arg(clearSize)
                    .arg(clearSize ? "hole" : "parent")));
            auto* tip = h.item("tip");
            QVERIFY(tip);
            // The popup is tested before its property is read, because the pointer may still be
            // null on the first tries.
            QTRY_VERIFY(tip->property("popup").value<QObject*>() &&
                        tip->property("popup").value<QObject*>()->property("opened").toBool());
            // The popup's background is the box that is actually painted, so its edges are the
            // ones that must stay clear.
            auto* bubble = tip->property("popup").value<QObject*>()->property("background").value<QQuickItem*>();
            QVERIFY(bubble);
            const QRectF shown = bubble->mapRectToScene(QRectF(0, 0, bubble->width(), bubble->height()));
            auto* keep = clearSize ? h.item("hole") : h.item("label");
            const QRectF kept = keep->mapRectToScene(QRectF(0, 0, keep->width(), keep->height()));
            // QRectF does not count a shared edge as an overlap, so a tip that just touches the
            // area passes.
            QVERIFY2(!shown.intersects(kept), qPrintable(QStringLiteral("tip at y %1..%2 over %3..%4")
                                                             .arg(shown.top())
                                                             .arg(shown.bottom())
                                                             .arg(kept.top())
                                                             .arg(kept.bottom())));
            // One comparison covers both cases: where no room is left below, the tip must also not
            // start at or under the kept area's lower edge.
            QCOMPARE(shown.top() >= kept.bottom(), below);
            QVERIFY(shown.top() >= 0 && shown.bottom() <= 300 && shown.left() >= 0 && shown.right() <= 420);
            QCOMPARE(bubble->property("color").value<QColor>(), h.context().palette()->menuFill());
            // The row's name becomes part of the file name: spaces turn into hyphens, and commas
            // and apostrophes go, so "at the window's foot" gives "tooltip-at-the-windows-foot".
            h.shoot("controls",
                    QStringLiteral("tooltip-%1")
                        .arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-').remove(',').remove('\'')));
            QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
        }
    }

    // The tint colours the ink only; white in the drawing is a hole; an unknown name draws the
    // generic icon rather than nothing.
    void iconTintAndHoles() {
        // The three channels all differ, so a mix-up of red and blue would show in the comparison
        // below.
        const QColor ink(0x12, 0x80, 0xF0);
        const QImage tick = renderIcon(QStringLiteral("checkmark.circle.fill"), ink, 64);
        // QColor's rgb() leaves the alpha out, so this compares the colour alone. The faded
        // picture below checks the alpha at the same point.
        QCOMPARE(tick.pixelColor(10, 32).rgb(), ink.rgb());  // the disc's ink
        QCOMPARE(qAlpha(tick.pixel(28, 41)), 0);             // the tick cut out of it
        QCOMPARE(qAlpha(tick.pixel(1, 1)), 0);               // outside the disc
        const QImage faded = renderIcon(QStringLiteral("checkmark.circle.fill"), QColor(0, 0, 0, 128), 64);
        // Half-transparent ink must keep its alpha of 128 in the drawing. One step either way
        // allows for rounding.
        QVERIFY(qAbs(qAlpha(faded.pixel(10, 32)) - 128) <= 1);
        QCOMPARE(renderIcon(QStringLiteral("no.such.symbol"), ink, 16),
                 renderIcon(QStringLiteral("app.dashed"), ink, 16));
        // An empty name is not treated like an unknown one: it gives a null image and no generic
        // icon, and so does a size of 0.
        QVERIFY(renderIcon(QString(), ink, 16).isNull());
        QVERIFY(renderIcon(QStringLiteral("doc"), ink, 0).isNull());
    }
};

// Supplies main(), which creates the application object and runs the slots above. The class is
// declared in this source file, so its moc output has to be included at the end, after the
// declaration.
QTEST_MAIN(ControlsTest)
#include "controls_test.moc"
