// SPDX-License-Identifier: GPL-3.0-or-later
#include "qml_harness.h"

#include <QDir>
#include <QQmlProperty>
#include <QQuickItem>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "app/app_style.h"
#include "app/shell/screen_stores.h"
#include "patient_waits.h"
#include "settled.h"

namespace quillmoor::testing {

namespace {
constexpr auto imports = "import QtQuick\nimport QtQuick.Controls\nimport QtQuick.Layouts\nimport Quillmoor\n";
}

QmlHarness::QmlHarness(platform::Appearance appearance) {
    auto source = std::make_unique<platform::ManualAppearanceSource>(appearance);
    appearance_ = source.get();
    context_ = std::make_unique<AppContext>(std::move(source));
    // The same style, font and palette as the app's.
    setUpAppStyle(*context_);
    engine_ = std::make_unique<QQmlEngine>();
    stockScreenStores(*context_);
    context_->install(*engine_);
    QObject::connect(engine_.get(), &QQmlEngine::warnings, [this](const QList<QQmlError>& list) {
        for (const auto& e : list) warnings_ << e.toString();
    });
    engine_->setOutputWarningsToStandardError(true);
    view_ = std::make_unique<QQuickView>(engine_.get(), nullptr);
    view_->setColor(context_->palette()->windowBackground());
}

QmlHarness::~QmlHarness() {
    // The view's items go before the engine, the engine before the context its singletons use.
    view_.reset();
    engine_.reset();
}

bool QmlHarness::load(const QString& source, QSize size) {
    if (source.startsWith(QLatin1String("qrc:")) || source.startsWith(QLatin1String("file:"))) {
        view_->setSource(QUrl(source));
    } else {
        QQmlComponent component(engine_.get());
        component.setData(QByteArray(imports) + source.toUtf8(), QUrl(QStringLiteral("qrc:/harness/Inline.qml")));
        if (component.isError()) {
            for (const auto& e : component.errors()) warnings_ << e.toString();
            return false;
        }
        auto* item = qobject_cast<QQuickItem*>(component.create());
        if (!item) {
            for (const auto& e : component.errors()) warnings_ << e.toString();
            return false;
        }
        view_->setContent(QUrl(), nullptr, item);
    }
    if (view_->status() == QQuickView::Error) {
        for (const auto& e : view_->errors()) warnings_ << e.toString();
        return false;
    }
    auto* item = root();
    if (!item) return false;
    if (size.isValid()) {
        item->setSize(size);
    } else {
        // A root that sets its own size keeps it; otherwise it takes its implicit size.
        const qreal width = item->width() > 0 ? item->width() : item->implicitWidth();
        const qreal height = item->height() > 0 ? item->height() : item->implicitHeight();
        item->setSize(QSizeF(std::max(width, 1.0), std::max(height, 1.0)));
    }
    view_->resize(item->size().toSize());
    view_->show();
    return QTest::qWaitForWindowExposed(view_.get(), patientWaitMs);
}

QQuickItem* QmlHarness::root() const {
    return view_->rootObject();
}

QQuickItem* QmlHarness::findNow(const char* objectName) const {
    auto* r = root();
    if (!r) return nullptr;
    if (r->objectName() == QLatin1String(objectName)) return r;
    if (auto* child = r->findChild<QQuickItem*>(QString::fromLatin1(objectName))) return child;
    // Items a Repeater or a Loader made may have no object parent: walk the drawn tree as well.
    QList<QQuickItem*> queue{view_->contentItem()};
    while (!queue.isEmpty()) {
        auto* item = queue.takeFirst();
        if (item->objectName() == QLatin1String(objectName)) return item;
        queue.append(item->childItems());
    }
    return nullptr;
}

QList<QQuickItem*> QmlHarness::findAllNow(QQuickItem* under, const char* objectName) {
    QList<QQuickItem*> found;
    if (!under) return found;
    QList<QQuickItem*> queue{under};
    while (!queue.isEmpty()) {
        auto* item = queue.takeFirst();
        if (!item->isVisible()) continue;
        if (item->objectName() == QLatin1String(objectName)) found << item;
        queue.append(item->childItems());
    }
    return found;
}

QQuickItem* QmlHarness::item(const char* objectName, std::source_location where) {
    QQuickItem* found = nullptr;
    const auto made = [&] { return (found = findNow(objectName)) != nullptr; };
    // After a failure the test is over: no more waiting, so that it ends at its next check.
    if (QTest::currentTestFailed() ? made() : waitFor(made)) return found;
    return missing("was not made", objectName, where);
}

QQuickItem* QmlHarness::shownItem(const char* objectName, std::source_location where) {
    QQuickItem* found = nullptr;
    const auto shown = [&] {
        found = findNow(objectName);
        return found && found->isVisible() && found->width() > 0 && found->height() > 0;
    };
    if (QTest::currentTestFailed() ? shown() : waitFor(shown)) return found;
    return missing(found ? "was not shown with a size" : "was not made", objectName, where);
}

QList<QQuickItem*> QmlHarness::items(QQuickItem* under, const char* objectName, std::source_location where) {
    QList<QQuickItem*> found;
    const auto some = [&] { return !(found = findAllNow(under, objectName)).isEmpty(); };
    if (QTest::currentTestFailed() ? some() : waitFor(some)) return found;
    missing("was not drawn", objectName, where);
    return found;
}

QQuickItem* QmlHarness::missing(const char* what, const char* objectName, std::source_location where) {
    const QByteArray message = QByteArrayLiteral("The item \"") + objectName + "\" " + what + " within " +
                               QByteArray::number(patientWaitMs / 1000) + " s";
    QTest::qFail(message.constData(), where.file_name(), int(where.line()));
    if (!standIn_) {
        standIn_ = std::make_unique<QQuickItem>();
        standIn_->setVisible(false);
    }
    standIn_->setObjectName(QString::fromLatin1(objectName));
    return standIn_.get();
}

bool QmlHarness::click(const char* objectName) {
    auto* item = shownItem(objectName);
    if (item == standIn_.get()) return false;
    // At the item's place after a frame has laid out what changed (layouts wait for it to polish).
    view_->grabWindow();
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(view_.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    return true;
}

QRectF QmlHarness::placeOf(const char* objectName) {
    auto* item = this->item(objectName);
    if (item == standIn_.get()) return {};
    // A frame lays out what changed since the last one (layouts wait for it to polish).
    view_->grabWindow();
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

void QmlHarness::setAppearance(platform::Appearance appearance) {
    appearance_->set(appearance);
    view_->setColor(context_->palette()->windowBackground());
    if (!waitFor([this] { return coloursSettled(view_->contentItem()); }))
        QTest::qFail("A colour did not reach its value in the new appearance", __FILE__, __LINE__);
}

bool QmlHarness::coloursSettled(QQuickItem* under) {
    // A Behavior is a child object of the item whose property it eases, and knows the value it
    // eases towards.
    for (QObject* child : under->children()) {
        if (!child->inherits("QQuickBehavior")) continue;
        const QVariant target = child->property("targetValue");
        if (target.metaType().id() != QMetaType::QColor) continue;
        if (child->property("targetProperty").value<QQmlProperty>().read() != target) return false;
    }
    const auto children = under->childItems();
    return std::ranges::all_of(children, [](QQuickItem* item) { return coloursSettled(item); });
}

void QmlHarness::waitForRest(std::source_location where) {
    // What starts moving once the screen is up starts first: a deferred entrance (Qt.callLater),
    // and what eases to the sizes the next frame lays out.
    if (!postedCallsHandled()) QTest::qFail("Posted calls were not handled", where.file_name(), int(where.line()));
    view_->grabWindow();
    if (!waitFor([this] { return motionSettled(view_->contentItem()); }))
        QTest::qFail("Something on screen was still moving", where.file_name(), int(where.line()));
}

bool QmlHarness::motionSettled(QObject* under) {
    // A list's delegates are its content item's visual children, not always its objects'.
    QList<QObject*> children = under->children();
    if (auto* item = qobject_cast<QQuickItem*>(under))
        for (QQuickItem* visual : item->childItems())
            if (!children.contains(visual)) children << visual;
    for (QObject* child : children) {
        if (child->inherits("QQuickBehavior")) {
            const QVariant target = child->property("targetValue");
            if (!target.isValid()) continue;  // never eased anything
            const QVariant now = child->property("targetProperty").value<QQmlProperty>().read();
            bool numbers = false;
            const double to = target.toDouble(&numbers);
            if (numbers ? std::abs(now.toDouble() - to) > 1e-6 : now != target) return false;
        } else if (child->inherits("QQuickAbstractAnimation")) {
            // A spinner's animation runs for ever: only one that ends is waited for.
            if (child->property("running").toBool() && child->property("loops").toInt() == 1) return false;
        }
        if (!motionSettled(child)) return false;
    }
    return true;
}

QImage QmlHarness::shoot(const QString& screen, const QString& state) {
    // The calls posted so far (deferred bindings, a model's coalesced pass) are handled before the
    // picture. An animation still running is caught as it is: callers wait for the state they show.
    if (!postedCallsHandled()) qWarning("The picture is taken before the posted calls were handled");
    const QImage picture = view_->grabWindow();
    save(picture, screen, state, context_->palette()->dark());
    return picture;
}

void QmlHarness::save(const QImage& picture, const QString& screen, const QString& state, bool dark) {
    const QString folder = qEnvironmentVariable("QUILLMOOR_TEST_SHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
    picture.save(QDir(folder).filePath(QStringLiteral("%1-%2-%3.png").arg(screen, state, theme)));
}

}  // namespace quillmoor::testing
