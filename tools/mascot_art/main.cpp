// SPDX-License-Identifier: GPL-3.0-or-later
// quillmoor-mascot-art: draws the raccoon's two sprite sheets, 3 x 3 cells of 256 px on a
// transparent background:
//
//   raccoon-directions.png  the idle raccoon looking toward each cell's place in the grid
//                           (the centre cell looks straight ahead)
//   raccoon-reactions.png   smile, heart, sparkles, wow, star eyes, blush, sleepy, dizzy, laugh
//
// and the app icon, the raccoon's face on a rounded square:
//
//   quillmoor.svg           the scalable icon (hicolor/scalable/apps)
//   <n>x<n>/quillmoor.png   the same at each hicolor size
//
// Usage: quillmoor-mascot-art OUTPUT_FOLDER
//
// The art is ours and is drawn from code so that it can be changed and re-made exactly. Every cell
// uses the same head framing; a dark outline keeps the head readable on light and dark cards.

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>
#include <QtMath>
#include <cstdio>

namespace {

// Paints everything with QPainter in the coordinates of one 256-unit cell. drawFace() turns a Face
// into a head, back to front: ears, head, markings, eyes, nose and mouth, then sparkles or
// letters. drawSheet() moves the painter to each of nine cells and calls it with the faces of
// directionFaces() or reactionFaces(); drawAppIcon() calls it once, slightly shrunk, for the SVG
// and for each icon image. main() creates the application object before any painting and stops
// writing at the first failure it is told of.
constexpr int cell = 256;
constexpr int grid = 3;

const QColor outline(0x23, 0x24, 0x2b);
const QColor fur(0x9a, 0x9e, 0xa8);
const QColor furShade(0x7c, 0x80, 0x8b);
const QColor mask(0x2e, 0x30, 0x38);
const QColor cream(0xf6, 0xf3, 0xee);
const QColor innerEar(0xe8, 0xa7, 0xb0);
const QColor nose(0x1b, 0x1b, 0x20);
const QColor blushPink(0xf4, 0x8f, 0xa6, 170);
const QColor heartRed(0xe8, 0x3f, 0x5b);
const QColor starGold(0xf7, 0xc2, 0x3c);
const QColor tongue(0xe9, 0x6b, 0x7c);

// Each value picks a branch of drawEye(). Only `open` and `wide` follow the gaze, and only
// `squeeze` and `spiral` differ between the two eyes.
enum class Eyes { open, happy, heart, star, wide, closed, spiral, squeeze, shy };
enum class Mouth { smile, open, o, small, wavy, laugh };

// The defaults are the idle face, of which directionFaces() changes just the gaze. reactionFaces()
// fills the members by position, so swapping two of the flags here would still compile and change
// the art.
struct Face {
    Eyes eyes = Eyes::open;
    Mouth mouth = Mouth::smile;
    QPointF look;  // gaze, each axis -1 ... 1 (x right, y down)
    bool blush = false;
    bool sparkles = false;
    bool zzz = false;
};

// Round joins keep the wide pen from spiking out at sharp corners such as star points and cheek
// tufts.
QPen outlinePen(qreal width = 5) {
    QPen pen(outline, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// Walks twice `points` corners, alternating the outer and inner radius. The defaults give ten
// corners 36 degrees apart, the first at -90, which is straight up because y grows downward. The
// sparkles use 4 points and rotation 0: eight corners 45 degrees apart, the first to the right.
QPainterPath star(QPointF centre, qreal outer, qreal inner, int points = 5, qreal rotation = -90) {
    QPainterPath path;
    for (int i = 0; i < points * 2; ++i) {
        const qreal radius = i % 2 == 0 ? outer : inner;
        const qreal angle = qDegreesToRadians(rotation + i * 180.0 / points);
        const QPointF p(centre.x() + radius * qCos(angle), centre.y() + radius * qSin(angle));
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

// Two mirrored curves run from the bottom tip up to the notch and back, so the outline closes
// itself. With size 15 the tip lies 13.5 below the centre and the notch 5.25 above it.
QPainterPath heart(QPointF centre, qreal size) {
    QPainterPath path;
    const qreal s = size;
    path.moveTo(centre.x(), centre.y() + s * 0.9);
    path.cubicTo(centre.x() - s * 1.4, centre.y() - s * 0.1, centre.x() - s * 0.7, centre.y() - s * 1.1, centre.x(),
                 centre.y() - s * 0.35);
    path.cubicTo(centre.x() + s * 0.7, centre.y() - s * 1.1, centre.x() + s * 1.4, centre.y() - s * 0.1, centre.x(),
                 centre.y() + s * 0.9);
    return path;
}

// `side` mirrors every x offset, so one set of numbers draws both ears, based at x 66 and 190 when
// the gaze is straight. An ear takes just 0.3 of the face's shift: a look to the right moves the
// face 13 units and the ears 3.9, which makes the head seem to turn.
void drawEar(QPainter& p, bool left, QPointF shift) {
    const qreal side = left ? -1 : 1;
    const QPointF base(128 + side * 62 + shift.x() * 0.3, 78 + shift.y() * 0.3);
    QPainterPath ear;
    ear.moveTo(base.x() - side * 34, base.y() + 18);
    ear.quadTo(base.x() - side * 6, base.y() - 60, base.x() + side * 30, base.y() - 40);
    ear.quadTo(base.x() + side * 44, base.y() - 4, base.x() + side * 26, base.y() + 26);
    ear.closeSubpath();
    p.setPen(outlinePen());
    p.setBrush(fur);
    p.drawPath(ear);
    QPainterPath inner;
    inner.moveTo(base.x() - side * 16, base.y() + 10);
    inner.quadTo(base.x() - side * 2, base.y() - 38, base.x() + side * 22, base.y() - 26);
    inner.quadTo(base.x() + side * 30, base.y() - 2, base.x() + side * 16, base.y() + 16);
    inner.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(innerEar);
    p.drawPath(inner);
    // A cream rim at the ear's tip, as raccoons have.
    p.setPen(QPen(cream, 5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath rim;
    rim.moveTo(base.x() - side * 4, base.y() - 44);
    rim.quadTo(base.x() + side * 14, base.y() - 52, base.x() + side * 30, base.y() - 36);
    p.drawPath(rim);
}

QPainterPath headShape() {
    // Round crown, cheeks that flare into fur tufts, a soft chin.
    QPainterPath head;
    // The left half mirrors the right about x 128, each x becoming 256 - x: 210 answers to 46, and
    // 232 to 24. Change both sides together.
    head.moveTo(128, 62);
    head.cubicTo(176, 62, 206, 92, 210, 132);
    head.lineTo(232, 150);  // right cheek tuft
    head.lineTo(208, 156);
    head.lineTo(222, 172);
    head.cubicTo(196, 204, 164, 220, 128, 220);
    head.cubicTo(92, 220, 60, 204, 34, 172);
    head.lineTo(48, 156);
    head.lineTo(24, 150);  // left cheek tuft
    head.lineTo(46, 132);
    head.cubicTo(50, 92, 80, 62, 128, 62);
    head.closeSubpath();
    return head;
}

// The caller has already moved the painter by the face's shift, so `centre` is a place in the
// unshifted face. `left` means left in the picture. The save and restore keep one eye's pen and
// brush from reaching the next shape.
void drawEye(QPainter& p, QPointF centre, const Face& face, bool left) {
    p.save();
    switch (face.eyes) {
        case Eyes::open:
        case Eyes::wide: {
            const qreal r = face.eyes == Eyes::wide ? 17 : 15;
            p.setPen(Qt::NoPen);
            p.setBrush(cream);
            p.drawEllipse(centre, r, r);
            const qreal pupilR = face.eyes == Eyes::wide ? 7 : 8.5;
            // The pupil's travel ends half a unit inside the rim: 15 - 8.5 - 0.5 = 6 units for an
            // open eye, 9.5 for a wide one. This holds for a gaze no longer than 1; a diagonal of
            // (1, 1) would move the pupil about 8.5 units and push it over the rim.
            const QPointF pupil =
                centre + QPointF(face.look.x() * (r - pupilR - 0.5), face.look.y() * (r - pupilR - 0.5));
            p.setBrush(nose);
            p.drawEllipse(pupil, pupilR, pupilR);
            p.setBrush(Qt::white);
            p.drawEllipse(pupil + QPointF(-pupilR * 0.35, -pupilR * 0.4), pupilR * 0.35, pupilR * 0.35);
            break;
        }
        case Eyes::happy: {
            p.setPen(QPen(cream, 6, Qt::SolidLine, Qt::RoundCap));
            QPainterPath arc;
            arc.moveTo(centre + QPointF(-12, 4));
            // The curve gets half way to its control point: with the ends at 4 and the control at
            // -14 the arch tops out at -5. `shy` and `closed` put the control below the ends
            // instead, so they hang 6 and 3.5 units deep.
            arc.quadTo(centre + QPointF(0, -14), centre + QPointF(12, 4));
            p.drawPath(arc);
            break;
        }
        case Eyes::shy: {
            p.setPen(QPen(cream, 6, Qt::SolidLine, Qt::RoundCap));
            QPainterPath arc;
            arc.moveTo(centre + QPointF(-12, -2));
            arc.quadTo(centre + QPointF(0, 10), centre + QPointF(12, -2));
            p.drawPath(arc);
            break;
        }
        case Eyes::closed: {
            p.setPen(QPen(cream, 5, Qt::SolidLine, Qt::RoundCap));
            QPainterPath arc;
            arc.moveTo(centre + QPointF(-12, 0));
            arc.quadTo(centre + QPointF(0, 7), centre + QPointF(12, 0));
            p.drawPath(arc);
            break;
        }
        case Eyes::squeeze: {
            p.setPen(QPen(cream, 6, Qt::SolidLine, Qt::RoundCap));
            const qreal side = left ? 1 : -1;  // the chevrons point at the nose
            QPainterPath chevron;
            chevron.moveTo(centre + QPointF(-10 * side, -10));
            chevron.lineTo(centre + QPointF(8 * side, 0));
            chevron.lineTo(centre + QPointF(-10 * side, 10));
            p.drawPath(chevron);
            break;
        }
        case Eyes::heart:
            p.setPen(outlinePen(3));
            p.setBrush(heartRed);
            p.drawPath(heart(centre, 15));
            break;
        case Eyes::star:
            p.setPen(outlinePen(3));
            p.setBrush(starGold);
            p.drawPath(star(centre, 19, 8));
            break;
        case Eyes::spiral: {
            p.setPen(QPen(cream, 4, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            QPainterPath spiral;
            const qreal turn = left ? 1 : -1;
            // Sixty short lines make two full turns while the radius grows from 2 to 15, the size
            // of an open eye. The right eye winds the other way.
            for (int i = 0; i <= 60; ++i) {
                const qreal t = i / 60.0;
                const qreal angle = turn * t * 4 * M_PI;
                const QPointF point = centre + QPointF(qCos(angle), qSin(angle)) * (2 + 13 * t);
                if (i == 0)
                    spiral.moveTo(point);
                else
                    spiral.lineTo(point);
            }
            p.drawPath(spiral);
            break;
        }
    }
    p.restore();
}

// `centre` lies just under the nose. `smile` and `small` share one shape at two widths, as `laugh`
// and `open` do, so a change to a shape shows in both.
void drawMouth(QPainter& p, QPointF centre, Mouth mouth) {
    p.save();
    p.setPen(outlinePen(4));
    p.setBrush(Qt::NoBrush);
    switch (mouth) {
        case Mouth::smile:
        case Mouth::small: {
            const qreal w = mouth == Mouth::smile ? 14 : 9;
            QPainterPath path;  // the raccoon's "w" smile under the nose
            path.moveTo(centre + QPointF(-w, -2));
            path.quadTo(centre + QPointF(-w / 2, 8), centre + QPointF(0, 0));
            path.quadTo(centre + QPointF(w / 2, 8), centre + QPointF(w, -2));
            p.drawPath(path);
            break;
        }
        case Mouth::open:
        case Mouth::laugh: {
            const qreal w = mouth == Mouth::laugh ? 22 : 15;
            const qreal h = mouth == Mouth::laugh ? 24 : 16;
            QPainterPath path;
            path.moveTo(centre + QPointF(-w, -2));
            // A control point at 2 * h pulls the curve down to h - 1: 23 units for a laugh, 15 for
            // an open mouth.
            path.quadTo(centre + QPointF(0, 2 * h), centre + QPointF(w, -2));
            path.closeSubpath();
            p.setBrush(nose);
            p.drawPath(path);
            p.setPen(Qt::NoPen);
            p.setBrush(tongue);
            p.drawEllipse(centre + QPointF(0, h * 0.7), w * 0.45, h * 0.3);
            break;
        }
        case Mouth::o:
            p.setBrush(nose);
            p.drawEllipse(centre + QPointF(0, 6), 8, 10);
            break;
        case Mouth::wavy: {
            QPainterPath path;
            path.moveTo(centre + QPointF(-16, 2));
            // Four pieces, each 8 wide, run from x -16 to 16. Odd ones bend up and even ones down,
            // each 3.5 units from the line at y 2.
            for (int i = 1; i <= 4; ++i)
                path.quadTo(centre + QPointF(-16 + i * 8 - 4, i % 2 ? -5 : 9), centre + QPointF(-16 + i * 8, 2));
            p.drawPath(path);
            break;
        }
    }
    p.restore();
}

// Expects a painter set to a 256-unit cell and leaves its pen and brush changed, so drawSheet()
// and drawAppIcon() wrap the call in save and restore.
void drawFace(QPainter& p, const Face& face) {
    // The whole face turns a little toward where the raccoon looks.
    const QPointF shift(face.look.x() * 13, face.look.y() * 9);

    // Ears come first, so that the head painted next covers their inner feet.
    drawEar(p, true, shift);
    drawEar(p, false, shift);

    const QPainterPath head = headShape();
    p.setPen(outlinePen(6));
    p.setBrush(fur);
    p.drawPath(head);

    p.save();
    // The head's outline stays put while the markings move, so they are clipped to it: on a look
    // to the right the mask's corner at x 206 goes to 219, past the cheek's edge near 210. The
    // clip is set before the translation, or it would move along with the markings.
    p.setClipPath(head);
    p.translate(shift);
    // Darker fur on the crown, a cream blaze above the mask.
    p.setPen(Qt::NoPen);
    p.setBrush(furShade);
    QPainterPath stripe;
    stripe.moveTo(116, 58);
    stripe.quadTo(128, 100, 140, 58);
    stripe.closeSubpath();
    p.drawPath(stripe);
    p.setBrush(cream);
    for (const qreal side : {-1.0, 1.0}) {
        QPainterPath brow;
        brow.moveTo(128 + side * 10, 112);
        // Out along a high curve and back along a lower one, which leaves a thin crescent over
        // each eye.
        brow.quadTo(128 + side * 38, 84, 128 + side * 72, 110);
        brow.quadTo(128 + side * 40, 102, 128 + side * 10, 112);
        p.drawPath(brow);
    }

    // The bandit mask: two lobes around the eyes meeting over the nose.
    QPainterPath band;
    band.moveTo(128, 120);
    band.cubicTo(108, 104, 70, 104, 50, 124);
    band.cubicTo(42, 134, 54, 160, 74, 160);
    band.cubicTo(96, 160, 110, 146, 128, 140);
    band.cubicTo(146, 146, 160, 160, 182, 160);
    band.cubicTo(202, 160, 214, 134, 206, 124);
    band.cubicTo(186, 104, 148, 104, 128, 120);
    p.setBrush(mask);
    p.drawPath(band);

    // The white muzzle.
    QPainterPath muzzle;
    muzzle.moveTo(128, 138);
    muzzle.cubicTo(160, 138, 178, 160, 174, 182);
    muzzle.cubicTo(168, 206, 88, 206, 82, 182);
    muzzle.cubicTo(78, 160, 96, 138, 128, 138);
    // Painted after the mask, so the muzzle covers the inner lower edges of its lobes.
    p.setBrush(cream);
    p.drawPath(muzzle);
    p.restore();

    // The restore above dropped the clip together with the shift, so the shift is applied again
    // for the features.
    p.save();
    p.translate(shift);
    drawEye(p, QPointF(88, 134), face, true);
    drawEye(p, QPointF(168, 134), face, false);

    if (face.blush) {
        p.setPen(Qt::NoPen);
        p.setBrush(blushPink);
        p.drawEllipse(QPointF(70, 176), 14, 8);
        p.drawEllipse(QPointF(186, 176), 14, 8);
    }

    // Nose and mouth.
    QPainterPath nosePath;
    nosePath.moveTo(116, 158);
    nosePath.quadTo(128, 152, 140, 158);
    nosePath.quadTo(140, 168, 128, 172);
    nosePath.quadTo(116, 168, 116, 158);
    p.setPen(Qt::NoPen);
    p.setBrush(nose);
    p.drawPath(nosePath);
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawEllipse(QPointF(123, 159), 4, 2.2);
    p.setPen(outlinePen(3));
    p.drawLine(QPointF(128, 172), QPointF(128, 178));
    drawMouth(p, QPointF(128, 182), face.mouth);
    p.restore();

    // Outside the shifted part, so the sparkles and the letters keep their place in the cell
    // wherever the raccoon looks.
    if (face.sparkles) {
        p.setPen(outlinePen(2.5));
        p.setBrush(starGold);
        p.drawPath(star(QPointF(36, 60), 16, 4, 4, 0));
        p.drawPath(star(QPointF(222, 84), 12, 3, 4, 0));
        p.drawPath(star(QPointF(214, 222), 10, 3, 4, 0));
        p.drawPath(star(QPointF(30, 210), 8, 2.5, 4, 0));
    }
    if (face.zzz) {
        QFont font;
        font.setPixelSize(34);
        font.setBold(true);
        p.setFont(font);
        // The letters become outlines in the default font, which is why the tool needs a
        // QGuiApplication. addText() takes the font as it is at that moment, so the smaller size
        // set in between reaches just the second letter.
        QPainterPath letters;
        letters.addText(QPointF(196, 58), font, QStringLiteral("z"));
        font.setPixelSize(24);
        letters.addText(QPointF(222, 34), font, QStringLiteral("z"));
        p.setPen(outlinePen(5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(letters);
        // The fill goes over the stroke and hides its inner half, leaving about 2.5 units of dark
        // edge around each letter.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x8f, 0xb8, 0xf0));
        p.drawPath(letters);
    }
}

QImage drawSheet(const std::array<Face, 9>& faces) {
    QImage sheet(cell * grid, cell * grid, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the transparent background has to be painted in.
    sheet.fill(Qt::transparent);
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 9; ++i) {
        p.save();
        // Cells run in reading order: face 5 is column 2, row 1, with its origin at (512, 256).
        p.translate((i % grid) * cell, (i / grid) * cell);
        // Keeps a face's drawing out of the neighbouring cells. The restore lifts this clip and
        // the translation before the next face.
        p.setClipRect(0, 0, cell, cell);
        drawFace(p, faces[static_cast<std::size_t>(i)]);
        p.restore();
    }
    return sheet;
}

std::array<Face, 9> directionFaces() {
    std::array<Face, 9> faces;
    for (int i = 0; i < 9; ++i) {
        const qreal dx = (i % grid) - 1;
        const qreal dy = (i / grid) - 1;
        const qreal length = std::hypot(dx, dy);
        Face& face = faces[static_cast<std::size_t>(i)];
        // Scaled to length 1, so a diagonal gaze goes as far as a straight one: cell 2, at the top
        // right, has (1, -1) and gets about (0.71, -0.71). The centre cell has length 0 and must
        // skip the division.
        face.look = length > 0 ? QPointF(dx / length, dy / length) : QPointF();
    }
    return faces;
}

std::array<Face, 9> reactionFaces() {
    // An entry's index is its cell in the sheet: `sleepy`, index 6, comes out at the left of the
    // bottom row. Reordering the entries moves the pictures.
    return {{
        {Eyes::happy, Mouth::smile, {}, false, false, false},   // smile
        {Eyes::heart, Mouth::open, {}, false, false, false},    // heart
        {Eyes::happy, Mouth::smile, {}, false, true, false},    // sparkles: busy tidying
        {Eyes::wide, Mouth::o, {}, false, false, false},        // wow
        {Eyes::star, Mouth::open, {}, false, false, false},     // star eyes
        {Eyes::shy, Mouth::small, {}, true, false, false},      // blush
        {Eyes::closed, Mouth::small, {}, false, false, true},   // sleepy
        {Eyes::spiral, Mouth::wavy, {}, false, false, false},   // dizzy
        {Eyes::squeeze, Mouth::laugh, {}, true, false, false},  // laugh
    }};
}

// The app icon on a 256 x 256 canvas: a rounded square in a soft blue with the smiling raccoon.
void drawAppIcon(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    // Flat colours only: every SVG reader draws them the same.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x4f, 0x8d, 0xf9));
    p.drawRoundedRect(QRectF(16, 16, 224, 224), 52, 52);
    // The lighter upper half is a rounded rectangle whose lower corners would be round as well.
    // The plain rectangle from y 72 fills them in, as their rounding starts at y 76, so the two
    // blues meet in a straight line at y 128.
    p.setBrush(QColor(0x6b, 0xa1, 0xfb));
    p.drawRoundedRect(QRectF(16, 16, 224, 112), 52, 52);
    p.drawRect(QRectF(16, 72, 224, 56));
    p.save();
    // The face drawn for a 256 px cell, shrunk a little and lowered so the ears stay inside.
    p.translate(128, 140);
    // Read the three steps from the last to the first: the cell's centre goes to the origin, is
    // scaled there, then lands at (128, 140). The crown at y 62 ends near y 83, and the left cheek
    // tuft at x 24 near x 39, well within the square.
    p.scale(0.86, 0.86);
    p.translate(-128, -128);
    drawFace(p, Face{Eyes::happy, Mouth::smile, {}, false, false, false});
    p.restore();
}

bool writeAppIcon(const QDir& folder) {
    QSvgGenerator svg;
    svg.setFileName(folder.filePath(QStringLiteral("quillmoor.svg")));
    svg.setSize(QSize(256, 256));
    svg.setViewBox(QRect(0, 0, 256, 256));
    svg.setTitle(QStringLiteral("Quillmoor"));
    {
        // The block ends the painter, which completes the SVG file before the images are made.
        QPainter p(&svg);
        drawAppIcon(p);
    }
    // Every size is painted anew from the shapes rather than scaled from a larger image. A failure
    // returns at once and leaves the sizes already written in place.
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            // Maps the 256-unit canvas onto the image, so drawAppIcon() needs no knowledge of the
            // size: at 16 px one unit is 0.0625 of a pixel.
            p.scale(size / 256.0, size / 256.0);
            drawAppIcon(p);
        }
        // arg() replaces both markers, so 48 gives "48x48".
        const QString sub = QStringLiteral("%1x%1").arg(size);
        if (!folder.mkpath(sub) || !image.save(folder.filePath(sub + QStringLiteral("/quillmoor.png")))) return false;
    }
    return true;
}

}  // namespace

// Exits with 2 for a wrong argument count, 1 when a folder or file can't be made, and 0 otherwise.
int main(int argc, char** argv) {
    // Offscreen: the tool needs fonts and painting, never a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // This constructor picks the platform plugin, so the variable must be set before it. It also
    // takes the options Qt knows out of `argc` and `argv`, and the count below sees what remains.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: quillmoor-mascot-art OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // mkpath() also succeeds for a folder that already exists, so the tool can run again over its
    // earlier output.
    if ((!folder.exists() && !QDir().mkpath(folder.path())) || !folder.mkpath(QStringLiteral("app-icon"))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    // The chain stops at the first failed step, and files written before it stay.
    const bool ok = drawSheet(directionFaces()).save(folder.filePath(QStringLiteral("raccoon-directions.png"))) &&
                    drawSheet(reactionFaces()).save(folder.filePath(QStringLiteral("raccoon-reactions.png"))) &&
                    writeAppIcon(QDir(folder.filePath(QStringLiteral("app-icon"))));
    if (!ok) {
        std::fprintf(stderr, "cannot write the sheets into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
