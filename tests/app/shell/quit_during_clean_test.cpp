// SPDX-License-Identifier: GPL-3.0-or-later
// "Quit Quillmoor" chosen from the window menu while a clean moves 1,000 items to the Trash, in a
// child process of this program on a home of its own: the quit lets the item in flight and the
// batch's undo record finish, and a free-space reading stuck on a FIFO (a hung mount) does not hold
// up the exit.

#include <fcntl.h>
#include <qcoro/qcorotask.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include "app/app_context.h"
#include "app/shell/app_delegate.h"
#include "app/shell/application.h"
#include "app/shell/quit_handler.h"
#include "app/shell/screen_stores.h"
#include "app/tray/free_space.h"
#include "core/clean/cleaner.h"
#include "core/scan/scan_queues.h"
#include "platform/gui/appearance_source.h"
#include "platform/support_folder.h"
#include "platform/user_defaults.h"
#include "test_support/run_program.h"

using namespace quillmoor;

namespace {

constexpr const char* childArgument = "--quit-during-clean";
constexpr int itemCount = 1000;
constexpr int quitAfter = 100;  // items done when the menu's quit is chosen
constexpr const char* quitMark = "quit chosen at ";

std::int64_t monotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString itemPath(const QString& home, int i) {
    return home + QStringLiteral("/stuff/item-%1").arg(i);
}

QByteArray itemContent(int i) {
    return QByteArray("item ") + QByteArray::number(i) + QByteArray(i % 97, '.');
}

QCoro::Task<void> cleanAll(Cleaner cleaner, std::vector<CleanItem> items, Cleaner::Progress progress) {
    const CleanReport report = co_await cleaner.clean(std::move(items), std::move(progress));
    std::printf("clean ended: %zu not cleaned%s\n", report.failures.size(),
                report.ledgerError ? ", ledger not saved" : "");
    std::fflush(stdout);
}

// The child: the main window with the orderly quit behind its menu, a free-space poller whose
// reading never returns, and a clean of every item under home/stuff; the menu's quit is chosen
// from the GUI thread once `quitAfter` items are done.
int runChild(int argc, char** argv, const std::string& root) {
    ::alarm(60);  // a hung exit ends as a failure, never as a hung test
    ::setenv("HOME", (root + "/home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
    const std::string home = root + "/home";

    QApplication app(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    const auto scanQueues = std::make_shared<ScanQueues>();
    std::shared_ptr<const Cleaner> cleaner;
    QuitHandler quit(QuitHandler::Steps{[scanQueues] { scanQueues->cancelAll(); },
                                        std::chrono::seconds(10),
                                        nullptr,
                                        {},
                                        [&cleaner] { return cleaner; }});

    FreeSpace::Deps spaceDeps;
    spaceDeps.home = home;
    spaceDeps.measure = [fifo = root + "/stuck.fifo"](const std::string&) {
        const int fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);  // no writer ever comes
        if (fd >= 0) ::close(fd);
        return DiskInfo{};
    };
    spaceDeps.volumeName = [] { return std::optional<std::string>(); };
    FreeSpace freeSpace(spaceDeps);
    freeSpace.start();

    AppContext context(std::make_unique<platform::ManualAppearanceSource>());
    QQmlApplicationEngine engine;
    stockScreenStores(context);
    context.install(engine);
    engine.setInitialProperties({{QStringLiteral("visible"), false}});
    engine.load(QUrl(QString::fromLatin1(mainWindowUrl)));
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (!window) return 3;
    const auto defaults = platform::UserDefaults::inMemory();
    AppDelegate::Hooks hooks;
    hooks.quit = [&quit] { quit.requestQuit(); };
    AppDelegate delegate(engine, *window, *defaults, std::move(hooks));
    // The window menu is made when it first opens.
    QObject* menuButton = window->findChild<QObject*>(QStringLiteral("windowMenuButton"));
    if (!menuButton || !QMetaObject::invokeMethod(menuButton, "clicked")) return 4;
    QObject* quitItem = nullptr;
    for (QObject* child : window->findChildren<QObject*>()) {
        if (child->property("text").toString() == QStringLiteral("Quit Quillmoor") &&
            child->metaObject()->indexOfSignal("triggered()") >= 0)
            quitItem = child;
    }
    if (!quitItem) return 4;

    GateEnvironment gateEnv;
    gateEnv.appRoots = std::vector<std::string>{home + "/Applications"};
    gateEnv.isReadOnly = [](const std::string&) { return false; };
    const platform::Trash trash;
    CleanerActions actions;
    // A little time per move, so that the quit lands with most of the batch still to go.
    actions.moveToTrash = [trash](const GateTarget& target, const platform::Trash::BeforeMove& journal) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        return trash.moveToTrash(target.path, {target.device, target.inode}, journal);
    };
    cleaner = std::make_shared<const Cleaner>(
        SafetyGate(home, home, gateEnv), std::make_shared<UndoLedger>(UndoLedger::defaultFile()),
        [] { return std::int64_t{0}; }, trash, actions);
    Rule rule;
    rule.id = "stuff";
    rule.name = "Stuff";
    rule.patterns = {"stuff/*"};
    rule.action = CleanAction::trash;
    std::vector<CleanItem> items;
    for (int i = 0; i < itemCount; ++i) {
        const auto item = pickItem(itemPath(QString::fromStdString(home), i).toStdString());
        if (!item) return 5;
        items.push_back({*item, rule});
    }
    auto chosen = std::make_shared<std::atomic<bool>>(false);
    const QPointer<QObject> menuItem(quitItem);
    auto task = cleanAll(*cleaner, std::move(items), [chosen, menuItem](const CleanProgress& progress) {
        if (progress.done < quitAfter || chosen->exchange(true)) return;
        QMetaObject::invokeMethod(
            qApp,
            [menuItem] {
                std::printf("%s%lld\n", quitMark, static_cast<long long>(monotonicMs()));
                std::fflush(stdout);
                if (menuItem) QMetaObject::invokeMethod(menuItem, "triggered");
            },
            Qt::QueuedConnection);
    });
    return QApplication::exec();
}

}  // namespace

class QuitDuringCleanTest : public QObject {
    Q_OBJECT

private slots:
    void theMenuQuitKeepsEveryItemWithItsUndoRecordWithinTheBound() {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString home = root.filePath(QStringLiteral("home"));
        for (const char* folder : {"home/stuff", "home/Applications", "share", "config", "cache", "runtime"})
            QVERIFY(QDir().mkpath(root.filePath(QString::fromLatin1(folder))));
        QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (int i = 0; i < itemCount; ++i) {
            QFile file(itemPath(home, i));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(itemContent(i)), itemContent(i).size());
        }
        QCOMPARE(::mkfifo(root.filePath(QStringLiteral("stuck.fifo")).toLocal8Bit().constData(), 0600), 0);

