// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app_style.h"

#include <QFont>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickStyle>

#include "app/app_context.h"

namespace quillmoor {

namespace {
constexpr int fontPixels = 13;
}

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

    static QPointer<Palette> followed;
    static QMetaObject::Connection following;
    if (followed) QObject::disconnect(following);
    Palette* palette = context.palette();
    followed = palette;
    QGuiApplication::setPalette(palette->qtPalette());
    following = QObject::connect(palette, &Palette::colorsChanged, qGuiApp,
                                 [palette] { QGuiApplication::setPalette(palette->qtPalette()); });
}

}  // namespace quillmoor
