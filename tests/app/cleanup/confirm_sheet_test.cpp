// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/views/cleanup/confirm_sheet.h"

#include <QQuickItem>
#include <QTest>

#include "app/views/cleanup/cleanup_model.h"
#include "cleanup_session.h"
#include "patient_waits.h"
#include "popup_heard.h"
#include "qml_harness.h"
#include "test_session.h"

using namespace quillmoor;
using quillmoor::testing::column;
using quillmoor::testing::item;
using quillmoor::testing::keys;
using quillmoor::testing::QmlHarness;
using quillmoor::testing::rule;
using quillmoor::testing::TestSession;
using Kind = QuillmoorSession::Phase::Kind;

namespace {

// The id doubles as the rule's path prefix, and the display name is the id plus " name", so a row
// that mixes up the two fields fails its comparison.
Finding finding(const std::string& id, CleanAction action, std::vector<FindingItem> items) {
    Rule r = rule(id, id + "/*", action);
    r.name = id + " name";
    return Finding::unsorted(std::move(r), std::move(items));
}

}  // namespace

// Qt Test runs each private slot as its own test. The first works on plain values through the
// static functions of ConfirmSheet. The other two build their own session and window, so no ticks
// or phases carry over between them.
class ConfirmSheetTest : public QObject {
    Q_OBJECT

private slots:
    // The rows of each action: findings in order, picked items only, locked ones counted in
    // neither number, no row for a finding with nothing picked.
    void rowsOfEachAction() {
        // One finding for each case: everything picked, part picked, one item locked (the `true`
        // argument), nothing picked, and then the two remaining actions. The trash findings stand
        // in the order their rows must keep.
        const std::vector<Finding> findings{
            finding("all", CleanAction::deleteRegenerable, {item("/a/1", 10), item("/a/2", 20)}),
            finding("some", CleanAction::trash,
                    {item("/s/1", 100), item("/s/2", 200), item("/s/3", 300), item("/s/4", 400), item("/s/5", 500)}),
            finding("lockedToo", CleanAction::trash, {item("/l/1", 7), item("/l/2", 9, true)}),
            finding("nonePicked", CleanAction::deleteRegenerable, {item("/n/1", 5)}),
            finding("bin", CleanAction::emptyTrash, {item("/t/1", 1000)}),
            finding("never", CleanAction::none, {item("/x/1", 1)}),
        };
        // "/n/1" is missing on purpose, so its finding must give no row, while the locked "/l/2"
        // is present and must still be ignored.
        Selection selection;
        // A locked item's path in the selection never counts.
        selection.selected = {"/a/1", "/a/2", "/s/2", "/s/4", "/l/1", "/l/2", "/t/1", "/x/1"};
        using Row = ConfirmSheet::Row;
        struct Case {
            CleanAction action;
            std::vector<Row> rows;
        };
        // A row holds id, name, picked bytes, picked count and the count that could be picked.
        // "some" gives 200 + 400 = 600 bytes and 2 of 5; "lockedToo" gives 7 bytes and 1 of 1,
        // because its locked 9 bytes are left out of both the sum and the total.
        const Case cases[] = {
            {CleanAction::deleteRegenerable, {{"all", "all name", 30, 2, 2}}},
            {CleanAction::trash, {{"some", "some name", 600, 2, 5}, {"lockedToo", "lockedToo name", 7, 1, 1}}},
            {CleanAction::emptyTrash, {{"bin", "bin name", 1000, 1, 1}}},
            {CleanAction::none, {{"never", "never name", 1, 1, 1}}},
        };
        for (const auto& c : cases)
            QVERIFY2(ConfirmSheet::rows(findings, selection, c.action) == c.rows, toString(c.action).data());
        QVERIFY(ConfirmSheet::rows(findings, Selection{}, CleanAction::trash).empty());

        // The count is spelled out only for a partial pick. With 2 of 2 there is nothing to tell,
        // so the text is empty.
        QCOMPARE(ConfirmSheet::pickedText({"some", "", 600, 2, 5}), QStringLiteral("· 2 of 5"));
        QCOMPARE(ConfirmSheet::pickedText({"all", "", 30, 2, 2}), QString());

        // The lines a view shows: a section title over its rows, no section for an action without
        // rows (nothing is deleted outright here) and none for `none`.
        selection.selected.erase("/a/1");
        // With both regenerable items gone, that action has no rows left, so its section title
        // must vanish too. "/x/1" stays selected to show that `none` gets no section even with
        // something picked.
        selection.selected.erase("/a/2");
        const auto lines = ConfirmSheet::lines(findings, selection);
        QStringList shown;
        // The values joined here are the title, the cannot-be-undone mark of a section, the picked
        // text, and the first and last row marks. Under Trash, "some" is first (truefalse) and
        // "lockedToo" is last (falsetrue); "bin" is alone in its section, so it is both
        // (truetrue).
        for (const auto& line : lines)
            shown << line.values[1].toString() + "|" + line.values[2].toString() + "|" + line.values[3].toString() +
                         "|" + line.values[5].toString() + line.values[6].toString();
        QCOMPARE(shown,
                 (QStringList{"Moved to Trash — Undo for 7 days|false||falsefalse",
                              "some name|false|· 2 of 5|truefalse", "lockedToo name|false||falsetrue",
                              "Emptied from Trash — cannot be undone|true||falsefalse", "bin name|false||truetrue"}));

        // What it says under its title, and whether any of it cannot be undone: what leaves the
        // Trash for good.
        QCOMPARE(ConfirmSheet::message(findings, selection),
                 QStringLiteral("Moved to Trash — Undo for 7 days. Emptied from Trash — cannot be undone."));
        QVERIFY(ConfirmSheet::cannotBeUndone(findings, selection));
        // "/t/1" was the only pick that empties the Trash. Without it the second sentence goes and
        // the answer turns to false, though the Trash section remains.
        selection.selected.erase("/t/1");
        QCOMPARE(ConfirmSheet::message(findings, selection), QStringLiteral("Moved to Trash — Undo for 7 days."));
        QVERIFY(!ConfirmSheet::cannotBeUndone(findings, selection));
        QCOMPARE(ConfirmSheet::message(findings, Selection{}), QString());
    }

