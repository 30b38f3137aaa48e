// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Shows one QML component offscreen the way the app would, for Qt Test programs:
//
//     QmlHarness h;                                   // light appearance, motion on
//     QVERIFY(h.load(QStringLiteral("Card { accent: true }")));
//     h.click("scanAgain");                           // by objectName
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

    QQuickItem* find(const char* objectName) const;
    // Every visible item named `objectName` drawn under `under` (a list's delegates included).
    static QList<QQuickItem*> findAll(QQuickItem* under, const char* objectName);
    // Clicks the middle of the item named `objectName`; false when there is none.
    bool click(const char* objectName);
    // Where the item named `objectName` is drawn in the window, once the layouts waiting for the
    // next frame are laid out; an empty rectangle when there is none.
    QRectF placeOf(const char* objectName);

    void setAppearance(platform::Appearance appearance);
    // Renders the window and, with $QUILLMOOR_TEST_SHOTS set, writes the picture there. Returns the
    // picture (for pixel probes).
    QImage shoot(const QString& screen, const QString& state);
    // Writes `picture` the way shoot() does, for windows the harness did not load.
    static void save(const QImage& picture, const QString& screen, const QString& state, bool dark);

    const QStringList& warnings() const { return warnings_; }

private:
    platform::ManualAppearanceSource* appearance_;
    std::unique_ptr<AppContext> context_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickView> view_;
    QStringList warnings_;
};

}  // namespace quillmoor::testing
