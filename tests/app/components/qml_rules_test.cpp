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
// button, menu or tool tip, whose look comes from the style instead of `Colors`.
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
    // The stock tool tip, made or attached ("ToolTip.text:"); `AppToolTip` is made from "T.ToolTip".
    static const QRegularExpression stockToolTip(QStringLiteral("(?<![.\\w])ToolTip\\s*(\\{|\\.\\w)"));
    const QString line = raw.trimmed();
    if (line.startsWith(QLatin1String("//"))) return {};
    if (colourLiteral.match(line).hasMatch()) return QStringLiteral("literal colour");
    if (durationLiteral.match(line).hasMatch()) return QStringLiteral("literal duration");
    if (stockControl.match(line).hasMatch()) return QStringLiteral("stock control");
    if (stockToolTip.match(line).hasMatch()) return QStringLiteral("stock tool tip");
    for (auto it = namedValue.globalMatch(line); it.hasNext();) {
        const auto named = it.next();
        const QString property = named.captured(1).section(QLatin1Char('.'), -1);
        const QString word = named.captured(2).toLower();
        if (!wordProperties.contains(property) && colourNames.contains(word)) return QStringLiteral("named colour");
    }
    return {};
}

// The lines of `source` that open a `Text` or `Label` whose `text` is bound to something other
// than a literal and that says no `textFormat`. Such an item guesses rich text from what it is
// given, so a file named "<b>x" would show as a bold "x"; every one must say its format.
QList<int> unformattedTexts(const QString& source) {
    // Comments and string contents out, lengths kept, so lines and braces can be read plainly.
    QString code = source;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char('/') && i + 1 < code.size() && code[i + 1] == QLatin1Char('/')) {
            while (i < code.size() && code[i] != QLatin1Char('\n')) code[i++] = QLatin1Char(' ');
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`')) {
            for (++i; i < code.size() && code[i] != c; ++i) {
                if (code[i] == QLatin1Char('\\')) code[i++] = QLatin1Char('x');
                if (i < code.size() && code[i] != QLatin1Char('\n')) code[i] = QLatin1Char('x');
            }
        }
    }
    static const QRegularExpression opening(QStringLiteral("(?<![.\\w])(Text|Label)\\s*\\{"));
    static const QRegularExpression property(QStringLiteral("^\\s*([A-Za-z_][\\w.]*)\\s*:(.*)$"),
                                             QRegularExpression::DotMatchesEverythingOption);
    // A string literal with nothing that could read as markup, alone after "text:" (blanked above).
    static const QRegularExpression literal(QStringLiteral("^\\s*([\"'])x*\\1\\s*$"));
    QList<int> lines;
    for (auto it = opening.globalMatch(code); it.hasNext();) {
        const auto match = it.next();
        qsizetype i = match.capturedEnd() - 1;
        int depth = 0;
        QString statement;
        bool boundText = false;
        bool format = false;
        const auto finish = [&] {
            const auto p = property.match(statement);
            statement.clear();
            if (!p.hasMatch()) return;
            if (p.captured(1) == QLatin1String("textFormat")) format = true;
            if (p.captured(1) == QLatin1String("text")) {
                const QString original = source.mid(i - p.captured(2).size(), p.captured(2).size());
                boundText = !literal.match(p.captured(2)).hasMatch() || original.contains(QLatin1Char('<')) ||
                            original.contains(QLatin1Char('&'));
            }
        };
        for (; i < code.size(); ++i) {
            const QChar c = code[i];
            if (c == QLatin1Char('{') || c == QLatin1Char('(') || c == QLatin1Char('[')) {
                if (depth++ > 0) statement += c;
                continue;
            }
            if (c == QLatin1Char('}') || c == QLatin1Char(')') || c == QLatin1Char(']')) {
                if (--depth == 0) break;
                statement += c;
                continue;
            }
            if (depth == 1 && (c == QLatin1Char('\n') || c == QLatin1Char(';'))) {
                finish();
                continue;
            }
            statement += c;
        }
        finish();
        if (boundText && !format) lines << int(source.left(match.capturedStart()).count(QLatin1Char('\n')) + 1);
    }
    return lines;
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
        QTest::newRow("stock tool tip") << "Item { ToolTip { text: \"x\" } }"
                                        << "stock tool tip";
        QTest::newRow("attached tool tip") << "ToolTip.visible: hover.hovered"
                                           << "stock tool tip";
        QTest::newRow("our own tool tip") << "AppToolTip { shown: hover.hovered; text: row.help }"
                                          << "";
        QTest::newRow("the template of our tool tip") << "sourceComponent: T.ToolTip {"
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
    void textFormats_data() {
        QTest::addColumn<QString>("qml");
        QTest::addColumn<QList<int>>("lines");
        QTest::newRow("bound, no format") << "Text {\n    text: row.name\n}" << QList<int>{1};
        QTest::newRow("bound, plain") << "Text {\n    text: row.name\n    textFormat: Text.PlainText\n}"
                                      << QList<int>{};
        QTest::newRow("a literal") << "Text { text: \"Cancel\" }" << QList<int>{};
        QTest::newRow("a literal that reads as markup") << "Text { text: \"<b>Cancel\" }" << QList<int>{1};
        QTest::newRow("a literal joined to a name") << "Text { text: \"Can't move: \" + row.problem }" << QList<int>{1};
        QTest::newRow("a label, inline, after another item")
            << "Item {\n    Rectangle {}\n    Label { font.pixelSize: 12; text: vm.path }\n}" << QList<int>{3};
        QTest::newRow("the format of a nested item is not the text's")
            << "Text {\n    text: vm.path\n    Item { property int textFormat: 1 }\n}" << QList<int>{1};
        QTest::newRow("a binding over several lines")
            << "Text {\n    text: vm.a\n        ? vm.b : \"x\"\n    textFormat: Text.StyledText\n}" << QList<int>{};
        QTest::newRow("no text at all") << "Text { color: Colors.primary }" << QList<int>{};
        QTest::newRow("names that only end in Text")
            << "CardLabel { text: vm.title }\nfoo.Text { text: x }" << QList<int>{};
        QTest::newRow("in a comment or a string")
            << "// Text { text: x }\nproperty string s: \"Text { text: x }\"" << QList<int>{};
    }
    void textFormats() {
        QFETCH(QString, qml);
        QFETCH(QList<int>, lines);
        QCOMPARE(unformattedTexts(qml), lines);
    }

    // Names of files, folders and apps and texts from the rule feed come from outside: every text
    // item says its format, so none guesses markup from a name.
    void everyBoundTextSaysItsFormat() {
        quillmoor::AppContext context(std::make_unique<quillmoor::platform::ManualAppearanceSource>());
        QStringList offences;
        QDirIterator it(QStringLiteral(":/qml/Quillmoor"), {QStringLiteral("*.qml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            for (const int line : unformattedTexts(QString::fromUtf8(file.readAll())))
                offences << QStringLiteral("%1:%2").arg(path).arg(line);
        }
        QVERIFY2(offences.isEmpty(), qPrintable(offences.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(QmlRulesTest)
#include "qml_rules_test.moc"
