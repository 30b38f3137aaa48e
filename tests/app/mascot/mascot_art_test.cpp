// SPDX-License-Identifier: GPL-3.0-or-later
// Re-draws the raccoon sheets with the art tool and checks what the views rely on: 3 x 3 square
// cells of 256 px, each holding a drawing, on a transparent background; and the app icon's files.

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class MascotArtTest : public QObject {
    Q_OBJECT

private slots:
    void sheetsHaveNineDrawnCells() {
        QTemporaryDir out;
        QVERIFY(out.isValid());
        QProcess tool;
        tool.start(QStringLiteral(QUILLMOOR_MASCOT_ART_TOOL), {out.path()});
        QVERIFY(tool.waitForFinished(60'000));
        QCOMPARE(tool.exitCode(), 0);

        for (const char* name : {"raccoon-directions.png", "raccoon-reactions.png"}) {
            const QImage sheet(out.filePath(QString::fromLatin1(name)));
            QCOMPARE(sheet.size(), QSize(768, 768));
            QVERIFY(sheet.hasAlphaChannel());
            QCOMPARE(qAlpha(sheet.pixel(0, 0)), 0);
            for (int index = 0; index < 9; ++index) {
                const QImage cell = sheet.copy((index % 3) * 256, (index / 3) * 256, 256, 256);
                int opaque = 0;
                for (int y = 0; y < 256; y += 4) {
                    for (int x = 0; x < 256; x += 4) opaque += qAlpha(cell.pixel(x, y)) > 200 ? 1 : 0;
                }
                QVERIFY2(opaque > 1000, qPrintable(QStringLiteral("%1 cell %2 is nearly empty").arg(name).arg(index)));
            }
        }
        // The app icon: scalable, and each hicolor size exactly that size.
        QVERIFY(QFileInfo(out.filePath(QStringLiteral("app-icon/quillmoor.svg"))).size() > 1000);
        for (const int size : {16, 32, 48, 256, 512}) {
            const QImage icon(out.filePath(QStringLiteral("app-icon/%1x%1/quillmoor.png").arg(size)));
            QCOMPARE(icon.size(), QSize(size, size));
        }
    }
};

QTEST_MAIN(MascotArtTest)
#include "mascot_art_test.moc"
