// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app_style.h"

#include <QFont>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QVariant>

#include "app/app_context.h"

namespace quillmoor {

namespace {
constexpr int fontPixels = 13;
// The palette the application's QPalette follows, kept on the application object.
constexpr auto followedPalette = "quillmoorFollowedPalette";
}  // namespace

void setUpAppStyle(AppContext& context) {
    // The style can be chosen once per process, before the first Controls import. Asking for the
    // name first is no test of that: it answers the platform's default ("Fusion") when none is set.
    static bool styleChosen = false;
    if (!styleChosen) {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        styleChosen = true;
    }

    QFont font = QGuiApplication::font();
    font.setPixelSize(fontPixels);
    QGuiApplication::setFont(font);

    // The connection goes with the context; a context set up later takes over from it.
    Palette* palette = context.palette();
    qGuiApp->setProperty(followedPalette, QVariant::fromValue<QObject*>(palette));
    QGuiApplication::setPalette(palette->qtPalette());
    QObject::connect(palette, &Palette::colorsChanged, &context, [palette] {
        if (qGuiApp->property(followedPalette).value<QObject*>() == palette)
            QGuiApplication::setPalette(palette->qtPalette());
    });
}

}  // namespace quillmoor
