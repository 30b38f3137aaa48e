// SPDX-License-Identifier: GPL-3.0-or-later
// Names from outside as the screens show them: the display rule as a table, and the screens that
// list files over a home whose files have hostile names, read from the text items they render.
#include "test_support/hostile_names.h"

#include <unistd.h>

#include <QQuickItem>
#include <QTest>
#include <filesystem>

#include "app/components/text/shown_name.h"
#include "app/views/explore/explore_model.h"
#include "app/views/largefiles/large_files_model.h"
#include "qml_harness.h"
#include "support/path_text.h"
#include "test_session.h"

using namespace quillmoor;
using namespace quillmoor::testing;

namespace {

constexpr std::int64_t MB = 1'000'000;

// Every visible text item under `item`.
void texts(QQuickItem* item, QList<QQuickItem*>& out) {
    for (auto* child : item->childItems()) {
        if (!child->isVisible()) continue;
        if (qstrcmp(child->metaObject()->className(), "QQuickText") == 0) out << child;
        texts(child, out);
    }
}

// What is wrong with how `root` shows the hostile names: a name missing, or a text item that
// reads one as markup or shows a raw line feed or direction override.
QStringList faults(QQuickItem* root) {
    QList<QQuickItem*> items;
    texts(root, items);
    QStringList out;
    for (const auto& name : hostileNames()) {
        const QString shown = shownName(displayText(name));
        const bool found = std::any_of(items.begin(), items.end(), [&](QQuickItem* t) {
            const QString text = t->property("text").toString();
            const int format = t->property("textFormat").toInt();
            return format == 0 ? text.contains(shown) : text.contains(markupEscaped(shown));
        });
        if (!found) out << QStringLiteral("not shown: %1").arg(shown);
    }
    for (auto* t : items) {
        const QString text = t->property("text").toString();
        const int format = t->property("textFormat").toInt();  // 0 plain, 4 styled
        const bool markupLike = text.contains(QLatin1String("<h1>")) || text.contains(QLatin1String("<b>bold"));
        if (markupLike && format != 0) out << QStringLiteral("read as markup: %1").arg(text);
        if (text.contains(QChar(u'\u202E')) || (format == 0 && text.contains(QLatin1String("line\nfeed"))))
            out << QStringLiteral("raw control: %1").arg(text);
    }
    return out;
}

// Removes the files at the end: a name that is not UTF-8 is beyond QTemporaryDir's own removal.
struct Unlinker {
    std::vector<std::string> paths;
    ~Unlinker() {
        for (const auto& path : paths) ::unlink(path.c_str());
    }
};

// The hostile files in the home, with their sizes, as the scan reports them: a tree for the
// map and the largest files.
std::vector<std::string> hostileHome(TestSession& t) {
    const auto paths = makeHostileFiles(t.home);
    std::vector<SizeNode> children;
    std::int64_t total = 0;
    std::int64_t bytes = 9000 * MB;
    t.extras.topFiles.clear();
    for (const auto& path : paths) {
        children.push_back(SizeNode{path, bytes, {}});
        t.extras.topFiles.push_back(BigFile{path, bytes, Date::fromUnix(1'700'000'000), FileKind::video});
        total += bytes;
        bytes -= 1000 * MB;
    }
    t.extras.tree = SizeNode{t.home, total, std::move(children)};
    t.scan({});
    return paths;
}

}  // namespace

class HostileNamesTest : public QObject {
    Q_OBJECT

private slots:
    void shownNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "report.pdf"
                               << "report.pdf";
        QTest::newRow("markup stays text") << "<b>bold & <i>it.iso"
                                           << "<b>bold & <i>it.iso";
        QTest::newRow("line feed and tab") << "a\nb\tc" << u"a\u21B5b\u21E5c"_qs;
        QTest::newRow("other controls") << QStringLiteral("nul%1 del%2 sep%3").arg(QChar(0), QChar(0x7F), QChar(0x2028))
                                        << "nul[U+0000] del[U+007F] sep[U+2028]";
        QTest::newRow("an override shows as its code") << u"invoice\u202Egpj.exe"_qs << "invoice[U+202E]gpj.exe";
        QTest::newRow("an isolate's end cannot close ours") << u"x\u2069\u202Ey"_qs << "x[U+2069][U+202E]y";
        QTest::newRow("right-to-left letters are isolated")
            << u"\u05E9\u05DC\u05D5\u05DD 2.txt"_qs << u"\u2068\u05E9\u05DC\u05D5\u05DD 2.txt\u2069"_qs;
        QTest::newRow("shown twice is shown once") << u"\u2068\u05E9.txt\u2069"_qs << u"\u2068\u05E9.txt\u2069"_qs;
        QTest::newRow("not UTF-8") << displayText("caf\xe9.bin") << u"caf\uFFFD.bin"_qs;
    }
    void shownNames() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(shownName(name), shown);
    }

    // The large files list and its confirmation sheet show each hostile name as it is.
    void largeFiles() {
        TestSession t;
        const Unlinker files{hostileHome(t)};
        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("LargeFilesScreen { width: 900; height: 900 }")),
                 qPrintable(h.warnings().join('\n')));
        auto* model = h.root()->property("model").value<LargeFilesModel*>();
        QVERIFY(model);
        model->setHomeTrash(t.trash.homeFolder());
        h.root()->setProperty("session", QVariant::fromValue<QObject*>(t.session.get()));
        QTRY_COMPARE(model->listed().size(), hostileNames().size());
        QTest::qWait(300);
        QStringList found = faults(h.root());
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
        for (const bool dark : {false, true}) {
            h.setAppearance({.dark = dark, .reduceMotion = false, .accent = std::nullopt});
            QTest::qWait(200);
            h.shoot("hostile", "largefiles");
        }
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // The map's list, its crumbs and its hover line.
    void explore() {
        TestSession t;
        const Unlinker files{hostileHome(t)};
        const auto& paths = files.paths;
        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("ExploreScreen { width: 900; height: 900 }")),
                 qPrintable(h.warnings().join('\n')));
        auto* model = h.root()->property("model").value<ExploreModel*>();
        QVERIFY(model);
        h.root()->setProperty("hasAccess", true);
        h.root()->setProperty("session", QVariant::fromValue<QObject*>(t.session.get()));
        model->settle();
        QVERIFY(model->hasTree());
        QTest::qWait(300);
        QStringList found = faults(h.root());
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
        // The hover line is a styled sentence: the name in it is escaped.
        const auto& arcs = model->segments();
        const auto markup = std::find_if(arcs.begin(), arcs.end(), [&](const auto& s) { return s.path == paths[1]; });
        QVERIFY(markup != arcs.end());
        model->pointChart(int(markup - arcs.begin()));
        QTest::qWait(100);
        auto* hover = h.find("hoverLine");
        QVERIFY(hover);
        QVERIFY2(hover->property("text").toString().contains(QLatin1String("&lt;b&gt;bold &amp; &lt;i&gt;it.iso")),
                 qPrintable(hover->property("text").toString()));
        for (const bool dark : {false, true}) {
            h.setAppearance({.dark = dark, .reduceMotion = false, .accent = std::nullopt});
            QTest::qWait(200);
            h.shoot("hostile", "explore");
        }
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }
};

QTEST_MAIN(HostileNamesTest)
#include "hostile_names_test.moc"
