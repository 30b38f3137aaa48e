// SPDX-License-Identifier: GPL-3.0-or-later
#include <QMetaProperty>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

#include "app/app_context.h"
#include "app/components/look/motion.h"
#include "app/components/look/palette.h"

using namespace quillmoor;
using platform::Appearance;
using platform::ManualAppearanceSource;

namespace {
// Checks the palette's colours against fixed tables and contrast limits, and the motion curves
// against the springs they imitate. A test builds a ManualAppearanceSource, hands it to a Palette
// or a Motion and then changes the source with set(); the same object must answer with the new
// look at once, without a wait. Colours are read back through the lookup by table name, the lookup
// of derived colours and the Qt properties that QML uses, so the three routes are held together.
// The contrast test joins colourUses and notInk and fails for a palette colour found in neither,
// so a new colour has to be entered in one of them.
Appearance looks(bool dark, bool reduceMotion = false, std::optional<QColor> accent = {}) {
    return {.dark = dark, .reduceMotion = reduceMotion, .accent = accent};
}

// A colour of the palette by its QML name ("secondary", "diskCard.documents"), made opaque over
// `below` ("@card" and "@hovered" are a card and a hovered row on the window).
QColor token(const Palette& palette, const QString& name, const QColor& below) {
    // The layers are built from the bottom up: the window, the card over it, then the hover wash
    // over that card. The order matters because the card fill can be translucent (alpha 0.055 in
    // the dark), so its visible colour depends on the window beneath.
    const QColor window = palette.windowBackground();
    const QColor card = over(palette.cardFill(), window);
    if (name == QLatin1String("@card")) return card;
    if (name == QLatin1String("@hovered")) return over(palette.hoverWash(), card);
    // A name without a dot gives -1: the palette itself is then the holder, and mid(0) keeps the
    // whole name. For "diskCard.documents" the dot is at 8, so left(8) is the group "diskCard" and
    // mid(9) is "documents".
    const auto dot = name.indexOf(QLatin1Char('.'));
    // A group the palette does not have yields a null pointer here, which the next line turns into
    // an invalid colour instead of following it.
    const QObject* holder = dot < 0 ? &palette : palette.property(name.left(dot).toLatin1()).value<QObject*>();
    const QColor c = holder ? holder->property(name.mid(dot + 1).toLatin1()).value<QColor>() : QColor();
    // An invalid colour is passed on unblended, so that a misspelt name in the tables reaches the
    // caller's isValid() check and does not pass for a real colour.
    return c.isValid() ? over(c, below) : QColor();
}

// Every colour name QML can read from the palette.
QStringList paletteTokens(const Palette& palette) {
    QStringList names;
    const QMetaObject* meta = palette.metaObject();
    // Starting at propertyOffset() leaves out the properties inherited from the base class, such
    // as objectName.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        // The groups are object pointers and not QColor, so this test drops them; their colours
        // come from the table in the next loop.
        if (p.metaType().id() == QMetaType::QColor) names << QString::fromLatin1(p.name());
    }
    for (const auto& entry : paletteTable()) {
        // An empty owner means that the colour is a property of the palette itself. The loop above
        // has already listed it, so it is left out here to avoid a second entry.
        const auto [owner, member] = qmlPaletteName(entry.name);
        if (!owner.isEmpty()) names << owner + QLatin1Char('.') + member;
    }
    return names;
}

