// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/desktop_notifications.h"

#include <QCoro/QCoroTask>
#include <QDBusArgument>
#include <QGuiApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "private_bus.h"
#include "test_support/ci.h"

using namespace quillmoor::platform;
using quillmoor::testing::delivered;
using quillmoor::testing::FakeNotificationServer;
using quillmoor::testing::PrivateBus;

namespace {

// Runs the event loop until the task ends, so the D-Bus replies it waits for can arrive while the
// test stands still here.
template <typename T>
T await(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

// The request name is the same on each call, which is what makes a second post replace the first;
// a test that needs another one changes it on the result.
DesktopNotification lowDisk(const QString& body = QStringLiteral("Only 1 GB left.")) {
    return {QStringLiteral("lowDisk"),
            QStringLiteral("Your disk is almost full"),
            body,
            {{QStringLiteral("default"), QStringLiteral("Open")},
             {QStringLiteral("review"), QStringLiteral("Review")},
             {QStringLiteral("later"), QStringLiteral("Later")}}};
}

}  // namespace

class DesktopNotificationsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (!bus_.start()) QUILLMOOR_QSKIP_OUTSIDE_CI("dbus-daemon is not available");
    }

    void withoutServerNothingIsShown() {
        DBusNotifications client(bus_.connect(QStringLiteral("lonely")));
        QVERIFY(!await(client.available()));
        // post returns an empty optional on success, so a value here means it failed.
        QVERIFY(await(client.post(lowDisk())).has_value());
    }

    void postsTextsActionsAndHints() {
        FakeNotificationServer server(bus_);
        QVERIFY(server.registered());
        DBusNotifications client(bus_.connect(QStringLiteral("client-post")));
        QVERIFY(await(client.available()));
        QCOMPARE(await(client.post(lowDisk())), std::nullopt);
        QCOMPARE(server.posts.size(), 1u);
        const auto& post = server.posts[0];
        QCOMPARE(post.appName, QStringLiteral("Quillmoor"));
        QCOMPARE(post.replaces, 0u);
        QCOMPARE(post.title, QStringLiteral("Your disk is almost full"));
        QCOMPARE(post.body, QStringLiteral("Only 1 GB left."));
        // The actions go out as one flat list, key then label, in the order given: three actions
        // make six strings.
        QCOMPARE(post.actions, (QStringList{"default", "Open", "review", "Review", "later", "Later"}));
        // A missing hint would read as 0 or false here, so these checks also prove that both were
        // sent.
        QCOMPARE(post.hints.value(QStringLiteral("urgency")).toInt(), 1);
        QCOMPARE(post.hints.value(QStringLiteral("suppress-sound")).toBool(), true);
        // The app's icon and name come from its desktop entry.
        QCOMPARE(post.icon, QStringLiteral("org.quillmoor.Quillmoor"));
        QCOMPARE(post.hints.value(QStringLiteral("desktop-entry")).toString(),
                 QStringLiteral("org.quillmoor.Quillmoor"));
    }

    // The app's picture travels with the notification as raw pixels, so the server shows it also
    // where no icon theme holds it; without a picture only the theme name goes.
    void sendsTheIconsPixels() {
        FakeNotificationServer server(bus_);
        QVERIFY(server.registered());
        DBusNotifications client(bus_.connect(QStringLiteral("client-icon")));
        QCOMPARE(await(client.post(lowDisk())), std::nullopt);
        QVERIFY(!server.posts.back().hints.contains(QStringLiteral("image-data")));

        QImage icon(3, 2, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels; the fill makes those not set below fully
        // transparent, which the check of pixel (1, 0) relies on.
        icon.fill(Qt::transparent);
        icon.setPixelColor(0, 0, QColor(200, 40, 10));
        // Half alpha tells straight colour from premultiplied: with 128 of 255, premultiplied
        // channels would be about 5, 10 and 125, not 10, 20 and 250. The channels also differ from
        // one another, so a swapped order shows.
        icon.setPixelColor(2, 1, QColor(10, 20, 250, 128));
        client.setIcon(icon);
        QCOMPARE(await(client.post(lowDisk())), std::nullopt);
        const auto& hints = server.posts.back().hints;
        QCOMPARE(server.posts.back().icon, QStringLiteral("org.quillmoor.Quillmoor"));
        QVERIFY(hints.value(QStringLiteral("image-data")).canConvert<QDBusArgument>());
        const auto wire = hints.value(QStringLiteral("image-data")).value<QDBusArgument>();
        // The signature fixes the types and order of the reads below: three integers, a flag, two
        // integers, then the bytes.
        QCOMPARE(wire.currentSignature(), QStringLiteral("(iiibiiay)"));
        int width = 0, height = 0, stride = 0, bits = 0, channels = 0;
        bool alpha = false;
        QByteArray pixels;
        wire.beginStructure();
        wire >> width >> height >> stride >> alpha >> bits >> channels >> pixels;
        wire.endStructure();
        QCOMPARE(QList<int>({width, height, bits, channels}), QList<int>({3, 2, 8, 4}));
        QVERIFY(alpha);
        // A row needs 3 pixels times 4 bytes, 12, and may be padded beyond that. The size check
        // also bounds the reads in rgba: at stride 12, pixel (2, 1) takes bytes 20 to 23 of 24.
        QVERIFY(stride >= 12 && pixels.size() == stride * 2);
        const auto rgba = [&](int x, int y) {
            const auto* p = reinterpret_cast<const uchar*>(pixels.constData()) + y * stride + x * 4;
            return QList<int>({p[0], p[1], p[2], p[3]});
        };
        QCOMPARE(rgba(0, 0), QList<int>({200, 40, 10, 255}));
        QCOMPARE(rgba(2, 1), QList<int>({10, 20, 250, 128}));  // not premultiplied
        QCOMPARE(rgba(1, 0)[3], 0);
    }

    // Names come from bundles anyone can make: the server must never read them as markup.
    void escapesMarkupOnlyWhereTheServerReadsIt() {
        FakeNotificationServer server(bus_);
        DBusNotifications client(bus_.connect(QStringLiteral("client-markup")));
        // Ampersand, angle brackets and quotes must each be escaped exactly once; replacing the
        // ampersand after the others would escape their entities again.
        const QString body = QStringLiteral("You moved <b>A & B</b> <a href='x'>x</a> to the Trash.");
        QCOMPARE(await(client.post(lowDisk(body))), std::nullopt);
        QCOMPARE(server.posts.back().body,
                 QStringLiteral("You moved &lt;b&gt;A &amp; B&lt;/b&gt; &lt;a href=&#39;x&#39;&gt;x&lt;/a&gt; to the "
                                "Trash."));

        // A plain server gets the text as it is, and no buttons when it cannot show them.
        server.quit();
        FakeNotificationServer plain(bus_, QStringLiteral("plain-server"));
        // Only plain body text is offered, neither markup nor actions. The list has to be in place
        // before the client asks for it.
        plain.capabilities = {QStringLiteral("body")};
        QVERIFY(plain.registered());
        // QTRY_COMPARE evaluates its expression more than once, so this can post several times
        // until the client has noticed the new server. The checks below therefore look at the last
        // post and not at the number of posts.
        QTRY_COMPARE(await(client.post(lowDisk(body))), std::nullopt);
        QCOMPARE(plain.posts.back().body, body);
        QVERIFY(plain.posts.back().actions.isEmpty());
    }

    void sameRequestReplacesWhileShowing() {
        FakeNotificationServer server(bus_);
        auto clientBus = bus_.connect(QStringLiteral("client-replace"));
        DBusNotifications client(clientBus);
        QCOMPARE(await(client.post(lowDisk())), std::nullopt);
        const uint first = server.posts.back().id;
        QCOMPARE(await(client.post(lowDisk())), std::nullopt);
        QCOMPARE(server.posts.back().replaces, first);
        auto weekly = lowDisk();
        // Title and body stay the same, so the request name alone decides that this one replaces
        // nothing.
        weekly.request = QStringLiteral("weekly");
        QCOMPARE(await(client.post(weekly)), std::nullopt);
        QCOMPARE(server.posts.back().replaces, 0u);

        // Once the user closed it, the next one is new.
        server.close(first);
        // Waits until the server's close signal has reached the client; a post made earlier could
        // still carry the old id.
        QVERIFY(delivered(clientBus, {server.connection()}));
        QCOMPARE(await(client.post(lowDisk())), std::nullopt);
        QCOMPARE(server.posts.back().replaces, 0u);
    }

    void acceptsAnswersOnlyFromTheServerForOurIds() {
        FakeNotificationServer server(bus_);
        auto clientBus = bus_.connect(QStringLiteral("client-answers"));
        DBusNotifications client(clientBus);
        QSignalSpy answers(&client, &DesktopNotifications::actionInvoked);
        QCOMPARE(await(client.post(lowDisk())), std::nullopt);
        const uint id = server.posts.back().id;

        // Another peer speaking in the server's words, to everyone and to us alone.
        auto intruder = bus_.connect(QStringLiteral("intruder"));
        quillmoor::testing::sendActionInvoked(intruder, id, QStringLiteral("review"));
        // The bus hands a signal addressed to one peer to that peer whatever it subscribed to, so
        // a subscription filtered by sender does not keep this one out.
        quillmoor::testing::sendActionInvoked(intruder, id, QStringLiteral("review"), clientBus.baseService());
        // The server itself, for an id we never issued.
        server.invoke(id + 100, QStringLiteral("review"));
        // A count of zero proves something only after the messages of both senders have arrived.
        QVERIFY(delivered(clientBus, {intruder, server.connection()}));
        QCOMPARE(answers.count(), 0);

        server.invoke(id, QStringLiteral("review"));
        QTRY_COMPARE(answers.count(), 1);
        QCOMPARE(answers[0][0].toString(), QStringLiteral("lowDisk"));
        QCOMPARE(answers[0][1].toString(), QStringLiteral("review"));
        // One answer per notification.
        server.invoke(id, QStringLiteral("later"));
        QVERIFY(delivered(clientBus, {server.connection()}));
        QCOMPARE(answers.count(), 1);

        // A closed notification takes no answers.
        QCOMPARE(await(client.post(lowDisk())), std::nullopt);
        const uint again = server.posts.back().id;
        server.close(again);
        // Close and invoke come from the same server in this order, so the client hears of the
        // closing first. The count stays at the 1 from above.
        server.invoke(again, QStringLiteral("review"));
        QVERIFY(delivered(clientBus, {server.connection()}));
        QCOMPARE(answers.count(), 1);
    }

    // When the server is replaced, its ids die with it: the old connection no longer speaks.
    void aNewServerForgetsTheOldIds() {
        auto old = std::make_unique<FakeNotificationServer>(bus_, QStringLiteral("old-server"));
        auto clientBus = bus_.connect(QStringLiteral("client-owner"));
        DBusNotifications client(clientBus);
        QSignalSpy answers(&client, &DesktopNotifications::actionInvoked);
        QCOMPARE(await(client.post(lowDisk())), std::nullopt);
        const uint id = old->posts.back().id;
        // Gives up the name while the object and its connection live on, so the old server can
        // still send below.
        old->quit();
        FakeNotificationServer fresh(bus_, QStringLiteral("new-server"));
        QVERIFY(fresh.registered());
        // The client has heard the name change hands before either speaks.
        QVERIFY(delivered(clientBus, {old->connection(), fresh.connection()}));
        // Each fails for its own reason: the old server issued the id but no longer owns the name,
        // the new one owns the name but never issued the id.
        old->invoke(id, QStringLiteral("review"));
        fresh.invoke(id, QStringLiteral("review"));
        QVERIFY(delivered(clientBus, {old->connection(), fresh.connection()}));
        QCOMPARE(answers.count(), 0);
        QCOMPARE(await(client.post(lowDisk())), std::nullopt);
        // The request name matches the first post, but that post's id belonged to the old server,
        // so this one must go out as new.
        QCOMPARE(fresh.posts.back().replaces, 0u);
    }

private:
    PrivateBus bus_;
};

QTEST_MAIN(DesktopNotificationsTest)
#include "desktop_notifications_test.moc"
