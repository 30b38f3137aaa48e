// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Shows one QML component offscreen the way the app would, for Qt Test programs:
//
//     QmlHarness h;                                   // light appearance, motion on
//     QVERIFY(h.load(QStringLiteral("Card { accent: true }")));
//     h.click("scanAgain");                           // by objectName, once it is shown
//     QCOMPARE(h.item("headline")->property("text"), ...);  // waits for the item to be made
//     QVERIFY(!h.findNow("spinner"));                 // absent: looks once
//     h.shoot("overview", "scanning");                // overview-scanning-light.png
//     h.setAppearance({.dark = true});
//     h.shoot("overview", "scanning");                // overview-scanning-dark.png
//     QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
//
// The engine gets its own AppContext with a hand-set appearance (fakes for every singleton), the
// Basic style, and the app's module. Every QML warning or error is collected; a test fails on any.
// Screenshots are written only when $QUILLMOOR_TEST_SHOTS names a folder, as
// "<screen>-<state>-<light|dark>.png".

#include <QQmlEngine>
#include <QQuickView>
#include <QStringList>
#include <memory>
#include <source_location>

#include "app/app_context.h"
#include "platform/gui/appearance_source.h"

class QQuickItem;

namespace quillmoor::testing {

class QmlHarness {
public:
    explicit QmlHarness(platform::Appearance appearance = {});
    ~QmlHarness();

    // Loads QML text (imports of QtQuick, QtQuick.Controls, QtQuick.Layouts and Quillmoor are
    // added) or, when `source` starts with "qrc:" or "file:", that file; the root keeps the size
    // it sets itself, else takes its implicit size (or `size` when given), and is shown. False (with warnings) when it
    // does not load.
    bool load(const QString& source, QSize size = {});
    QQuickItem* root() const;
    QQuickView& view() { return *view_; }
    AppContext& context() { return *context_; }

    // The item named `objectName`, waited for with the patient bound: a delegate, Repeater or
    // Loader makes its items some turns after the view that holds them shows. When it does not
    // come, the test fails naming it, and a stand-in (invisible, sizeless, in no window) is
    // returned so that the caller goes on to its next check without a null to step on.
    QQuickItem* item(const char* objectName, std::source_location where = std::source_location::current());
    // Like item, but waits as well until it is visible with a size (laid out where it is drawn).
    QQuickItem* shownItem(const char* objectName, std::source_location where = std::source_location::current());
    // Every visible item named `objectName` drawn under `under` (a list's delegates included),
    // waited for until there is at least one; the test fails naming it when none comes.
    QList<QQuickItem*> items(QQuickItem* under, const char* objectName,
                             std::source_location where = std::source_location::current());

    // Looks once, without waiting: for checking that something is absent, and inside a wait of
    // the caller's own. Null, or an empty list, when there is none.
    QQuickItem* findNow(const char* objectName) const;
    static QList<QQuickItem*> findAllNow(QQuickItem* under, const char* objectName);

    // Clicks the middle of the item named `objectName` once it is shown; false when it is not.
    bool click(const char* objectName);
    // Where the item named `objectName` is drawn in the window, once it exists and the layouts
    // waiting for the next frame are laid out; an empty rectangle when it does not come.
    QRectF placeOf(const char* objectName);

    // Switches the appearance and waits until every colour that eases into its new value (a
    // button's fill) has arrived, so that the next picture shows the new look, not a blend.
    void setAppearance(platform::Appearance appearance);
    // Waits until nothing on screen moves any more: every Behavior has reached the value it eases
    // towards and no animation that ends is still running (an entrance that counts up, grows or
    // fades in is over). The test fails when that does not come within the patient bound.
    void waitForRest(std::source_location where = std::source_location::current());
    // Renders the window and, with $QUILLMOOR_TEST_SHOTS set, writes the picture there. Returns the
    // picture (for pixel probes).
    QImage shoot(const QString& screen, const QString& state);
    // Writes `picture` the way shoot() does, for windows the harness did not load.
    static void save(const QImage& picture, const QString& screen, const QString& state, bool dark);

    const QStringList& warnings() const { return warnings_; }

private:
    QQuickItem* missing(const char* what, const char* objectName, std::source_location where);
    // True when no colour under `under` is still easing towards a new value.
    static bool coloursSettled(QQuickItem* under);
    // True when every Behavior among `under`'s descendants is at its target and no animation there
    // that ends is running.
    static bool motionSettled(QObject* under);

    platform::ManualAppearanceSource* appearance_;
    std::unique_ptr<AppContext> context_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickView> view_;
    QStringList warnings_;
    std::unique_ptr<QQuickItem> standIn_;
};

}  // namespace quillmoor::testing