    // The confirmation on screen with its three sections, light and dark, heard whole as it
    // opens: its title, then what the clean does. Esc cancels it and gives the keyboard back to
    // the Clean button. A clean that only deletes what rebuilds itself and moves to the Trash opens
    // on Clean and Return cleans; one that empties the Trash opens on Cancel, so Return cancels and
    // Tab reaches Clean.
    void confirmationOnScreen() {
        // Declared before the harness, so it is destroyed after it: the screen never outlives the
        // session it shows.
        TestSession t;
        // The rule must be in the book before the scan, as the hits below refer to their rules by
        // id.
        t.book->rules.push_back(rule("trash", ".local/share/Trash/files/*", CleanAction::emptyTrash, Safety::review));
        t.scan({t.hit("caches", ".cache/thumbnails", 3'400'000'000), t.hit("caches", ".cache/pip", 820'000'000),
                t.hit("downloads", "Downloads/Setup-2.4.deb", 1'250'000'000),
                t.hit("downloads", "Downloads/holiday.zip", 2'300'000'000),
                t.hit("downloads", "Downloads/notes.pdf", 3'000'000),
                t.hit("trash", ".local/share/Trash/files/old.iso", 4'700'000'000)});
        QmlHarness h;
        auto* vm = quillmoor::testing::showCleanupScreen(h, t);
        QVERIFY2(vm, qPrintable(h.warnings().join(QLatin1Char('\n'))));
        QTRY_VERIFY(vm->rows()->count() > 0);
        // This toggles, so a second call with the same path would take the pick away again. The
        // caches are never ticked here, yet they appear in the confirmation: the scan leaves them
        // picked.
        const auto tick = [&](const char* path) {
            t.session->changeSelection([&](Selection& s) { s.toggle(t.home + path, t.session->findings()); });
        };
        tick("/Downloads/Setup-2.4.deb");
        tick("/Downloads/holiday.zip");
        // Key events and active focus depend on an active window, so the keyboard checks cannot
        // start before this.
        h.view().requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&h.view(), testing::patientWaitMs));
        QQuickItem* cleanButton = h.item("cleanButton");
        auto* confirmation = h.root()->findChild<QObject*>("confirmation");
        QVERIFY(confirmation);
        // Returns the result instead of verifying inside, since QVERIFY leaves a function with a
        // plain `return`, which does not fit a lambda giving a bool. Waiting for `opened` keeps
        // the checks from running while the popup is still on its way in.
        const auto openByKeys = [&] {
            cleanButton->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(&h.view(), Qt::Key_Space);
            return QTest::qWaitFor([&] { return confirmation->property("opened").toBool(); }, testing::patientWaitMs);
        };
        QVERIFY(openByKeys());
        QCOMPARE(testing::heardPopup(confirmation).description,
                 QStringLiteral("Deleted now — rebuilds itself. Moved to Trash — Undo for 7 days."));
        QCOMPARE(testing::heardFocus(h.view()), (testing::HeardFocus{"Clean", true}));
        QTest::keyClick(&h.view(), Qt::Key_Escape);
        QTRY_VERIFY(t.session->phase().is(Kind::ready));
        QTRY_VERIFY(cleanButton->hasActiveFocus());

        // This one pick adds the third sentence and moves the opening focus from Clean to Cancel.
        tick("/.local/share/Trash/files/old.iso");
        QVERIFY(openByKeys());
        QVERIFY(vm->confirming());
        QCOMPARE(testing::heardPopup(confirmation),
                 testing::dialogHeard(vm->confirmTitle(),
                                      QStringLiteral("Deleted now — rebuilds itself. Moved to Trash — Undo for 7 days. "
                                                     "Emptied from Trash — cannot be undone.")));
        QCOMPARE(testing::heardFocus(h.view()), (testing::HeardFocus{"Cancel", true}));

        QCOMPARE(column(*vm->confirmLines(), "title"),
                 (QStringList{"Deleted now — rebuilds itself", "caches", "Moved to Trash — Undo for 7 days",
                              "downloads", "Emptied from Trash — cannot be undone", "trash"}));
        // Section titles have no picked text. Both caches are picked, so theirs is empty too; of
        // three downloads, notes.pdf was not ticked, hence 2 of 3.
        QCOMPARE(column(*vm->confirmLines(), "pickedText"), (QStringList{"", "", "", "· 2 of 3", "", ""}));
        auto* popup = h.item("confirmLines");
        QVERIFY(popup);
        // A sheet 360 wide with 18 of padding on either side leaves 324 for the lines.
        QCOMPARE(popup->width(), 360.0 - 2 * 18);
        h.shoot("cleanup", "confirmation");
        h.setAppearance({.dark = true, .reduceMotion = false, .accent = std::nullopt});
        h.shoot("cleanup", "confirmation");

        // Focus is on Cancel, so Return must lead back to `ready` and not on to `done`.
        QTest::keyClick(&h.view(), Qt::Key_Return);
        QTRY_VERIFY(t.session->phase().is(Kind::ready));
        // The button may be gone or merely hidden; either counts as closed.
        QTRY_VERIFY(!h.findNow("confirmClean") || !h.findNow("confirmClean")->isVisible());
        QTRY_VERIFY(cleanButton->hasActiveFocus());
        QVERIFY(openByKeys());
        QTest::keyClick(&h.view(), Qt::Key_Tab);
        QCOMPARE(testing::heardFocus(h.view()), (testing::HeardFocus{"Clean", false}));
        QTest::keyClick(&h.view(), Qt::Key_Return);
        QTRY_VERIFY(t.session->phase().is(Kind::done));
        // Checked last, so a QML warning raised at any step above fails the test.
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // A confirmation too long for a short window scrolls inside itself; its rows scroll away a
    // section's space below the title, never right against it.
    void scrolledConfirmationKeepsClearOfItsTitle() {
        TestSession t;
        std::vector<Hit> hits;
        // Sixteen rules with one hit each make sixteen findings, hence sixteen rows under a single
        // section title, more than a window 440 high can show.
        for (int i = 0; i < 16; ++i) {
            const std::string id = "cache" + std::to_string(i);
            t.book->rules.push_back(rule(id, "." + id + "/*", CleanAction::deleteRegenerable));
            hits.push_back(t.hit(id, "." + id + "/blob", 1'000'000 + i));
        }
        t.scan(hits);
        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("CleanupScreen { width: 760; height: 440 }")),
                 qPrintable(h.warnings().join('\n')));
        h.root()->setProperty("session", QVariant::fromValue<QObject*>(t.session.get()));
        auto* vm = h.root()->property("model").value<CleanupModel*>();
        QVERIFY(vm);
        QTRY_VERIFY(vm->canClean());
        // Opened through the model, as this test is about layout and needs neither keyboard focus
        // nor an active window.
        vm->requestClean();
        QTRY_VERIFY(h.item("confirmClean") && h.item("confirmClean")->isVisible());
        auto* lines = h.item("confirmLines");
        QVERIFY(lines);
        QTRY_VERIFY(lines->property("interactive").toBool());
        // Scrolled to its end: rows have gone up under the title's edge.
        QTRY_VERIFY(lines->property("contentHeight").toReal() > lines->height());
        // Content height less visible height is the furthest scroll position: 600 of content in a
        // 250 high list would give 350.
        lines->setProperty("contentY", lines->property("contentHeight").toReal() - lines->height());
        const QRectF title = h.placeOf("confirmTitle");
        const QRectF area = h.placeOf("confirmLines");
        // The gap is measured from the list's own top edge, where rows are cut off, so it holds at
        // any scroll position. A title ending at 80 needs the list to start at 90 or lower.
        QVERIFY2(area.top() - title.bottom() >= 10,
                 qPrintable(QStringLiteral("rows cut %1 px below the title").arg(area.top() - title.bottom())));
        h.shoot("cleanup", "confirmation-scrolled");
        h.setAppearance({.dark = true, .reduceMotion = false, .accent = std::nullopt});
        h.shoot("cleanup", "confirmation-scrolled");
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }
};

// Supplies main() with a Qt application. The class with Q_OBJECT is defined in a .cpp, so its moc
// output has to be included below it.
QTEST_MAIN(ConfirmSheetTest)
#include "confirm_sheet_test.moc"
