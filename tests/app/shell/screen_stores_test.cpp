// SPDX-License-Identifier: GPL-3.0-or-later
// A screen made in a context whose shelf lacks its store ends the process with a line naming the
// store, and one made outside any context with a line naming the screen, instead of working on a
// store of its own that the other screens never see. Each case runs in a child process (this
// program again), which makes the screen's view model in QML or, outside any context, in C++.

#include "app/shell/screen_stores.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/app_context.h"
#include "app/views/apps/apps_page_model.h"
#include "app/views/duplicates/duplicates_screen_model.h"
#include "app/views/explore/explore_model.h"
#include "app/views/largefiles/large_files_model.h"
#include "platform/gui/appearance_source.h"
#include "test_support/run_program.h"

using namespace quillmoor;

namespace {

constexpr const char* childArgument = "--make-screen";

// The child: makes `type` in QML on a context stocked by the shell or left bare; 0 when it was made.
int runChild(int argc, char** argv, const char* type, bool stocked) {
    QGuiApplication app(argc, argv);
    AppContext context(std::make_unique<platform::ManualAppearanceSource>());
    if (stocked) stockScreenStores(context);
    QQmlEngine engine;
    context.install(engine);
    QQmlComponent component(&engine);
    component.setData(QByteArray("import Quillmoor\n") + type + " {}\n", QUrl());
    const std::unique_ptr<QObject> made(component.create());
    if (!made) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 2;
    }
    return 0;
}

// The child: makes `type` in C++, outside any engine, and begins it as QML would; 0 when it was made.
int runChildOutside(int argc, char** argv, const std::string& type) {
    QGuiApplication app(argc, argv);
    const std::map<std::string, std::function<std::unique_ptr<QQmlParserStatus>()>> makers{
        {"LargeFilesModel", [] { return std::make_unique<LargeFilesModel>(); }},
        {"ExploreModel", [] { return std::make_unique<ExploreModel>(); }},
        {"DuplicatesScreenModel", [] { return std::make_unique<DuplicatesScreenModel>(); }},
        {"AppsPageModel", [] { return std::make_unique<AppsPageModel>(); }}};
    const auto maker = makers.find(type);
    if (maker == makers.end()) return 2;
    const auto made = maker->second();
    made->classBegin();
    return 0;
}

}  // namespace

class ScreenStoresTest : public QObject {
    Q_OBJECT

private slots:
    void aScreenWithoutItsStoreEndsTheProcess_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("store");
        QTest::newRow("large files") << "LargeFilesModel"
                                     << "quillmoor::LastOpened";
        QTest::newRow("explore") << "ExploreModel"
                                 << "quillmoor::WalkedTrees";
        QTest::newRow("duplicates") << "DuplicatesScreenModel"
                                    << "quillmoor::DuplicatesModel";
        QTest::newRow("apps") << "AppsPageModel"
                              << "quillmoor::RunningApps";
    }
    void aScreenWithoutItsStoreEndsTheProcess() {
        QFETCH(QString, type);
        QFETCH(QString, store);
        const std::string self = QCoreApplication::applicationFilePath().toStdString();

        // The shell's stores serve the screen.
        const auto stocked = test::runProgram(self, {childArgument, type.toStdString(), "stocked"});
        QVERIFY2(stocked.exitCode == 0, stocked.err.c_str());

        // A bare shelf: no store made in its place, the process ends saying which is missing.
        const auto bare = test::runProgram(self, {childArgument, type.toStdString(), "bare"});
        QVERIFY2(bare.exitCode != 0, "made with a store of its own");
        QVERIFY2(
            QString::fromStdString(bare.err).contains(QStringLiteral("no %1 on the app context's shelf").arg(store)),
            bare.err.c_str());

        // Outside any context: no stores of its own either, the process ends naming the screen.
        const auto outside = test::runProgram(self, {childArgument, type.toStdString(), "outside"});
        QVERIFY2(outside.exitCode != 0, "made with stores of its own");
        QVERIFY2(
            QString::fromStdString(outside.err).contains(QStringLiteral("quillmoor::%1 was made outside").arg(type)),
            outside.err.c_str());
    }
};

int main(int argc, char** argv) {
    if (argc > 3 && std::strcmp(argv[1], childArgument) == 0) {
        if (std::strcmp(argv[3], "outside") == 0) return runChildOutside(argc, argv, argv[2]);
        return runChild(argc, argv, argv[2], std::strcmp(argv[3], "stocked") == 0);
    }
    QCoreApplication app(argc, argv);
    ScreenStoresTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "screen_stores_test.moc"
