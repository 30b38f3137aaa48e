// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/look/palette.h"

#include <QQmlEngine>
#include <algorithm>
#include <cmath>

#include "app/app_context.h"
#include "support/log.h"

namespace quillmoor {

namespace {

// Near pairs stay distinct on purpose (SplitBar.app and DiskCard.apps differ in dark, and so on):
// each owner keeps its own entry even where the values look alike.
constexpr NamedColor table[] = {
    {"DiskCard.documents", {0x4F8DF9, 0x5C97FF}},
    {"DiskCard.apps", {0xA98CF7, 0xB39BFA}},
    {"DiskCard.linux", {0x7C7F87, 0x8E9199}},
    {"DiskCard.systemData", {0xB9BCC4, 0x6A6D74}},
    {"DiskCard.used", {0xC3C6CD, 0x55585F}},
    {"DiskCard.otherUsers", {0xD4D6DC, 0x5A5D66}},
    {"DiskCard.developer", {0xFF9F45, 0xFF9F45}},
    {"HealthPill.healthyInk", {0x17692E, 0x7FD99A}},
    {"HealthPill.healthyFill", {0xE3F6E8, 0x1F3A27}},
    {"HealthPill.warningInk", {0x8A4F00, 0xF5C451}},
    {"HealthPill.warningFill", {0xFFF1D6, 0x3D3018}},
    {"DiskBar.elseColor", {0xD4D6DC, 0x5A5D66}},
    {"DiskBar.freeColor", {0xFFFFFF, 0x2A2B30}},
    {"Palette.freedInk", {0x17692E, 0x4CD964}},
    {"Stripes.base", {0xC9CCD3, 0x4A4D54}},
    {"Stripes.stripe", {0xB9BCC4, 0x5C5F66}},
    {"Palette.lightStripeBase", {0xF3F4F6, 0x3A3C42}},
    {"Palette.lightStripe", {0xE5E7EB, 0x45474D}},
    {"PieceID.dockerVMs", {0x2B8FE0, 0x3A9BEA}},
    {"PieceID.simulators", {0x9B87F5, 0xA897F7}},
    {"PieceID.wallpapers", {0x7AA7FF, 0x86B0FF}},
    {"PieceID.caches", {0xC4B5FD, 0xB3A3F0}},
    {"PieceID.mailMessages", {0xF5C451, 0xF0C060}},
    {"PieceID.logsBackups", {0xD4D6DC, 0x5A5D66}},
    {"PieceID.reserved", {0xA7ADB8, 0x73777F}},
    {"PieceID.unexplained", {0xE5E7EB, 0x45474D}},
    {"SplitBar.app", {0xA98CF7, 0xB59CFA}},
    {"SplitBar.data", {0x4F8DF9, 0x5E9BFF}},
    {"DoneView.tickInk", {0x17692E, 0x7FD99A}},
    {"DoneView.tickBackground", {0xE3F6E8, 0x1F3A27}},
    {"Palette.cautionTint", {0xFFF1D6, 0x3D3018}},
    {"Palette.reviewInk", {0x7F4B00, 0xF5C451}},
    {"Palette.cautionInk", {0x8A4F00, 0xF5C451}},
    {"Palette.keepTint", {0xECEEF1, 0x34363B}},
    {"Palette.keepInk", {0x4A505C, 0xB4B8C2}},
    {"AppsFormat.stale", {0x9A5B00, 0xF2B451}},
    {"Palette.growthInk", {0x9A5B00, 0xF5B451}},
    {"Palette.popoverCardFill", {0xF2F6FF, 0x1C2738}},
    {"Palette.popoverCardBorder", {0xDBE6FF, 0x2C3D58}},
    {"CleanToast.surface", {0xFFFFFF, 0x2C2D32}},
    {"FindingStats.keep", {0x5C616B, 0xA6ABB5}},
    {"Palette.checkboxOutline", {0x8A8A92, 0x8E8E96}},
    {"Palette.checkboxGlyph", {0xFFFFFF, 0xFFFFFF}},
    {"DiskBar.freedColor", {0x34C759, 0x34C759}},
    {"DiskBar.afterInk", {0x17692E, 0x4CD964}},
    {"Palette.activeTagInk", {0x0B63C7, 0x5AA9FF}},
    {"Palette.doneInk", {0x137235, 0x5FD38A}},
    {"Palette.infoInk", {0x23406E, 0xA9C4F5}},
    {"Palette.heroCaption", {0x0B63C7, 0x6CB4FF}},
    {"Palette.trashRowSymbol", {0x3D74E8, 0x7FA8FA}},
    {"Palette.videoTint", {0xFDE8E8, 0x3D2326}},
    {"Palette.videoInk", {0xC93C3C, 0xFF8F87}},
    {"Palette.imageTint", {0xF3ECFF, 0x2F2741}},
    {"Palette.imageInk", {0x7548C9, 0xC4A8FF}},
    {"Palette.archiveTint", {0xFFF1E3, 0x3B2D1F}},
    {"Palette.archiveInk", {0xB8661A, 0xFFB46E}},
    {"Palette.installerTint", {0xEEF0F4, 0x2E3036}},
    {"Palette.installerInk", {0x5C6270, 0xB5BAC5}},
    {"Palette.documentTint", {0xE6F4FF, 0x1F2F40}},
    {"Palette.documentInk", {0x1F73C9, 0x7FBDFF}},
    {"Palette.warningOrange", {0xC26A00, 0xFF9F0A}},
    {"Palette.trashWarningInk", {0x9A5B00, 0xF2B451}},
    {"Palette.appBand", {0xA98CF7, 0xB59CFA}},
    {"Palette.appDataBand", {0x4F8DF9, 0x5E9BFF}},
    {"Palette.appStale", {0x9A5B00, 0xF2B451}},
    // The tile under an app's icon: a shade off every list surface, so white artwork shows in light
    // and black artwork in dark.
    {"AppIcon.tile", {0xE3E5EA, 0x3C3D43}},
    {"AppIcon.edge", {0xD3D5DB, 0x4B4C53}},
    {"Overview.green", {0x248A3D, 0x34C759}},
    {"Overview.tidyBadgeInk", {0x17692E, 0x7FD99A}},
    {"Overview.tidyBadgeFill", {0xE3F6E8, 0x1F3A27}},
};

// The accent of a desktop that names none: a system blue deep enough for white text on it.
constexpr ColorPair defaultAccent{0x0070EB, 0x0072E5};

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

// The text strengths below primary.
constexpr double secondaryAlpha = 0.62;
constexpr double tertiaryAlpha = 0.55;

// Colours that follow the desktop (text and accent) rather than a fixed pair. Text is black or
// white at strengths that stay readable (4.5:1) on every surface; washes and borders are the
// accent at low opacity. A desktop accent is taken as it is for fills, darkened until white text
// on it reads; its text form (links) is moved until it reads on the surfaces.
std::vector<std::pair<QString, QColor>> derivedColors(const platform::Appearance& a) {
    const QColor ink = a.dark ? QColor(Qt::white) : QColor(Qt::black);
    const QColor window = resolveColor({0xF5F5F7, 0x1E1E20}, a.dark);
    // The surface text sits on that is nearest to the text's own lightness: a hovered row.
    const QColor hoveredCard = a.dark ? QColor(0x3E, 0x3E, 0x40) : QColor(0xE6, 0xE6, 0xE8);
    const QColor desktopAccent = a.accent.value_or(resolveColor(defaultAccent, a.dark));
    // Dark enough for white text; in dark mode then light enough to stand out from a card (a
    // switch's track, a tick box), which a deep desktop accent would not.
    QColor accent = withContrast(desktopAccent, Qt::white, minimumTextContrast);
    if (a.dark) accent = withContrast(accent, QColor(0x2B, 0x2B, 0x2D), minimumLargeContrast);
    const QColor destructive = resolveColor({0xD92D20, 0xD5343A}, a.dark);
    return {
        {QStringLiteral("primary"), withAlpha(ink, 0.85)},
        {QStringLiteral("secondary"), withAlpha(ink, secondaryAlpha)},
        {QStringLiteral("tertiary"), withAlpha(ink, tertiaryAlpha)},
        {QStringLiteral("accent"), accent},
        {QStringLiteral("accentInk"), withContrast(desktopAccent, hoveredCard, minimumTextContrast)},
        {QStringLiteral("destructiveInk"), withContrast(destructive, hoveredCard, minimumTextContrast)},
        {QStringLiteral("windowBackground"), window},
        {QStringLiteral("cardFill"), a.dark ? withAlpha(Qt::white, 0.055) : QColor(Qt::white)},
        {QStringLiteral("cardBorder"), withAlpha(ink, 0.08)},
        // The card border made opaque on the window: a window's own edge, where a translucent
        // line would show the window's clear colour (white) through it.
        {QStringLiteral("windowEdge"), over(withAlpha(ink, 0.08), window)},
        {QStringLiteral("cardAccentBorder"), withAlpha(accent, 0.20)},
        {QStringLiteral("cardAccentWash"), withAlpha(accent, a.dark ? 0.14 : 0.07)},
        {QStringLiteral("clear"), withAlpha(accent, 0.0)},
        {QStringLiteral("infoPanel"), withAlpha(accent, 0.08)},
        {QStringLiteral("infoBorder"), withAlpha(accent, 0.18)},
        // The controls: text on an accent fill, the fills of bordered buttons, segments and menus,
        // hairlines, shadows and the keyboard focus ring.
        {QStringLiteral("onAccent"), QColor(Qt::white)},
        {QStringLiteral("accentPressed"), a.dark ? accent.lighter(118) : accent.darker(118)},
        {QStringLiteral("destructive"), destructive},
        {QStringLiteral("destructivePressed"), resolveColor({0xB42318, 0xF06D70}, a.dark)},
        {QStringLiteral("controlFill"), resolveColor({0xFFFFFF, 0x3A3A3F}, a.dark)},
        {QStringLiteral("controlFillPressed"), resolveColor({0xE8E8EC, 0x4A4A50}, a.dark)},
        {QStringLiteral("controlBorder"), withAlpha(ink, a.dark ? 0.16 : 0.18)},
        {QStringLiteral("controlTrack"), withAlpha(ink, a.dark ? 0.10 : 0.07)},
        {QStringLiteral("hoverWash"), withAlpha(ink, a.dark ? 0.08 : 0.05)},
        {QStringLiteral("menuFill"), resolveColor({0xFFFFFF, 0x2C2C31}, a.dark)},
        {QStringLiteral("separator"), withAlpha(ink, a.dark ? 0.14 : 0.10)},
        {QStringLiteral("shadow"), withAlpha(Qt::black, a.dark ? 0.45 : 0.16)},
        {QStringLiteral("focusRing"), withContrast(desktopAccent, hoveredCard, minimumLargeContrast)},
        {QStringLiteral("fieldFill"), resolveColor({0xFFFFFF, 0x2A2A2E}, a.dark)},
    };
}

QString lowerFirst(QString s) {
    if (!s.isEmpty()) s[0] = s[0].toLower();
    return s;
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const auto channel = [](float c) { return c <= 0.04045f ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const auto luminance = [&channel](const QColor& c) {
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor over(const QColor& top, const QColor& below) {
    const float a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + below.redF() * (1 - a), top.greenF() * a + below.greenF() * (1 - a),
                            top.blueF() * a + below.blueF() * (1 - a));
}

QColor withContrast(QColor color, const QColor& against, double ratio) {
    // Away from the background: darker on a light one, lighter on a dark one, in small steps of
    // lightness so the hue stays.
    const bool darken = contrastRatio(against, Qt::black) > contrastRatio(against, Qt::white);
    for (int step = 0; step < 100 && contrastRatio(color, against) < ratio; ++step) {
        const float h = color.hslHueF();
        const float s = color.hslSaturationF();
        const float l = std::clamp(color.lightnessF() + (darken ? -0.01f : 0.01f), 0.0f, 1.0f);
        color = QColor::fromHslF(h, s, l);
    }
    return color.toRgb();
}

QColor resolveColor(ColorPair pair, bool dark) {
    const quint32 value = (dark ? pair.dark : pair.light) & 0xFFFFFFu;
    return QColor::fromRgb(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}

std::span<const NamedColor> paletteTable() {
    return table;
}

std::pair<QString, QString> qmlPaletteName(const char* name) {
    const QString full = QString::fromLatin1(name);
    const auto dot = full.indexOf(QLatin1Char('.'));
    const QString owner = full.left(dot);
    const QString member = full.mid(dot + 1);
    if (owner == QLatin1String("Palette")) return {QString(), member};
    return {lowerFirst(owner), member};
}

Palette::Palette(platform::AppearanceSource* source, QObject* parent)
    : QObject(parent), source_(source), appearance_(source->appearance()) {
    for (const auto& entry : table) {
        const auto [owner, member] = qmlPaletteName(entry.name);
        if (owner.isEmpty() || groups_.contains(owner)) continue;
        auto* group = new QQmlPropertyMap(this);
        groups_[owner] = group;
    }
    refresh();
    connect(source_, &platform::AppearanceSource::changed, this, [this] {
        const bool wasDark = appearance_.dark;
        appearance_ = source_->appearance();
        refresh();
        if (wasDark != appearance_.dark) emit darkChanged();
    });
}

Palette* Palette::create(QQmlEngine* qml, QJSEngine*) {
    return AppContext::singletonFor(qml, &AppContext::palette);
}

void Palette::refresh() {
    bool changed = false;
    for (const auto& entry : table) {
        const auto [owner, member] = qmlPaletteName(entry.name);
        const QColor color = resolveColor(entry.pair, appearance_.dark);
        if (owner.isEmpty()) {
            auto& slot = named_[QString::fromLatin1(entry.name)];
            changed = changed || slot != color;
            slot = color;
        } else {
            // A property map tells QML of each changed value itself.
            QQmlPropertyMap* map = groups_.at(owner);
            if (map->value(member) != QVariant(color)) map->insert(member, color);
        }
    }
    for (const auto& [name, color] : derivedColors(appearance_)) {
        auto& slot = derived_[name];
        changed = changed || slot != color;
        slot = color;
    }
    if (changed) emit colorsChanged();
}

QColor Palette::named(const char* name) const {
    const auto [owner, member] = qmlPaletteName(name);
    if (owner.isEmpty()) return named_.value(QString::fromLatin1(name));
    const auto it = groups_.find(owner);
    if (it == groups_.end()) return {};
    return it->second->value(member).value<QColor>();
}

QColor Palette::derived(const QString& name) const {
    return derived_.value(name);
}

QPalette Palette::qtPalette() const {
    // Alpha colours are flattened onto the window background: some Basic-style items paint a
    // palette colour over nothing, where a translucent text colour would vanish.
    const QColor window = windowBackground();
    const auto flat = [&window](QColor c) {
        const double a = c.alphaF();
        return QColor::fromRgbF(float(c.redF() * a + window.redF() * (1 - a)),
                                float(c.greenF() * a + window.greenF() * (1 - a)),
                                float(c.blueF() * a + window.blueF() * (1 - a)));
    };
    QPalette p;
    const QColor text = flat(primary());
    const QColor dim = flat(tertiary());
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, off ? dim : text);
        p.setColor(group, QPalette::Base, fieldFill());
        p.setColor(group, QPalette::AlternateBase, flat(hoverWash()));
        p.setColor(group, QPalette::Text, off ? dim : text);
        p.setColor(group, QPalette::PlaceholderText, flat(secondary()));
        p.setColor(group, QPalette::Button, controlFill());
        p.setColor(group, QPalette::ButtonText, off ? dim : text);
        p.setColor(group, QPalette::BrightText, onAccent());
        p.setColor(group, QPalette::Highlight, accent());
        p.setColor(group, QPalette::HighlightedText, onAccent());
        p.setColor(group, QPalette::Link, accent());
        p.setColor(group, QPalette::LinkVisited, accent());
        p.setColor(group, QPalette::ToolTipBase, menuFill());
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::Light, flat(controlFill().lighter(120)));
        p.setColor(group, QPalette::Midlight, flat(controlTrack()));
        p.setColor(group, QPalette::Mid, flat(controlBorder()));
        p.setColor(group, QPalette::Dark, flat(secondary()));
        p.setColor(group, QPalette::Shadow, flat(shadow()));
    }
    return p;
}

QColor Palette::pair(uint light, uint dark, bool darkNow) const {
    return resolveColor({quint32(light), quint32(dark)}, darkNow);
}

}  // namespace quillmoor
