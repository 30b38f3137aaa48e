// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The application's colours: one table of named light/dark pairs (24-bit sRGB, 0xRRGGBB) and a
// few colours derived from the desktop (text, accent washes), exposed to QML as the singleton
// `Colors`. Every colour in QML comes from here, so the dark appearance reaches everything.
// (QtQuick has a type named Palette of its own, and which of two same-named imports wins depends
// on their order in each file, so the QML name differs from the class name.)
//
// QML names: an entry "Palette.freedInk" is `Colors.freedInk`; an entry of another owner, such as
// "DiskCard.documents", is `Colors.diskCard.documents` (the owner's name in lower camel case).
// Every value is resolved again when the appearance changes; bindings follow.
//
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPalette>
#include <QQmlPropertyMap>
#include <span>

#include "platform/gui/appearance_source.h"

class QQmlEngine;
class QJSEngine;

namespace quillmoor {

struct ColorPair {
    quint32 light = 0;
    quint32 dark = 0;
};

// The colour of `pair` for the appearance: the dark value when `dark`, else the light one. Bits 24
// to 31 are ignored; alpha is 1.
QColor resolveColor(ColorPair pair, bool dark);

// The WCAG contrast ratio of two opaque colours, 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);
// `top` (with its alpha) painted over the opaque `below`.
QColor over(const QColor& top, const QColor& below);
// `color`, made darker (on a light `against`) or lighter (on a dark one) until it reaches `ratio`
// against it; the same colour when it does already.
QColor withContrast(QColor color, const QColor& against, double ratio);
// The least contrast of body text with its background; large text (18 px, or 14 px bold) and
// icons need `minimumLargeContrast`.
constexpr double minimumTextContrast = 4.5;
constexpr double minimumLargeContrast = 3.0;

struct NamedColor {
    const char* name;  // "Owner.member", as the screens name it
    ColorPair pair;
};

// Every named colour pair the screens use.
std::span<const NamedColor> paletteTable();

// The QML name of a table entry: {"diskCard", "documents"}, or {"", "freedInk"} for "Palette.*".
std::pair<QString, QString> qmlPaletteName(const char* name);

// The owners' groups are property maps (`Colors.diskCard.documents`); the "Palette.*" entries and
// the derived colours are properties of the singleton itself.
class Palette : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Colors)
    QML_SINGLETON
    QML_UNCREATABLE("Colors come from the app context")
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
    Q_PROPERTY(QColor freedInk READ freedInk NOTIFY colorsChanged)
    Q_PROPERTY(QColor lightStripeBase READ lightStripeBase NOTIFY colorsChanged)
    Q_PROPERTY(QColor lightStripe READ lightStripe NOTIFY colorsChanged)
    Q_PROPERTY(QColor cautionTint READ cautionTint NOTIFY colorsChanged)
    Q_PROPERTY(QColor reviewInk READ reviewInk NOTIFY colorsChanged)
    Q_PROPERTY(QColor cautionInk READ cautionInk NOTIFY colorsChanged)
    Q_PROPERTY(QColor keepTint READ keepTint NOTIFY colorsChanged)
    Q_PROPERTY(QColor keepInk READ keepInk NOTIFY colorsChanged)
    Q_PROPERTY(QColor growthInk READ growthInk NOTIFY colorsChanged)
    Q_PROPERTY(QColor popoverCardFill READ popoverCardFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor popoverCardBorder READ popoverCardBorder NOTIFY colorsChanged)
    Q_PROPERTY(QColor checkboxOutline READ checkboxOutline NOTIFY colorsChanged)
    Q_PROPERTY(QColor checkboxGlyph READ checkboxGlyph NOTIFY colorsChanged)
    Q_PROPERTY(QColor activeTagInk READ activeTagInk NOTIFY colorsChanged)
    Q_PROPERTY(QColor doneInk READ doneInk NOTIFY colorsChanged)
    Q_PROPERTY(QColor infoInk READ infoInk NOTIFY colorsChanged)
    Q_PROPERTY(QColor heroCaption READ heroCaption NOTIFY colorsChanged)
    Q_PROPERTY(QColor trashRowSymbol READ trashRowSymbol NOTIFY colorsChanged)
    Q_PROPERTY(QColor videoTint READ videoTint NOTIFY colorsChanged)
    Q_PROPERTY(QColor videoInk READ videoInk NOTIFY colorsChanged)
    Q_PROPERTY(QColor imageTint READ imageTint NOTIFY colorsChanged)
    Q_PROPERTY(QColor imageInk READ imageInk NOTIFY colorsChanged)
    Q_PROPERTY(QColor archiveTint READ archiveTint NOTIFY colorsChanged)
    Q_PROPERTY(QColor archiveInk READ archiveInk NOTIFY colorsChanged)
    Q_PROPERTY(QColor installerTint READ installerTint NOTIFY colorsChanged)
    Q_PROPERTY(QColor installerInk READ installerInk NOTIFY colorsChanged)
    Q_PROPERTY(QColor documentTint READ documentTint NOTIFY colorsChanged)
    Q_PROPERTY(QColor documentInk READ documentInk NOTIFY colorsChanged)
    Q_PROPERTY(QColor warningOrange READ warningOrange NOTIFY colorsChanged)
    Q_PROPERTY(QColor trashWarningInk READ trashWarningInk NOTIFY colorsChanged)
    // The apps list: the split bar's bundle and Library-data bands, and the last-opened text of an
    // app not used for 90 days.
    Q_PROPERTY(QColor appBand READ appBand NOTIFY colorsChanged)
    Q_PROPERTY(QColor appDataBand READ appDataBand NOTIFY colorsChanged)
    Q_PROPERTY(QColor appStale READ appStale NOTIFY colorsChanged)
    Q_PROPERTY(QColor primary READ primary NOTIFY colorsChanged)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY colorsChanged)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY colorsChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY colorsChanged)
    // The accent and the destructive red as text (links, error lines): readable on the surfaces.
    Q_PROPERTY(QColor accentInk READ accentInk NOTIFY colorsChanged)
    Q_PROPERTY(QColor destructiveInk READ destructiveInk NOTIFY colorsChanged)
    Q_PROPERTY(QColor windowBackground READ windowBackground NOTIFY colorsChanged)
    Q_PROPERTY(QColor cardFill READ cardFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor cardBorder READ cardBorder NOTIFY colorsChanged)
    Q_PROPERTY(QColor windowEdge READ windowEdge NOTIFY colorsChanged)
    Q_PROPERTY(QColor cardAccentBorder READ cardAccentBorder NOTIFY colorsChanged)
    Q_PROPERTY(QColor cardAccentWash READ cardAccentWash NOTIFY colorsChanged)
    Q_PROPERTY(QColor clear READ clear NOTIFY colorsChanged)
    Q_PROPERTY(QColor infoPanel READ infoPanel NOTIFY colorsChanged)
    Q_PROPERTY(QColor infoBorder READ infoBorder NOTIFY colorsChanged)
    Q_PROPERTY(QColor onAccent READ onAccent NOTIFY colorsChanged)
    Q_PROPERTY(QColor accentPressed READ accentPressed NOTIFY colorsChanged)
    Q_PROPERTY(QColor destructive READ destructive NOTIFY colorsChanged)
    Q_PROPERTY(QColor destructivePressed READ destructivePressed NOTIFY colorsChanged)
    Q_PROPERTY(QColor controlFill READ controlFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor controlFillPressed READ controlFillPressed NOTIFY colorsChanged)
    Q_PROPERTY(QColor controlBorder READ controlBorder NOTIFY colorsChanged)
    Q_PROPERTY(QColor controlTrack READ controlTrack NOTIFY colorsChanged)
    Q_PROPERTY(QColor hoverWash READ hoverWash NOTIFY colorsChanged)
    Q_PROPERTY(QColor menuFill READ menuFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor separator READ separator NOTIFY colorsChanged)
    Q_PROPERTY(QColor shadow READ shadow NOTIFY colorsChanged)
    Q_PROPERTY(QColor focusRing READ focusRing NOTIFY colorsChanged)
    Q_PROPERTY(QColor fieldFill READ fieldFill NOTIFY colorsChanged)
    Q_PROPERTY(QObject* diskCard READ diskCard CONSTANT)
    Q_PROPERTY(QObject* diskBar READ diskBar CONSTANT)
    Q_PROPERTY(QObject* healthPill READ healthPill CONSTANT)
    Q_PROPERTY(QObject* stripes READ stripes CONSTANT)
    Q_PROPERTY(QObject* pieceID READ pieceID CONSTANT)
    Q_PROPERTY(QObject* splitBar READ splitBar CONSTANT)
    Q_PROPERTY(QObject* doneView READ doneView CONSTANT)
    Q_PROPERTY(QObject* appsFormat READ appsFormat CONSTANT)
    Q_PROPERTY(QObject* cleanToast READ cleanToast CONSTANT)
    Q_PROPERTY(QObject* findingStats READ findingStats CONSTANT)
    Q_PROPERTY(QObject* overview READ overview CONSTANT)
    Q_PROPERTY(QObject* appIcon READ appIcon CONSTANT)

