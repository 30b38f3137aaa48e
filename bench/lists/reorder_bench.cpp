// SPDX-License-Identifier: GPL-3.0-or-later
// Reordering a keyed list of 50,000 rows three ways (reversed, shuffled, one row moved from the
// end to the front), each timed twice: `setRows` on the model alone, and from `setRows` to the
// next frame of an offscreen ListView showing the model. The peer, in the same run and window, is
// a QStringListModel given the same order (a reset: the view loses focus and scroll position).
// Then 400,000 rows shuffled on the model alone, with every key once and with one row in ten
// repeating the key of another row (the repeats are dropped): the unique shuffle is the peer.
// Run with QT_QPA_PLATFORM=offscreen.

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRandomGenerator>
#include <QStringListModel>
#include <chrono>
#include <cstdio>
#include <functional>

#include "app/components/lists/keyed_list_model.h"

using namespace quillmoor;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int rowCount = 50'000;
constexpr int longCount = 400'000;

double since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

QList<KeyedListModel::Row> toRows(const QStringList& keys) {
    QList<KeyedListModel::Row> out;
    out.reserve(keys.size());
    for (const QString& key : keys) out.append({key, {key}});
    return out;
}

double toNextFrame(QQuickWindow& window, const std::function<void()>& action) {
    bool swapped = false;
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    const auto start = Clock::now();
    action();
    window.update();
    while (!swapped) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QObject::disconnect(connection);
    return since(start);
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QStringList ordered;
    for (int i = 0; i < rowCount; ++i) ordered.append(QStringLiteral("row-%1").arg(i, 6, 10, QLatin1Char('0')));
    QStringList reversed(ordered.rbegin(), ordered.rend());
    QStringList shuffled = ordered;
    QRandomGenerator random(1);
    for (qsizetype i = shuffled.size() - 1; i > 0; --i) shuffled.swapItemsAt(i, random.bounded(int(i) + 1));
    QStringList oneMoved = ordered;
    oneMoved.move(oneMoved.size() - 1, 0);
    const std::pair<const char*, QStringList*> cases[] = {
        {"reverse", &reversed}, {"shuffle", &shuffled}, {"one moved", &oneMoved}};

    QQmlEngine engine;
    QQuickView view(&engine, nullptr);
    view.resize(400, 720);
    view.show();
    QQmlComponent component(&engine);
    component.setData(
        "import QtQuick\nListView { width: 400; height: 720; property var rowsModel; model: rowsModel;"
        " delegate: Text { required property string display; height: 20; text: display } }",
        QUrl(QStringLiteral("qrc:/bench/List.qml")));
    auto* list = qobject_cast<QQuickItem*>(component.create());
    list->setParentItem(view.contentItem());

    std::printf("50,000 rows        model alone   under a ListView   peer (string list reset)   goal < 50 ms\n");
    for (const auto& [name, order] : cases) {
        KeyedListModel bare({"display"});
        bare.setRows(toRows(ordered));
        auto target = toRows(*order);
        const auto start = Clock::now();
        bare.setRows(std::move(target));
        const double alone = since(start);

        KeyedListModel shown({"display"});
        shown.setRows(toRows(ordered));
        list->setProperty("rowsModel", QVariant::fromValue<QObject*>(&shown));
        toNextFrame(view, [] {});
        target = toRows(*order);
        const double viewed = toNextFrame(view, [&] { shown.setRows(std::move(target)); });

        QStringListModel peer(ordered);
        list->setProperty("rowsModel", QVariant::fromValue<QObject*>(&peer));
        toNextFrame(view, [] {});
        const double peerViewed = toNextFrame(view, [&] { peer.setStringList(*order); });
        list->setProperty("rowsModel", QVariant());
        std::printf("%-16s %9.1f ms %15.1f ms %20.1f ms\n", name, alone, viewed, peerViewed);
    }
    delete list;

    // Every tenth row of the repeated case takes the key of the row before it.
    QStringList longOrdered;
    for (int i = 0; i < longCount; ++i) longOrdered.append(QStringLiteral("row-%1").arg(i, 7, 10, QLatin1Char('0')));
    QStringList longShuffled = longOrdered;
    for (qsizetype i = longShuffled.size() - 1; i > 0; --i) longShuffled.swapItemsAt(i, random.bounded(int(i) + 1));
    QStringList longRepeated = longShuffled;
    for (qsizetype i = 10; i < longRepeated.size(); i += 10) longRepeated[i] = longRepeated[i - 1];
    std::printf("\n400,000 rows shuffled, model alone (peer: every key once)\n");
    for (const auto& [name, order] : {std::pair{"every key once", &longShuffled}, {"10 % repeated", &longRepeated}}) {
        KeyedListModel bare({"display"});
        bare.setRows(toRows(longOrdered));
        auto target = toRows(*order);
        const auto start = Clock::now();
        bare.setRows(std::move(target));
        std::printf("%-16s %9.1f ms   %d rows\n", name, since(start), bare.count());
    }
    return 0;
}
