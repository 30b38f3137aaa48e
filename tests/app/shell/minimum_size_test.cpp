// SPDX-License-Identifier: GPL-3.0-or-later
// Every section in the main window at its smallest (900 × 600) and at the size it opens at, light and dark, on a home
// with something of every kind: each column header's labels shown whole over its rows' figures, each figure whole, and
// nothing drawn past the card it sits in or the window's edge.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <functional>

#include "app/shell/shell_model.h"
#include "app/views/apps/apps_page_model.h"
#include "app/views/apps/apps_rules.h"
#include "app/views/duplicates/duplicates_screen_model.h"
#include "app/views/explore/explore_model.h"
#include "app/views/explore/explore_rules.h"
#include "app/views/largefiles/large_file_rows.h"
#include "app/views/largefiles/large_files_model.h"
#include "core/session/quillmoor_session.h"
#include "qml_harness.h"
#include "test_session.h"

using namespace quillmoor;
using namespace quillmoor::testing;
using quillmoor::shell::Section;

namespace {

constexpr std::int64_t GB = 1'000'000'000;
constexpr std::int64_t MB = 1'000'000;

// The window's smallest size and the size it opens at, as MainWindow.qml sets them.
constexpr QSize smallest{900, 600};
constexpr QSize opening{1080, 720};

std::string write(const std::string& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
    QFile file(QString::fromStdString(path));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// A home with something for every section: findings to clean, a measured disk, large files, a
// size tree, copies of files, and apps with long names, old and never opened.
struct EveryKindOfHome {
    EveryKindOfHome()
        : t([this](QuillmoorSession::Deps& d) {
              d.measure = [this](const QuillmoorSession::MeasureRequest&) {
                  return std::optional(QuillmoorSession::Measured{t.storage.get(), t.apps, std::nullopt, {}});
              };
              d.inventory = [apps = inventory](const QuillmoorSession::InventoryRequest&) {
                  return std::optional(*apps);
              };
          }) {
        const std::string& h = t.home;
        const Date now = Date::now();
        const std::string northwind = "Northwind-Cartography-Studio-Community-Edition-2024.3.1-x86_64.AppImage";
        AppInfo notes;
        notes.bundle = AppBundle{write(h + "/Applications/Notes.app/Contents/MacOS/Notes", "n"), "tld.maker.Notes",
                                 "Notes", 9'500'000};
        notes.lastOpened = now.adding(-3600);
        notes.data = {DataLocation{DataLocationKind::applicationSupport, h + "/.local/share/notes", 2 * GB},
                      DataLocation{DataLocationKind::caches, h + "/.cache/notes", 480 * MB}};
        AppInfo map;
        map.bundle = AppBundle{write(h + "/Applications/" + northwind, "m"), std::nullopt, northwind, 182'400'000};
        map.bundle.desktop = DesktopFacts{AppSource::appImage,
                                          h + "/.local/share/applications/northwind.desktop",
                                          map.bundle.path,
                                          {},
                                          "",
                                          "",
                                          {},
                                          false};
        map.lastOpened = now.adding(-400 * 86'400.0);
        AppInfo old;
        old.bundle = AppBundle{write(h + "/Applications/Old.app/Contents/MacOS/Old", "o"), "tld.maker.Old", "Old",
                               12'345'678'900};
        *inventory = {notes, map, old};

        ScanExtras& e = t.extras;
        const auto file = [&](const std::string& relative, std::int64_t bytes, FileKind kind) {
            return BigFile{write(h + "/" + relative, "x"), bytes, Date::fromUnix(1'700'000'000), kind};
        };
        e.topFiles = {file("Videos/holiday-in-the-mountains-with-the-whole-family-2023.mkv", 6 * GB, FileKind::video),
                      file("Downloads/debian-12.4.0-amd64-DVD-1.iso", 3'900 * MB, FileKind::installer),
                      file("Backups/photos-2019-2024.zip", 1'234 * MB, FileKind::archive)};
        e.tree = {h,
                  80 * GB,
                  {{h + "/Videos", 40 * GB, {{e.topFiles[0].path, 6 * GB, {}}}},
                   {h + "/Downloads", 20 * GB, {{e.topFiles[1].path, 3'900 * MB, {}}}},
                   {h + "/a-folder-with-a-rather-long-name-for-its-row-in-the-list", 10 * GB, {}},
                   {h + "/.cache", 4 * GB, {{h + "/.cache/pip", 3 * GB, {}}}},
                   {h + "/Backups", 1'234 * MB, {{e.topFiles[2].path, 1'234 * MB, {}}}}}};
        for (const auto& node : e.tree.children) QDir().mkpath(QString::fromStdString(node.path));
        e.kinds[FileKind::video] = {14, 9 * GB, e.topFiles[0]};
        e.kinds[FileKind::installer] = {2, 3'900 * MB, e.topFiles[1]};
        e.kinds[FileKind::document] = {900, GB, std::nullopt};
        e.codeProjects = 2 * GB;
        e.codeProjectCount = 3;

        StorageSnapshot s;
        s.total = 500 * GB;
        s.used = 300 * GB;
        s.categories = {{CategoryID::documents, 40 * GB},  {CategoryID::applications, 12 * GB},
                        {CategoryID::systemData, 60 * GB}, {CategoryID::system, 9 * GB},
                        {CategoryID::developer, 6 * GB},   {CategoryID::otherUsers, 0},
                        {CategoryID::free, 200 * GB}};
        s.pieces = {{PieceID::dockerVMs, 8 * GB, false},
                    {PieceID::caches, 4'378 * MB, false},
                    {PieceID::reserved, 25 * GB, false}};
        t.storage.set(s);
        t.apps = {notes.bundle, map.bundle, old.bundle};
        t.disk.set(DiskInfo{500 * GB, 200 * GB});

        // Copies for the duplicates search: the same bytes in Pictures and Downloads.
        const QByteArray photo(1'300'000, 'p');
        write(h + "/Pictures/beach-at-sunset-from-the-lighthouse-cliff.jpg", photo);
        write(h + "/Downloads/beach-at-sunset-from-the-lighthouse-cliff.jpg", photo);

        // Caches that Cleanup lists under three findings, and some it does not list: System Data's
        // line for them says four figures.
        auto hits = t.sampleHits();
        hits.push_back(t.hit("tools", ".cache/node-gyp", 120 * MB));
        hits.push_back(t.hit("downloads", ".cache/partial-downloads", 30 * MB));
        t.scan(hits);
    }

    // Declared before the session, which may ask for it as it starts.
    std::shared_ptr<std::vector<AppInfo>> inventory = std::make_shared<std::vector<AppInfo>>();
    TestSession t;
};

QRectF sceneRect(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

bool isType(const QObject* object, const char* qmlType) {
    for (const QMetaObject* m = object->metaObject(); m; m = m->superClass())
        if (QString::fromLatin1(m->className()).startsWith(QLatin1String(qmlType) + QLatin1String("_QMLTYPE_")))
            return true;
    return false;
}

bool shown(const QQuickItem* item) {
    return item->isVisible() && item->opacity() > 0 && item->width() > 0 && item->height() > 0;
}

QString describe(const QQuickItem* item) {
    const QString text = item->property("text").toString();
    return QStringLiteral("%1 \"%2\"")
        .arg(item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : item->objectName(),
             text.left(40));
}

// A byte count, or a size's stand-ins: shown whole wherever it is.
bool isFigure(const QString& text) {
    static const QRegularExpression figure(
        QStringLiteral("^(\\d[\\d.,]*[\\s\u00A0]?(bytes?|KB|MB|GB|TB)|\u2014|Shortcut)$"));
    return figure.match(text).hasMatch();
}

// The byte counts a sentence or a button says.
QStringList figuresIn(const QString& text) {
    static const QRegularExpression figure(QStringLiteral("\\d[\\d.,]*[\\s\u00A0](bytes?|KB|MB|GB|TB)\\b"));
    QStringList found;
    for (auto it = figure.globalMatch(text); it.hasNext();) found << it.next().captured();
    return found;
}

// A text cut short that loses a byte count it says: on one line, what its ellipsis leaves must
// still hold every count; a wrapped text cut short may have lost one anywhere.
bool cutsAFigure(const QQuickItem* text) {
    const QString full = text->property("text").toString();
    const QStringList figures = figuresIn(full);
    if (figures.isEmpty() || !text->property("truncated").toBool()) return false;
    if (text->property("lineCount").toInt() > 1) return true;
    const QString shown = QFontMetricsF(text->property("font").value<QFont>())
                              .elidedText(full, Qt::TextElideMode(text->property("elide").toInt()), text->width());
    return std::any_of(figures.begin(), figures.end(), [&](const QString& f) { return !shown.contains(f); });
}

// What is drawn past the edges it must keep within: the screen's, then those of each card and
// of each list; texts cut without an ellipsis or by a rounding, and figures cut at all. What a drawing clips to its
// own shape (a bar's rounded ends) is cut on purpose: only the clipping item must keep within.
void overruns(const QQuickItem* item, QRectF bounds, QStringList& found, bool clippedByDrawing = false) {
    if (!shown(item)) return;
    const QRectF rect = sceneRect(item);
    if (!clippedByDrawing && (rect.left() < bounds.left() - 1 || rect.right() > bounds.right() + 1))
        found << QStringLiteral("%1 at x %2..%3 past %4..%5")
                     .arg(describe(item))
                     .arg(rect.left())
                     .arg(rect.right())
                     .arg(bounds.left())
                     .arg(bounds.right());
    if (item->inherits("QQuickText")) {
        const QString text = item->property("text").toString();
        const bool elides = item->property("elide").toInt() != Qt::ElideNone;
        const bool wraps = item->property("wrapMode").toInt() != 0;
        const bool squeezed = item->width() + 0.5 < item->implicitWidth();
        if (!text.isEmpty() && squeezed && !elides && !wraps) found << describe(item) + QStringLiteral(" cut");
        // Given its width less a fraction of a pixel (a layout rounding it down): "Cache" reads "C…e".
        if (elides && !wraps && item->property("truncated").toBool() && item->implicitWidth() - item->width() < 1.0)
            found << describe(item) + QStringLiteral(" cut by a rounding");
        if (isFigure(text) && (squeezed || item->property("truncated").toBool()))
            found << describe(item) + QStringLiteral(" a figure cut");
        else if (cutsAFigure(item))
            found << describe(item) + QStringLiteral(" cut with its figure");
    }
    if (isType(item, "Card") || item->inherits("QQuickFlickable")) bounds = bounds.intersected(rect);
    clippedByDrawing = clippedByDrawing || (item->clip() && !item->inherits("QQuickFlickable"));
    for (const QQuickItem* child : item->childItems()) overruns(child, bounds, found, clippedByDrawing);
}

// Each column header's labels whole and apart, and under each label with a width of its own, in
// every row the list shows, a text lined up with it: figures under a right-aligned label end where
// it ends, and are whole.
void headersOverTheirColumns(QQuickItem* screen, QStringList& found) {
    for (auto* header : QmlHarness::findAllNow(screen, "columnHeader")) {
        QList<QQuickItem*> labels;
        for (auto* child : header->childItems())
            if (child->inherits("QQuickText") && shown(child)) labels << child;
        if (labels.isEmpty()) {
            found << QStringLiteral("a column header without labels");
            continue;
        }
        for (int i = 0; i < labels.size(); ++i) {
            if (labels[i]->width() + 0.5 < labels[i]->implicitWidth()) found << describe(labels[i]) + " cut";
            if (i > 0 && sceneRect(labels[i - 1]).right() > sceneRect(labels[i]).left())
                found << describe(labels[i]) + " over " + describe(labels[i - 1]);
        }
        // The list under the header: the card's first list.
        const QQuickItem* card = header;
        while (card && !isType(card, "Card")) card = card->parentItem();
        QQuickItem* list = nullptr;
        QList<QQuickItem*> queue{const_cast<QQuickItem*>(card)};
        while (!list && !queue.isEmpty()) {
            auto* item = queue.takeFirst();
            if (item && item->inherits("QQuickListView")) list = item;
            if (item) queue.append(item->childItems());
        }
        if (!list) {
            found << QStringLiteral("no list under the header of ") + describe(labels.first());
            continue;
        }
        const QRectF view = sceneRect(list);
        int rows = 0;
        auto* content = list->property("contentItem").value<QQuickItem*>();
        for (auto* row : content->childItems()) {
            const QRectF place = sceneRect(row);
            if (!shown(row) || place.top() < view.top() || place.bottom() > view.bottom()) continue;
            QList<QQuickItem*> texts;
            QList<QQuickItem*> walk{row};
            while (!walk.isEmpty()) {
                auto* item = walk.takeFirst();
                if (!shown(item)) continue;
                if (item->inherits("QQuickText") && !item->property("text").toString().isEmpty()) texts << item;
                walk.append(item->childItems());
            }
            if (texts.isEmpty()) continue;
            ++rows;
            for (int i = 1; i < labels.size(); ++i) {
                const bool right = labels[i]->property("horizontalAlignment").toInt() == Qt::AlignRight;
                const QRectF label = sceneRect(labels[i]);
                const bool lined = std::any_of(texts.begin(), texts.end(), [&](QQuickItem* text) {
                    const QRectF r = sceneRect(text);
                    if (right)
                        return std::abs(r.right() - label.right()) <= 1.5 && r.width() + 0.5 >= text->implicitWidth();
                    return std::abs(r.left() - label.left()) <= 1.5;
                });
                if (!lined)
                    found << QStringLiteral("nothing under %1 in the row of %2")
                                 .arg(describe(labels[i]), describe(texts.first()));
            }
        }
        if (rows == 0) found << QStringLiteral("no rows under the header of ") + describe(labels.first());
    }
}

// Every row's last-opened cell has its answer: none still shows the "checking" placeholder.
bool lastOpenedAnswered(const LargeFileRows& rows) {
    for (int i = 0; i < rows.count(); ++i)
        if (rows.value(i, LargeFileRows::useLook).toString() == QLatin1String("checking")) return false;
    return rows.count() > 0;
}

// The apps' rows say the sizes of the whole inventory (their data as well as their bundles).
bool appSizesCame(const QAbstractItemModel& rows, const std::vector<AppInfo>& inventory) {
    QStringList wanted;
    for (const auto& app : inventory) wanted << AppsRules::sizeText(app);
    QStringList shown;
    for (int i = 0; i < rows.rowCount(); ++i)
        shown << rows.data(rows.index(i, 0), rows.roleNames().key("total", -1)).toString();
    wanted.sort();
    shown.sort();
    return shown == wanted;
}

// The hole's texts inside the inner ring with a gap: every corner of the box each one draws
// lies at least 2 px inside the ring's inner edge.
void insideTheHole(QQuickItem* screen, QStringList& found) {
    QQuickItem* chart = QmlHarness::findAllNow(screen, "ringChart").value(0);
    QQuickItem* centre = QmlHarness::findAllNow(screen, "mapCentre").value(0);
    if (!chart || !centre) {
        found << QStringLiteral("no ring chart");
        return;
    }
    const QRectF ring = sceneRect(chart);
    const double edge = std::min(ring.width(), ring.height()) / 2 * chart->property("innerRadius").toDouble();
    for (const QQuickItem* text : centre->childItems()) {
        if (!text->inherits("QQuickText") || !shown(text) || text->property("text").toString().isEmpty()) continue;
        const QRectF box = sceneRect(text);
        const double width = text->property("contentWidth").toDouble();
        const QRectF drawn(box.center().x() - width / 2, box.top(), width, text->property("contentHeight").toDouble());
        for (const QPointF corner : {drawn.topLeft(), drawn.topRight(), drawn.bottomLeft(), drawn.bottomRight()}) {
            const QPointF away = corner - ring.center();
            const double distance = std::hypot(away.x(), away.y());
            if (distance > edge - 2) {
                found << QStringLiteral("%1 %2 px from the middle, the ring at %3")
                             .arg(describe(text))
                             .arg(distance, 0, 'f', 1)
                             .arg(edge, 0, 'f', 1);
                break;
            }
        }
    }
}

// What `check` finds wrong, measured after each layout pass and what it left for after it (a
// column header's new columns), until nothing is wrong or the wait gives up on what still is.
QStringList faultsOnceLaidOut(QmlHarness& h, const std::function<void(QStringList&)>& check) {
    QStringList found;
    (void)waitFor([&] {
        h.view().grabWindow();
        QCoreApplication::processEvents();
        found.clear();
        check(found);
        return found.isEmpty();
    });
    return found;
}

}  // namespace

class MinimumSizeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Icons, desktop entries and recent files come from the test's own empty folders.
        for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            qputenv(name, QFile::encodeName(desktop.filePath(QString::fromLatin1(name))));
    }

    void everySectionAtTheSmallestAndOpeningWindow_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("smallest") << smallest;
        QTest::newRow("opening") << opening;
    }
    void everySectionAtTheSmallestAndOpeningWindow() {
        QFETCH(QSize, size);
        EveryKindOfHome home;
        QStringList failures;
        for (const bool dark : {false, true}) {
            QmlHarness h({.dark = dark, .reduceMotion = true, .accent = std::nullopt});
            QVERIFY2(h.load(QStringLiteral("AppShell { width: %1; height: %2 }").arg(size.width()).arg(size.height())),
                     qPrintable(h.warnings().join('\n')));
            QCOMPARE(h.view().width(), size.width());
            auto* shell = h.root()->property("shell").value<ShellModel*>();
            QVERIFY(shell);
            shell->setAccess(int(nav::Access::granted));
            shell->setSession(home.t.session.get());
            const struct {
                Section section;
                const char* screen;
                const char* ready;  // shown once the screen has what it shows
            } sections[] = {
                {Section::overview, "overviewScreen", "heroCard"},
                {Section::cleanup, "cleanupScreen", "findingLine"},
                {Section::storage, "storageScreen", "category_documents"},
                {Section::apps, "appsScreen", "appRow-2"},
                {Section::largeFiles, "largeFilesScreen", "tick-2"},
                {Section::duplicates, "duplicatesScreen", "duplicateSets"},
                {Section::explore, "exploreScreen", "ringChart"},
            };
            for (const auto& s : sections) {
                shell->setSection(int(s.section));
                QVERIFY2(h.item(s.screen), s.screen);
                auto* screen = h.item(s.screen);
                if (s.section == Section::duplicates && !h.item("duplicateSets")->isVisible()) {
                    QVERIFY(QMetaObject::invokeMethod(screen->property("model").value<QObject*>(), "search"));
                }
                if (s.section == Section::apps) {
                    auto* apps = screen->property("model").value<AppsPageModel*>();
                    QTRY_VERIFY(apps && appSizesCame(*apps->rows(), *home.inventory));
                    apps->select(apps->rows()->key(1));
                }
                QTRY_VERIFY2(h.item(s.ready)->isVisible(), s.ready);
                if (s.section == Section::duplicates) {
                    auto* duplicates = screen->property("model").value<DuplicatesScreenModel*>();
                    QTRY_COMPARE(duplicates->sets()->count(), 1);
                }
                // Something ticked, so the footers say a figure.
                const QString cache = ExploreRules::rowKey(home.t.home + "/.cache");
                const QString film = ExploreRules::rowKey(home.t.extras.topFiles[0].path);
                if (s.section == Section::explore) {
                    auto* explore = screen->property("model").value<ExploreModel*>();
                    if (explore->selectionCount() == 0) explore->toggle(cache);
                    QTRY_VERIFY(explore->ready() && explore->selectionCount() == 1);
                }
                if (s.section == Section::largeFiles) {
                    auto* files = screen->property("model").value<LargeFilesModel*>();
                    if (!files->movable()) files->toggle(film);
                    QTRY_VERIFY(files->movable() && lastOpenedAnswered(*files->rows()));
                }
                QStringList found = faultsOnceLaidOut(h, [&](QStringList& faults) {
                    overruns(screen, sceneRect(screen), faults);
                    headersOverTheirColumns(screen, faults);
                    if (s.section == Section::explore) insideTheHole(screen, faults);
                });
                h.shoot(QStringLiteral("minimum"),
                        QString::fromLatin1(s.screen) + (size == smallest ? QString() : QStringLiteral("-opening")));
                // System Data's rows, whose sentences hold figures.
                if (s.section == Section::storage) {
                    QVERIFY(h.click("category_systemData"));
                    QTRY_VERIFY(h.item("piecesCard")->isVisible());
                    QTRY_VERIFY(!h.item("storageStack")->property("busy").toBool());
                    const QStringList rows =
                        faultsOnceLaidOut(h, [&](QStringList& faults) { overruns(screen, sceneRect(screen), faults); });
                    h.shoot(QStringLiteral("minimum"),
                            QStringLiteral("systemData") + (size == smallest ? QString() : QStringLiteral("-opening")));
                    found << rows;
                    QVERIFY(h.click("storageBack"));
                }
                // Every fault in the log, the first of each screen in the failure (which is cut short).
                const QString where = QString::fromLatin1(s.screen) + (dark ? " dark" : " light");
                for (const auto& fault : found) qWarning().noquote() << where << fault;
                if (!found.isEmpty()) failures << where + ": " + found.first();
            }
            shell->setSession(nullptr);
            QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("\n"))));
    }

private:
    QTemporaryDir desktop;
};

QTEST_MAIN(MinimumSizeTest)
#include "minimum_size_test.moc"