// How the screens use each text and icon colour: on which backgrounds, at which least contrast.
// "surfaces" are the window, a card, a hovered row, a text field and a menu.
struct ColourUse {
    // Resolved by token(), so it is spelt the way QML reads it ("healthPill.healthyInk"), not the
    // way the palette table does ("HealthPill.healthyInk").
    const char* ink;
    // An initializer_list refers to its elements without owning them. Rows that name `surfaces`
    // share its array, which lasts as long as the program; a ColourUse made from a local list must
    // not outlive that list.
    std::initializer_list<const char*> backgrounds;
    // The ratio to one that must be reached. Equality passes, since the test reports a pair when
    // its ratio is below this.
    double least;
};
// The two "@" names are not properties: token() composes them from layers. A row that uses this
// list stands for five checks.
const std::initializer_list<const char*> surfaces{"windowBackground", "@card", "@hovered", "fieldFill", "menuFill"};
// An ink may have several rows, one for each set of backgrounds or each limit: "primary" has two,
// which makes 5 + 3 = 8 backgrounds. A colour can also stand on both sides, as "accent" does: a
// background under "onAccent" and an ink in its own row.
const ColourUse colourUses[] = {
    {"primary", surfaces, minimumTextContrast},
    {"secondary", surfaces, minimumTextContrast},
    {"tertiary", surfaces, minimumTextContrast},
    {"primary", {"popoverCardFill", "cleanToast.surface", "controlFill"}, minimumTextContrast},
    {"secondary", {"popoverCardFill", "cleanToast.surface", "controlFill"}, minimumTextContrast},
    {"accentInk", surfaces, minimumTextContrast},
    {"destructiveInk", surfaces, minimumTextContrast},
    {"onAccent", {"accent", "destructive"}, minimumTextContrast},
    {"freedInk", surfaces, minimumTextContrast},
    {"growthInk", surfaces, minimumTextContrast},
    {"growthInk", {"popoverCardFill"}, minimumTextContrast},
    {"activeTagInk", surfaces, minimumTextContrast},
    {"doneInk", surfaces, minimumTextContrast},
    {"heroCaption", surfaces, minimumTextContrast},
    {"trashWarningInk", surfaces, minimumTextContrast},
    {"appStale", surfaces, minimumTextContrast},
    {"appsFormat.stale", surfaces, minimumTextContrast},
    {"findingStats.keep", surfaces, minimumTextContrast},
    {"diskBar.afterInk", surfaces, minimumTextContrast},
    {"cautionInk", {"windowBackground", "@card", "cautionTint"}, minimumTextContrast},
    {"reviewInk", {"@card", "cautionTint"}, minimumTextContrast},
    {"keepInk", {"@card", "keepTint"}, minimumTextContrast},
    {"infoInk", {"infoPanel"}, minimumTextContrast},
    {"videoInk", {"videoTint"}, minimumLargeContrast},
    {"imageInk", {"imageTint"}, minimumLargeContrast},
    {"archiveInk", {"archiveTint"}, minimumLargeContrast},
    {"installerInk", {"installerTint"}, minimumLargeContrast},
    {"documentInk", {"documentTint"}, minimumLargeContrast},
    {"healthPill.healthyInk", {"healthPill.healthyFill"}, minimumTextContrast},
    {"healthPill.warningInk", {"healthPill.warningFill"}, minimumTextContrast},
    {"overview.tidyBadgeInk", {"overview.tidyBadgeFill"}, minimumTextContrast},
    {"doneView.tickInk", {"doneView.tickBackground"}, minimumTextContrast},
    // Icons and control outlines.
    {"warningOrange", surfaces, minimumLargeContrast},
    {"trashRowSymbol", surfaces, minimumLargeContrast},
    {"overview.green", surfaces, minimumLargeContrast},
    {"checkboxOutline", surfaces, minimumLargeContrast},
    {"accent", {"windowBackground", "@card"}, minimumLargeContrast},  // switches, tick boxes, bars
    {"focusRing", surfaces, minimumLargeContrast},
};
// Colours that never carry text or an icon: fills, washes, bands, hairlines.
const QSet<QString> notInk{"windowBackground",
                           "cardFill",
                           "cardBorder",
                           "windowEdge",
                           "cardAccentBorder",
                           "cardAccentWash",
                           "clear",
                           "infoPanel",
                           "infoBorder",
                           "accentPressed",
                           "destructive",
                           "destructivePressed",
                           "controlFill",
                           "controlFillPressed",
                           "controlBorder",
                           "controlTrack",
                           "hoverWash",
                           "menuFill",
                           "separator",
                           "shadow",
                           "fieldFill",
                           "lightStripeBase",
                           "lightStripe",
                           "cautionTint",
                           "keepTint",
                           "popoverCardFill",
                           "popoverCardBorder",
                           "checkboxGlyph",
                           "videoTint",
                           "imageTint",
                           "archiveTint",
                           "installerTint",
                           "documentTint",
                           "appBand",
                           "appDataBand",
                           "appIcon.tile",
                           "appIcon.edge",
                           "cleanToast.surface",
                           "healthPill.healthyFill",
                           "healthPill.warningFill",
                           "overview.tidyBadgeFill",
                           "doneView.tickBackground",
                           "diskBar.elseColor",
                           "diskBar.freeColor",
                           "diskBar.freedColor",
                           "stripes.base",
                           "stripes.stripe",
                           "splitBar.app",
                           "splitBar.data",
                           "diskCard.documents",
                           "diskCard.apps",
                           "diskCard.linux",
                           "diskCard.systemData",
                           "diskCard.used",
                           "diskCard.otherUsers",
                           "diskCard.developer",
                           "pieceID.dockerVMs",
                           "pieceID.simulators",
                           "pieceID.wallpapers",
                           "pieceID.caches",
                           "pieceID.mailMessages",
                           "pieceID.logsBackups",
                           "pieceID.reserved",
                           "pieceID.unexplained"};
}  // namespace

