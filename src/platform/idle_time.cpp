// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/idle_time.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QStringList>
#include <QVariant>
#include <atomic>

#include "support/log.h"

namespace quillmoor::platform {

namespace {

// Looks up the user's idle time by asking a fixed list of D-Bus services in turn and then a
// fallback function. The first usable answer is returned in seconds; each service that gives none
// leaves a reason, and the reasons are logged once if everything fails. All bus calls share a
// single time budget, so a slow service shortens the wait for the next one.
struct IdleService {
    const char* service;
    const char* path;
    const char* interface;
    const char* method;
};

// Both answer in milliseconds.
constexpr IdleService idleServices[] = {
    {"org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core", "org.gnome.Mutter.IdleMonitor",
     "GetIdletime"},
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
     "GetSessionIdleTime"},
};

// One unsigned or non-negative whole number of milliseconds, as seconds; anything else is no answer.
std::optional<double> secondsFromReply(const QDBusMessage& reply) {
    // An error or a timeout also comes back as a message, of another type, so it is turned away
    // here before the arguments are read.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) return std::nullopt;
    const QVariant& value = reply.arguments().front();
    double milliseconds = 0;
    // Switches on the exact type instead of using QVariant's conversion, which would also accept a
    // string or a bool as a number.
    switch (value.metaType().id()) {
        case QMetaType::ULongLong:
            milliseconds = static_cast<double>(value.toULongLong());
            break;
        case QMetaType::UInt:
            milliseconds = value.toUInt();
            break;
        case QMetaType::LongLong:
        case QMetaType::Int:
            // Int widens to 64 bits without loss, so one sign check serves both signed types.
            if (value.toLongLong() < 0) return std::nullopt;
            milliseconds = static_cast<double>(value.toLongLong());
            break;
        default:
            return std::nullopt;
    }
    // Divided as a double to keep the fraction: 1500 ms gives 1.5.
    return milliseconds / 1000.0;
}

}  // namespace

std::optional<double> secondsSinceLastInput(const QDBusConnection& bus,
                                            const std::function<std::optional<double>()>& lastResort,
                                            std::chrono::milliseconds budget) {
    QElapsedTimer clock;
    clock.start();
    QStringList reasons;
    if (bus.isConnected()) {
        for (const IdleService& source : idleServices) {
            // What remains of the whole budget: with 200 ms and a first call that took 150, the
            // second may wait 50.
            const qint64 left = budget.count() - clock.elapsed();
            // Once the budget is spent, the remaining services are not asked and add no reason,
            // but the last resort still runs.
            if (left <= 0) break;
            QDBusMessage call = QDBusMessage::createMethodCall(
                QString::fromLatin1(source.service), QString::fromLatin1(source.path),
                QString::fromLatin1(source.interface), QString::fromLatin1(source.method));
            // A desktop without the service must not have it started for this question.
            call.setAutoStartService(false);
            // Blocks this thread without running the event loop, so no other event is handled in
            // the middle of the lookup.
            const QDBusMessage reply = bus.call(call, QDBus::Block, static_cast<int>(left));
            if (const auto seconds = secondsFromReply(reply)) return seconds;
            // An error name tells that the call itself failed; the other text stands for a reply
            // whose content secondsFromReply refused.
            reasons << QStringLiteral("%1: %2").arg(QString::fromLatin1(source.service),
                                                    reply.type() == QDBusMessage::ErrorMessage
                                                        ? reply.errorName()
                                                        : QStringLiteral("an answer that is not a duration"));
        }
    } else {
        reasons << QStringLiteral("no session bus");
    }
    // An empty function is allowed and means that there is no fallback. The time it takes is not
    // counted against the budget.
    if (lastResort) {
        if (const auto seconds = lastResort()) return seconds;
    }
    // Said once: the answer is asked for every few minutes and stays the same on a desktop.
    static std::atomic<bool> told = false;
    // exchange returns the earlier value, so just one caller sees false and logs, even with
    // several threads. Later failures are silent, also when their reasons differ.
    if (!told.exchange(true))
        qCInfo(logPlatform).noquote() << "the idle time is unknown:" << reasons.join(QStringLiteral("; "));
    return std::nullopt;
}

std::optional<double> secondsSinceLastInput() {
    return secondsSinceLastInput(QDBusConnection::sessionBus(), &x11SecondsSinceLastInput);
}

}  // namespace quillmoor::platform