        // The free-space reading's coroutine stays suspended on the FIFO for good, as it would on a
        // hung mount: the child's leak report would tell of that by design, so it makes none.
        const QByteArray sanitizer = qgetenv("ASAN_OPTIONS");
        qputenv("ASAN_OPTIONS", sanitizer + (sanitizer.isEmpty() ? "" : ":") + "detect_leaks=0");
        const auto run = test::runProgram(QCoreApplication::applicationFilePath().toStdString(),
                                          {childArgument, root.path().toStdString()});
        if (sanitizer.isNull())
            qunsetenv("ASAN_OPTIONS");
        else
            qputenv("ASAN_OPTIONS", sanitizer);
        const std::int64_t exitedAt = monotonicMs();
        QVERIFY2(run.exitCode == 0, (QByteArray::number(run.exitCode) + "\n" + run.out.c_str() + run.err.c_str()));

        // The quit's wait for the item in flight ended with the item, within the cleaner's limit,
        // and the stuck reading did not hold up the exit (the child exited, before its alarm). How
        // long the exit took after the quit is told, not checked: on a starved machine that is the
        // machine's time, not the quit's.
        const auto mark = run.out.find(quitMark);
        QVERIFY2(mark != std::string::npos, run.out.c_str());
        const std::int64_t chosenAt = std::atoll(run.out.c_str() + mark + std::strlen(quitMark));
        QVERIFY2(run.err.find("an item did not finish in time") == std::string::npos, run.err.c_str());

        // The batch's record is in the ledger file itself, not only in the journal beside it.
        QFile ledgerFile(root.filePath(QStringLiteral("share/Quillmoor/ledger.json")));
        QVERIFY(ledgerFile.open(QIODevice::ReadOnly));
        const QJsonDocument ledger = QJsonDocument::fromJson(ledgerFile.readAll());
        QVERIFY(ledger.isArray());
        std::map<QString, QString> trashedOf;  // original -> where it is in the Trash
        for (const QJsonValue& entry : ledger.array())
            trashedOf[entry.toObject().value("original").toString()] = entry.toObject().value("trashed").toString();

        int inPlace = 0;
        int inTrash = 0;
        for (int i = 0; i < itemCount; ++i) {
            const QString original = itemPath(home, i);
            const auto recorded = trashedOf.find(original);
            if (QFile::exists(original)) {
                QVERIFY2(recorded == trashedOf.end(), qPrintable(original + " is in place and recorded as moved"));
                ++inPlace;
                continue;
            }
            QVERIFY2(recorded != trashedOf.end(), qPrintable(original + " is gone without an undo record"));
            QFile moved(recorded->second);
            QVERIFY2(moved.open(QIODevice::ReadOnly), qPrintable(recorded->second));
            QCOMPARE(moved.readAll(), itemContent(i));
            ++inTrash;
        }
        QCOMPARE(static_cast<int>(trashedOf.size()), inTrash);
        QCOMPARE(static_cast<int>(QDir(root.filePath(QStringLiteral("share/Trash/files")))
                                      .entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden)
                                      .size()),
                 inTrash);
        // The quit came in the middle of the batch: it neither waited for the whole clean nor
        // stopped it before it began.
        QVERIFY2(inTrash >= quitAfter && inPlace > 0, qPrintable(QStringLiteral("%1 moved").arg(inTrash)));
        qInfo("%d moved to the Trash, %d in place, exit %lld ms after the quit", inTrash, inPlace,
              static_cast<long long>(exitedAt - chosenAt));
    }
};

int main(int argc, char** argv) {
    if (argc > 2 && std::strcmp(argv[1], childArgument) == 0) return runChild(argc, argv, argv[2]);
    QCoreApplication app(argc, argv);
    QuitDuringCleanTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "quit_during_clean_test.moc"