// Qt Test runs the private slots as tests; a slot whose name ends in _data fills the rows for the
// slot of the same name without that ending. The tests that need an appearance source make their
// own, so no look carries over from one to the next.
class PaletteMotionTest : public QObject {
    Q_OBJECT

private slots:
    // Every named pair of the screens is in the table, with both of its values.
    void paletteHasEveryPair_data() {
        // The column names and types must match the QFETCH lines of the test, which look them up
        // by name while the test runs.
        QTest::addColumn<QString>("name");
        QTest::addColumn<uint>("light");
        QTest::addColumn<uint>("dark");
        // Written out by hand as 0xRRGGBB, light then dark, and not taken from paletteTable(), so
        // that a changed value in the table shows up as a difference. The names are spelt as the
        // table spells them.
        const struct {
            const char* name;
            uint light, dark;
        } expected[] = {
            {"DiskCard.documents", 0x4F8DF9, 0x5C97FF},
            {"DiskCard.apps", 0xA98CF7, 0xB39BFA},
            {"DiskCard.linux", 0x7C7F87, 0x8E9199},
            {"DiskCard.systemData", 0xB9BCC4, 0x6A6D74},
            {"DiskCard.used", 0xC3C6CD, 0x55585F},
            {"DiskCard.otherUsers", 0xD4D6DC, 0x5A5D66},
            {"DiskCard.developer", 0xFF9F45, 0xFF9F45},
            {"HealthPill.healthyInk", 0x17692E, 0x7FD99A},
            {"HealthPill.healthyFill", 0xE3F6E8, 0x1F3A27},
            {"HealthPill.warningInk", 0x8A4F00, 0xF5C451},
            {"HealthPill.warningFill", 0xFFF1D6, 0x3D3018},
            {"DiskBar.elseColor", 0xD4D6DC, 0x5A5D66},
            {"DiskBar.freeColor", 0xFFFFFF, 0x2A2B30},
            {"Palette.freedInk", 0x17692E, 0x4CD964},
            {"Stripes.base", 0xC9CCD3, 0x4A4D54},
            {"Stripes.stripe", 0xB9BCC4, 0x5C5F66},
            {"Palette.lightStripeBase", 0xF3F4F6, 0x3A3C42},
            {"Palette.lightStripe", 0xE5E7EB, 0x45474D},
            {"PieceID.dockerVMs", 0x2B8FE0, 0x3A9BEA},
            {"PieceID.simulators", 0x9B87F5, 0xA897F7},
            {"PieceID.wallpapers", 0x7AA7FF, 0x86B0FF},
            {"PieceID.caches", 0xC4B5FD, 0xB3A3F0},
            {"PieceID.mailMessages", 0xF5C451, 0xF0C060},
            {"PieceID.logsBackups", 0xD4D6DC, 0x5A5D66},
            {"PieceID.reserved", 0xA7ADB8, 0x73777F},
            {"PieceID.unexplained", 0xE5E7EB, 0x45474D},
            {"SplitBar.app", 0xA98CF7, 0xB59CFA},
            {"SplitBar.data", 0x4F8DF9, 0x5E9BFF},
            {"DoneView.tickInk", 0x17692E, 0x7FD99A},
            {"DoneView.tickBackground", 0xE3F6E8, 0x1F3A27},
            {"Palette.cautionTint", 0xFFF1D6, 0x3D3018},
            {"Palette.reviewInk", 0x7F4B00, 0xF5C451},
            {"Palette.cautionInk", 0x8A4F00, 0xF5C451},
            {"Palette.keepTint", 0xECEEF1, 0x34363B},
            {"Palette.keepInk", 0x4A505C, 0xB4B8C2},
            {"AppsFormat.stale", 0x9A5B00, 0xF2B451},
            {"Palette.growthInk", 0x9A5B00, 0xF5B451},
            {"Palette.popoverCardFill", 0xF2F6FF, 0x1C2738},
            {"Palette.popoverCardBorder", 0xDBE6FF, 0x2C3D58},
            {"CleanToast.surface", 0xFFFFFF, 0x2C2D32},
            {"FindingStats.keep", 0x5C616B, 0xA6ABB5},
            {"Palette.checkboxOutline", 0x8A8A92, 0x8E8E96},
            {"Palette.activeTagInk", 0x0B63C7, 0x5AA9FF},
            {"Palette.doneInk", 0x137235, 0x5FD38A},
            {"Palette.infoInk", 0x23406E, 0xA9C4F5},
            {"Palette.heroCaption", 0x0B63C7, 0x6CB4FF},
            {"Palette.trashRowSymbol", 0x3D74E8, 0x7FA8FA},
            {"Palette.videoTint", 0xFDE8E8, 0x3D2326},
            {"Palette.videoInk", 0xC93C3C, 0xFF8F87},
            {"Palette.imageTint", 0xF3ECFF, 0x2F2741},
            {"Palette.imageInk", 0x7548C9, 0xC4A8FF},
            {"Palette.archiveTint", 0xFFF1E3, 0x3B2D1F},
            {"Palette.archiveInk", 0xB8661A, 0xFFB46E},
            {"Palette.installerTint", 0xEEF0F4, 0x2E3036},
            {"Palette.installerInk", 0x5C6270, 0xB5BAC5},
            {"Palette.documentTint", 0xE6F4FF, 0x1F2F40},
            {"Palette.documentInk", 0x1F73C9, 0x7FBDFF},
            {"Palette.checkboxGlyph", 0xFFFFFF, 0xFFFFFF},
            {"DiskBar.freedColor", 0x34C759, 0x34C759},
            {"DiskBar.afterInk", 0x17692E, 0x4CD964},
            {"Palette.warningOrange", 0xC26A00, 0xFF9F0A},
            {"Palette.trashWarningInk", 0x9A5B00, 0xF2B451},
            {"Palette.appBand", 0xA98CF7, 0xB59CFA},
            {"Palette.appDataBand", 0x4F8DF9, 0x5E9BFF},
            {"Palette.appStale", 0x9A5B00, 0xF2B451},
            {"AppIcon.tile", 0xE3E5EA, 0x3C3D43},
            {"AppIcon.edge", 0xD3D5DB, 0x4B4C53},
            {"Overview.green", 0x248A3D, 0x34C759},
            {"Overview.tidyBadgeInk", 0x17692E, 0x7FD99A},
            {"Overview.tidyBadgeFill", 0xE3F6E8, 0x1F3A27},
        };
        // The rows prove that each name listed here exists; this count covers the other direction.
        // A pair added to the table but not here makes the sizes differ, and the function returns
        // before it adds a row.
        QCOMPARE(paletteTable().size(), std::size(expected));
        for (const auto& e : expected) QTest::newRow(e.name) << QString::fromLatin1(e.name) << e.light << e.dark;
    }
    // Reads one pair by both routes in the light look, switches the source and reads both again
    // from the same palette object.
    void paletteHasEveryPair() {
        QFETCH(QString, name);
        QFETCH(uint, light);
        QFETCH(uint, dark);
        ManualAppearanceSource source;
        Palette palette(&source);
        // Held in a variable because the lookups below take a plain char pointer, which is valid
        // while this array lives.
        const QByteArray key = name.toLatin1();
        // What QML reads: a property of the singleton, or of the owner's group.
        const auto [owner, member] = qmlPaletteName(key.constData());
        // A lambda, so that the property is read afresh for each look. The two init-captures copy
        // the structured bindings, which a plain [&] could not capture before C++20.
        const auto qmlValue = [&, owner = owner, member = member] {
            const QObject* holder = owner.isEmpty() ? &palette : palette.property(owner.toLatin1()).value<QObject*>();
            // A missing group gives an invalid colour, which equals none of the expected ones, so
            // the comparison fails instead of a null pointer being followed.
            return holder ? holder->property(member.toLatin1()).value<QColor>() : QColor();
        };
        // fromRgb() makes a fully opaque colour, and QColor's comparison includes the alpha, so a
        // named colour must be opaque as well as have the right channels. A new source starts
        // light.
        QCOMPARE(palette.named(key.constData()), QColor::fromRgb(light));
        QCOMPARE(qmlValue(), QColor::fromRgb(light));
        source.set(looks(true));
        QCOMPARE(palette.named(key.constData()), QColor::fromRgb(dark));
        QCOMPARE(qmlValue(), QColor::fromRgb(dark));
    }

