// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include "app/app_context.h"

// House rules every QML file of the app keeps, checked on the files as built into the app:
// colours come from `Colors` and durations from `Motion`, so the dark appearance and Reduce Motion
// reach everything.
class QmlRulesTest : public QObject {
    Q_OBJECT

private slots:
    void noLiteralColoursOrDurations() {
        // Registering the module makes its files visible in the resources.
        quillmoor::AppContext context(std::make_unique<quillmoor::platform::ManualAppearanceSource>());
        // moc reads this file too and cannot parse raw string literals, hence the escapes.
        const QRegularExpression colourLiteral(
            QStringLiteral("[\"']#[0-9a-fA-F]{3,8}[\"']|Qt\\.(rgba|hsla|hsva|darker|lighter|tint)\\s*\\(|"
                           "(color|Color)\\s*:\\s*[\"'][a-zA-Z]+[\"']"));
        const QRegularExpression durationLiteral(QStringLiteral("\\b(duration|interval)\\s*:\\s*[0-9]"));
        int files = 0;
        QStringList offences;
        QDirIterator it(QStringLiteral(":/qml/Quillmoor"), {QStringLiteral("*.qml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            ++files;
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            for (int i = 0; i < lines.size(); ++i) {
                const QString line = lines[i].trimmed();
                if (line.startsWith(QLatin1String("//"))) continue;
                if (colourLiteral.match(line).hasMatch() || durationLiteral.match(line).hasMatch())
                    offences << QStringLiteral("%1:%2: %3").arg(path).arg(i + 1).arg(line);
            }
        }
        QVERIFY(files >= 4);
        QVERIFY2(offences.isEmpty(), qPrintable(offences.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(QmlRulesTest)
#include "qml_rules_test.moc"