public:
    // Follows `source`, which must outlive the palette.
    explicit Palette(platform::AppearanceSource* source, QObject* parent = nullptr);
    static Palette* create(QQmlEngine* qml, QJSEngine* js);

    bool dark() const { return appearance_.dark; }
    // The named colour, or an invalid colour for an unknown name ("DiskCard.documents").
    QColor named(const char* name) const;
    // A colour that follows the desktop ("accent", "cardFill", ...), or an invalid colour.
    QColor derived(const QString& name) const;

    // A pair computed at run time; pass `Colors.dark` as `darkNow` so the binding follows it.
    Q_INVOKABLE QColor pair(uint light, uint dark, bool darkNow) const;

    QColor freedInk() const { return named("Palette.freedInk"); }
    QColor lightStripeBase() const { return named("Palette.lightStripeBase"); }
    QColor lightStripe() const { return named("Palette.lightStripe"); }
    QColor cautionTint() const { return named("Palette.cautionTint"); }
    QColor reviewInk() const { return named("Palette.reviewInk"); }
    QColor cautionInk() const { return named("Palette.cautionInk"); }
    QColor keepTint() const { return named("Palette.keepTint"); }
    QColor keepInk() const { return named("Palette.keepInk"); }
    QColor growthInk() const { return named("Palette.growthInk"); }
    QColor popoverCardFill() const { return named("Palette.popoverCardFill"); }
    QColor popoverCardBorder() const { return named("Palette.popoverCardBorder"); }
    QColor checkboxOutline() const { return named("Palette.checkboxOutline"); }
    QColor checkboxGlyph() const { return named("Palette.checkboxGlyph"); }
    QColor activeTagInk() const { return named("Palette.activeTagInk"); }
    QColor doneInk() const { return named("Palette.doneInk"); }
    QColor infoInk() const { return named("Palette.infoInk"); }
    QColor heroCaption() const { return named("Palette.heroCaption"); }
    QColor trashRowSymbol() const { return named("Palette.trashRowSymbol"); }
    QColor videoTint() const { return named("Palette.videoTint"); }
    QColor videoInk() const { return named("Palette.videoInk"); }
    QColor imageTint() const { return named("Palette.imageTint"); }
    QColor imageInk() const { return named("Palette.imageInk"); }
    QColor archiveTint() const { return named("Palette.archiveTint"); }
    QColor archiveInk() const { return named("Palette.archiveInk"); }
    QColor installerTint() const { return named("Palette.installerTint"); }
    QColor installerInk() const { return named("Palette.installerInk"); }
    QColor documentTint() const { return named("Palette.documentTint"); }
    QColor documentInk() const { return named("Palette.documentInk"); }
    QColor warningOrange() const { return named("Palette.warningOrange"); }
    QColor trashWarningInk() const { return named("Palette.trashWarningInk"); }
    QColor appBand() const { return named("Palette.appBand"); }
    QColor appDataBand() const { return named("Palette.appDataBand"); }
    QColor appStale() const { return named("Palette.appStale"); }
    QColor primary() const { return derived_.value(QStringLiteral("primary")); }
    QColor secondary() const { return derived_.value(QStringLiteral("secondary")); }
    QColor tertiary() const { return derived_.value(QStringLiteral("tertiary")); }
    QColor accent() const { return derived_.value(QStringLiteral("accent")); }
    QColor accentInk() const { return derived_.value(QStringLiteral("accentInk")); }
    QColor destructiveInk() const { return derived_.value(QStringLiteral("destructiveInk")); }
    QColor windowBackground() const { return derived_.value(QStringLiteral("windowBackground")); }
    QColor cardFill() const { return derived_.value(QStringLiteral("cardFill")); }
    QColor cardBorder() const { return derived_.value(QStringLiteral("cardBorder")); }
    QColor windowEdge() const { return derived_.value(QStringLiteral("windowEdge")); }
    QColor cardAccentBorder() const { return derived_.value(QStringLiteral("cardAccentBorder")); }
    QColor cardAccentWash() const { return derived_.value(QStringLiteral("cardAccentWash")); }
    QColor clear() const { return derived_.value(QStringLiteral("clear")); }
    QColor infoPanel() const { return derived_.value(QStringLiteral("infoPanel")); }
    QColor infoBorder() const { return derived_.value(QStringLiteral("infoBorder")); }
    QColor onAccent() const { return derived_.value(QStringLiteral("onAccent")); }
    QColor accentPressed() const { return derived_.value(QStringLiteral("accentPressed")); }
    QColor destructive() const { return derived_.value(QStringLiteral("destructive")); }
    QColor destructivePressed() const { return derived_.value(QStringLiteral("destructivePressed")); }
    QColor controlFill() const { return derived_.value(QStringLiteral("controlFill")); }
    QColor controlFillPressed() const { return derived_.value(QStringLiteral("controlFillPressed")); }
    QColor controlBorder() const { return derived_.value(QStringLiteral("controlBorder")); }
    QColor controlTrack() const { return derived_.value(QStringLiteral("controlTrack")); }
    QColor hoverWash() const { return derived_.value(QStringLiteral("hoverWash")); }
    QColor menuFill() const { return derived_.value(QStringLiteral("menuFill")); }
    QColor separator() const { return derived_.value(QStringLiteral("separator")); }
    QColor shadow() const { return derived_.value(QStringLiteral("shadow")); }
    QColor focusRing() const { return derived_.value(QStringLiteral("focusRing")); }
    QColor fieldFill() const { return derived_.value(QStringLiteral("fieldFill")); }

    // The same colours as a QPalette, for whatever the Qt Quick style itself still draws (text
    // selection, scroll bars, tool tips, the stock controls a screen has not replaced yet).
    QPalette qtPalette() const;
    QObject* diskCard() const { return groups_.at(QStringLiteral("diskCard")); }
    QObject* diskBar() const { return groups_.at(QStringLiteral("diskBar")); }
    QObject* healthPill() const { return groups_.at(QStringLiteral("healthPill")); }
    QObject* stripes() const { return groups_.at(QStringLiteral("stripes")); }
    QObject* pieceID() const { return groups_.at(QStringLiteral("pieceID")); }
    QObject* splitBar() const { return groups_.at(QStringLiteral("splitBar")); }
    QObject* doneView() const { return groups_.at(QStringLiteral("doneView")); }
    QObject* appsFormat() const { return groups_.at(QStringLiteral("appsFormat")); }
    QObject* cleanToast() const { return groups_.at(QStringLiteral("cleanToast")); }
    QObject* findingStats() const { return groups_.at(QStringLiteral("findingStats")); }
    QObject* overview() const { return groups_.at(QStringLiteral("overview")); }
    QObject* appIcon() const { return groups_.at(QStringLiteral("appIcon")); }

signals:
    void darkChanged();
    void colorsChanged();

private:
    void refresh();

    platform::AppearanceSource* source_;
    platform::Appearance appearance_;
    std::map<QString, QQmlPropertyMap*> groups_;
    QHash<QString, QColor> named_;
    QHash<QString, QColor> derived_;
};

}  // namespace quillmoor