    // The same palette object answers with the other value when the appearance changes, and QML
    // sees the change through its properties.
    void paletteFollowsTheAppearance() {
        ManualAppearanceSource source;
        Palette palette(&source);
        // The spy has to exist before the source changes, as it counts from its own creation
        // onwards.
        QSignalSpy darkChanged(&palette, &Palette::darkChanged);
        // Fetched once and kept across the change: the group object that QML may already be bound
        // to must itself answer with the dark value, not a replacement for it.
        auto* diskCard = palette.diskCard();
        QVERIFY(diskCard);
        QCOMPARE(diskCard->property("documents").value<QColor>(), QColor::fromRgb(0x4F8DF9));
        QCOMPARE(palette.derived(QStringLiteral("cardFill")), QColor(Qt::white));
        source.set(looks(true));
        QCOMPARE(darkChanged.count(), 1);
        QCOMPARE(diskCard->property("documents").value<QColor>(), QColor::fromRgb(0x5C97FF));
        // In the dark the card is a thin wash and no longer solid white. The alpha is compared
        // with a tolerance because QColor stores it as a rounded integer.
        QVERIFY(std::abs(palette.derived(QStringLiteral("cardFill")).alphaF() - 0.055) < 0.001);
        // Here reduceMotion alone differs from the last look, so the count must stay at 1: a
        // change that leaves `dark` as it was raises no darkChanged.
        source.set(looks(true, true));
        QCOMPARE(darkChanged.count(), 1);
    }

