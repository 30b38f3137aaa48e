// SPDX-License-Identifier: GPL-3.0-or-later
#include <QColor>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include "app/app_context.h"

namespace {

// Why a line of QML breaks the house rules, or "" when it keeps them: a literal colour (hex, a
// Qt colour function, or a named colour given to any property), a literal duration, or a stock
// button or menu, whose look comes from the style instead of `Colors`.
QString offence(const QString& raw) {
    // moc reads this file too and cannot parse raw string literals, hence the escapes.
    static const QRegularExpression colourLiteral(
        QStringLiteral("[\"']#[0-9a-fA-F]{3,8}[\"']|Qt\\.(rgba|hsla|hsva|darker|lighter|tint)\\s*\\(|"
                       "(color|Color)\\s*:\\s*[\"'][a-zA-Z]+[\"']"));
    static const QRegularExpression durationLiteral(QStringLiteral("\\b(duration|interval)\\s*:\\s*[0-9]"));
    // `property: "word"`, where the word may be a colour's name ("white", "steelblue").
    static const QRegularExpression namedValue(
        QStringLiteral("(?:^|[{;]\\s*)([A-Za-z_][\\w.]*)\\s*:\\s*[\"']([a-zA-Z]+)[\"']"));
    // Properties whose words are texts or names, never colours.
    static const QStringList wordProperties{QStringLiteral("text"),        QStringLiteral("title"),
                                            QStringLiteral("name"),        QStringLiteral("objectName"),
                                            QStringLiteral("description"), QStringLiteral("placeholderText")};
    static const QStringList colourNames = QColor::colorNames();
    // A stock control made here: at the start of the line, after "{" or ";", or as a property's
    // value; "T.Button" (the template our own controls are made from) is not one.
    static const QRegularExpression stockControl(
        QStringLiteral("(?:^|[{;:]\\s*)(?<![.\\w])(Button|ToolButton|RoundButton|DelayButton|TabButton|TabBar|Menu|"
                       "MenuItem|MenuSeparator)\\s*\\{"));
    const QString line = raw.trimmed();
    if (line.startsWith(QLatin1String("//"))) return {};
    if (colourLiteral.match(line).hasMatch()) return QStringLiteral("literal colour");
    if (durationLiteral.match(line).hasMatch()) return QStringLiteral("literal duration");
    if (stockControl.match(line).hasMatch()) return QStringLiteral("stock control");
    for (auto it = namedValue.globalMatch(line); it.hasNext();) {
        const auto named = it.next();
        const QString property = named.captured(1).section(QLatin1Char('.'), -1);
        const QString word = named.captured(2).toLower();
        if (!wordProperties.contains(property) && colourNames.contains(word)) return QStringLiteral("named colour");
    }
    return {};
}

}  // namespace

// House rules every QML file of the app keeps, checked on the files as built into the app:
// colours come from `Colors` and durations from `Motion`, so the dark appearance and Reduce Motion
// reach everything; buttons and menus are our own controls, never the style's.
class QmlRulesTest : public QObject {
    Q_OBJECT

private slots:
    void rules_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("offence");
        QTest::newRow("hex") << "color: \"#ff0000\""
                             << "literal colour";
        QTest::newRow("Qt.rgba") << "border.color: Qt.rgba(0, 0, 0, 0.1)"
                                 << "literal colour";
        QTest::newRow("named colour") << "color: \"white\""
                                      << "literal colour";
        QTest::newRow("named colour on a palette role") << "palette.brightText: \"white\""
                                                        << "named colour";
        QTest::newRow("named colour, any property") << "fill: 'steelblue' // why"
                                                    << "named colour";
        QTest::newRow("inline object") << "Rectangle { border.color: Colors.clear; tint: \"Navy\" }"
                                       << "named colour";
        QTest::newRow("from Colors") << "palette.brightText: Colors.checkboxGlyph"
                                     << "";
        QTest::newRow("a text that is a colour's name") << "text: \"Red\""
                                                        << "";
        QTest::newRow("an accessible name") << "Accessible.name: \"Orange\""
                                            << "";
        QTest::newRow("transparent") << "color: \"transparent\""
                                     << "literal colour";
        QTest::newRow("other words") << "state: \"open\""
                                     << "";
        QTest::newRow("duration") << "duration: 200"
                                  << "literal duration";
        QTest::newRow("comment") << "// color: \"white\""
                                 << "";
        QTest::newRow("stock button") << "Button {"
                                      << "stock control";
        QTest::newRow("stock tool button, inline") << "RowLayout { ToolButton { text: \"x\" } }"
                                                   << "stock control";
        QTest::newRow("stock menu") << "    Menu {"
                                    << "stock control";
        QTest::newRow("stock menu item, after a semicolon") << "id: m; MenuItem { text: \"Zoom In\" }"
                                                            << "stock control";
        QTest::newRow("stock delegate as a value") << "delegate: MenuItem {}"
                                                   << "stock control";
        QTest::newRow("our own buttons") << "ProminentButton { text: \"Clean\" } BorderedButton {"
                                         << "";
        QTest::newRow("our own menu") << "AppMenu { AppMenuItem { text: \"Quit\" } AppMenuSeparator {} }"
                                      << "";
        QTest::newRow("the template our controls are made from") << "T.Button {"
                                                                 << "";
        QTest::newRow("a text naming one") << "text: \"Menu\""
                                           << "";
    }
    void rules() {
        QFETCH(QString, line);
        QFETCH(QString, offence);
        QCOMPARE(::offence(line), offence);
    }

    void noLiteralColoursOrDurations() {
        // Registering the module makes its files visible in the resources.
        quillmoor::AppContext context(std::make_unique<quillmoor::platform::ManualAppearanceSource>());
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
                const QString why = offence(lines[i]);
                if (!why.isEmpty())
                    offences << QStringLiteral("%1:%2: %3: %4").arg(path).arg(i + 1).arg(why, lines[i].trimmed());
            }
        }
        QVERIFY(files >= 4);
        QVERIFY2(offences.isEmpty(), qPrintable(offences.join(QLatin1Char('\n'))));
    }

    // The screens press, choose and open menus through the app's own controls (StyledButton's
    // looks, SegmentedControl, AppMenu), which follow the appearance and show the focus ring; the
    // stock ones of the Basic style do neither.
    void screensUseTheAppsOwnControls() {
        quillmoor::AppContext context(std::make_unique<quillmoor::platform::ManualAppearanceSource>());
        static const QRegularExpression stock(QStringLiteral(
            "^\\s*(Button|ToolButton|RoundButton|DelayButton|Menu|MenuItem|CheckBox|Switch|RadioButton|ComboBox|"
            "TabBar|TabButton)\\s*\\{"));
        int screens = 0;
        QStringList offences;
        QDirIterator it(QStringLiteral(":/qml/Quillmoor"), {QStringLiteral("*.qml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.contains(QLatin1String("/views/"))) continue;
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            ++screens;
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            for (int i = 0; i < lines.size(); ++i)
                if (stock.match(lines[i]).hasMatch())
                    offences << QStringLiteral("%1:%2: %3").arg(path).arg(i + 1).arg(lines[i].trimmed());
        }
        QVERIFY(screens >= 4);
        QVERIFY2(offences.isEmpty(), qPrintable(offences.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(QmlRulesTest)
#include "qml_rules_test.moc"