    // Starts without a desktop accent, sets one and checks that the derived washes take its colour
    // and keep their own opacity.
    void accentWashesFollowTheDesktopAccent() {
        ManualAppearanceSource source;
        Palette palette(&source);
        // With no accent from the desktop the palette falls back to its own blue.
        QCOMPARE(palette.derived(QStringLiteral("accent")), QColor::fromRgb(0x0070EB));
        source.set(looks(false, false, QColor(0x80, 0x20, 0x40)));
        const auto panel = palette.derived(QStringLiteral("infoPanel"));
        // The mask removes the alpha byte that rgb() sets, so 0xFF802040 becomes 0x802040 and the
        // colour is checked apart from its opacity.
        QCOMPARE(panel.rgb() & 0xFFFFFF, 0x802040u);
        // The tolerance is tighter than 8-bit alpha would allow: 0.08 rounded to 20/255 is 0.0784,
        // which is 0.0016 off and would fail.
        QVERIFY(std::abs(panel.alphaF() - 0.08) < 0.001);
        QVERIFY(std::abs(palette.derived(QStringLiteral("cardAccentBorder")).alphaF() - 0.20) < 0.001);
        // The banner's ink is a fixed pair, not the accent.
        QCOMPARE(palette.named("Palette.infoInk"), QColor::fromRgb(0x23406E));
    }

    // Every text and icon colour reads on the backgrounds it is used on, light and dark, with the
    // default accent and with a pale and a dark desktop accent; every colour of the palette is
    // either listed with its uses or known to carry no text.
    void textAndIconsReadOnTheirBackgrounds_data() {
        QTest::addColumn<bool>("dark");
        // An empty optional stands for a desktop without an accent, which selects the palette's
        // default.
        QTest::addColumn<std::optional<QColor>>("accent");
        // Two looks times three accents give six rows.
        for (const bool dark : {false, true}) {
            const char* look = dark ? "dark" : "light";
            QTest::addRow("%s, default accent", look) << dark << std::optional<QColor>();
            QTest::addRow("%s, yellow accent", look) << dark << std::optional<QColor>(QColor(0xF5, 0xC2, 0x11));
            QTest::addRow("%s, navy accent", look) << dark << std::optional<QColor>(QColor(0x1A, 0x23, 0x5E));
        }
    }
    // Resolves each listed pair to opaque colours and gathers the pairs whose contrast is too low,
    // then checks that the palette holds no colour missing from both lists.
    void textAndIconsReadOnTheirBackgrounds() {
        QFETCH(bool, dark);
        QFETCH(std::optional<QColor>, accent);
        ManualAppearanceSource source;
        // Set before the palette is built, so this test relies on the palette reading the source's
        // present state when it is constructed, not just on later changes.
        source.set(looks(dark, false, accent));
        const Palette palette(&source);
        // Starts with the colours that carry no text and gains each ink as its row is visited;
        // what is still missing at the end has not been classified.
        QSet<QString> covered = notInk;
        // Low ratios are collected and reported together after the loop, so one run shows all the
        // pairs that need work for this look and accent.
        QStringList failures;
        for (const ColourUse& use : colourUses) {
            const QString ink = QString::fromLatin1(use.ink);
            covered << ink;
            for (const char* backgroundName : use.backgrounds) {
                // A translucent background, such as a tint made from the accent, is laid over a
                // card on the window. The "@" names come back from token() already composed and
                // ignore this argument.
                const QColor background = token(palette, QString::fromLatin1(backgroundName),
                                                over(palette.cardFill(), palette.windowBackground()));
                // The ink is blended over the background it is tested on, because the contrast of
                // a translucent ink depends on what shows through it.
                const QColor fore = token(palette, ink, background);
                // A name that does not resolve stops the test here; otherwise the ratio of an
                // invalid colour would be computed as if it meant something.
                QVERIFY2(background.isValid() && fore.isValid(), use.ink);
                const double ratio = contrastRatio(fore, background);
                if (ratio < use.least)
                    failures << QStringLiteral("%1 on %2: %3:1 (needs %4)")
                                    .arg(ink, QString::fromLatin1(backgroundName))
                                    .arg(ratio, 0, 'f', 2)
                                    .arg(use.least);
            }
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        // Goes over the names the palette really offers, so a new property or table entry fails
        // until it is added to colourUses or notInk.
        for (const QString& name : paletteTokens(palette))
            QVERIFY2(covered.contains(name), qPrintable(name + " is neither listed with its uses nor as a fill"));
    }

    // Packed values may carry something in the top byte; 0xFF4F8DF9 and 0x4F8DF9 must give the
    // same opaque colour, in the light member of the pair as in the dark one.
    void colourIgnoresBitsAbove23() {
        QCOMPARE(resolveColor({0xFF4F8DF9, 0x125C97FF}, false), QColor::fromRgb(0x4F8DF9));
        QCOMPARE(resolveColor({0xFF4F8DF9, 0x125C97FF}, true), QColor::fromRgb(0x5C97FF));
        ManualAppearanceSource source;
        Palette palette(&source);
        // The last argument picks the second value although this palette's own look is light: the
        // caller's choice decides, not the source.
        QCOMPARE(palette.pair(0xAB112233, 0x445566, true), QColor::fromRgb(0x445566));
        // An unknown name gives an invalid colour and not a substitute, which lets callers tell a
        // wrong name from a real one.
        QVERIFY(!palette.named("Nobody.none").isValid());
    }

    void motionCurves_data() {
        // The kind travels as an int and is cast back in the test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("minMs");
        QTest::addColumn<int>("maxMs");
        // The limits bound the whole running time in milliseconds. A spring needs longer to come
        // to rest than the figure in its row's name suggests, so the range is open upwards: 0.4
        // may take up to 550 ms.
        QTest::newRow("standard 0.4") << int(MotionKind::standard) << 400 << 550;
        QTest::newRow("hover 0.2") << int(MotionKind::hover) << 200 << 275;
        QTest::newRow("number 0.5") << int(MotionKind::number) << 500 << 690;
        QTest::newRow("result 0.34 / 0.86") << int(MotionKind::result) << 300 << 450;
        QTest::newRow("squash 0.5 / 0.7") << int(MotionKind::squash) << 500 << 800;
        // Equal limits pin the fade to exactly 200 ms.
        QTest::newRow("fade") << int(MotionKind::fade) << 200 << 200;
    }
    // Checks the length and both ends of the curve for each kind, then compares the spring kinds
    // with the spring itself, and last asks for the reduced version of the same kind.
    void motionCurves() {
        QFETCH(int, kind);
        QFETCH(int, minMs);
        QFETCH(int, maxMs);
        const auto k = static_cast<MotionKind>(kind);
        const MotionCurve curve = motionCurve(k, false);
        QVERIFY2(curve.durationMs >= minMs && curve.durationMs <= maxMs, qPrintable(QString::number(curve.durationMs)));
        // A damped spring merely approaches its rest position, but the curve must land on 1: an
        // animation that uses it has to finish on its target value. Starting at 0 likewise avoids
        // a jump on the first frame.
        QCOMPARE(curve.easing.valueForProgress(0.0), 0.0);
        QCOMPARE(curve.easing.valueForProgress(1.0), 1.0);
        // The fade is left out because it has no spring to be compared with.
        if (k != MotionKind::fade) {
            // Qt writes past its room when it evaluates a spline of more pieces (heap corruption
            // that only optimised builds noticed).
            QVERIFY(curve.easing.toCubicSpline().size() / 3 <= maxSplineSegments);
            // The curve follows the spring's own path, from the start.
            for (int step = 1; step < 40; ++step) {
                // Steps 1 to 39 give 0.025 to 0.975; the two ends were checked above.
                const double progress = step / 40.0;
                // Progress is turned back into seconds for the spring: halfway through a curve of
                // 500 ms is 0.25 s.
                const double t = curve.durationMs / 1000.0 * progress;
                // The curve may stray from the spring by less than 0.01, which is one hundredth of
                // the distance travelled.
                const double off = std::abs(curve.easing.valueForProgress(progress) - springPosition(springOf(k), t));
                QVERIFY2(off < 0.01, qPrintable(QStringLiteral("%1 off by %2").arg(progress).arg(off)));
            }
            // Copies of a curve already in use stay whole.
            for (int copy = 0; copy < 3; ++copy) {
                // Copied after the original has been evaluated many times, so a copy must also
                // carry over what such use leaves in the curve.
                const QEasingCurve again = curve.easing;
                QCOMPARE(again.valueForProgress(0.25), curve.easing.valueForProgress(0.25));
            }
        }
        // Reduce Motion: every kind is the 0.2 s ease-in-out fade.
        const MotionCurve reduced = motionCurve(k, true);
        QCOMPARE(reduced.durationMs, 200);
        QCOMPARE(reduced.easing.type(), QEasingCurve::InOutQuad);
    }

    // Samples both springs once per millisecond up to 599 ms and keeps the highest position; 1 is
    // the rest position, so a peak above it is an overshoot.
    void underDampedSpringOvershootsSlightly() {
        const Spring result = springOf(MotionKind::result);
        double peak = 0;
        for (int ms = 0; ms < 600; ++ms) peak = std::max(peak, springPosition(result, ms / 1000.0));
        // Both bounds matter: the result spring must pass its target, but by less than one per
        // cent.
        QVERIFY(peak > 1.0 && peak < 1.01);
        double standardPeak = 0;
        for (int ms = 0; ms < 600; ++ms)
            standardPeak = std::max(standardPeak, springPosition(springOf(MotionKind::standard), ms / 1000.0));
        // The standard spring may reach its target but not pass it, so there is no tolerance here.
        QVERIFY(standardPeak <= 1.0);
    }

    // Motion listens to the same kind of source as the palette but reacts to reduceMotion alone.
    void motionFollowsReduceMotion() {
        ManualAppearanceSource source;
        Motion motion(&source);
        QSignalSpy changed(&motion, &Motion::changed);
        QVERIFY(!motion.reduced());
        // Above 200, the length of the reduced fade, so that the comparison at the end shows a
        // real change.
        QVERIFY(motion.standardDuration() > 200);
        source.set(looks(true));
        // Going dark is no change of motion, so no signal may come from it.
        QCOMPARE(changed.count(), 0);
        source.set(looks(true, true));
        QCOMPARE(changed.count(), 1);
        QVERIFY(motion.reduced());
        for (int d : {motion.standardDuration(), motion.hoverDuration(), motion.numberDuration(),
                      motion.resultDuration(), motion.fadeDuration()})
            QCOMPARE(d, 200);
    }
};

// Supplies main() with an application object. The include below is needed because the Q_OBJECT
// class is defined in this source file, so its generated code has to be compiled along with it.
QTEST_MAIN(PaletteMotionTest)
#include "palette_motion_test.moc"
