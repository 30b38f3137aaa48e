// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/appearance_source.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

#include "support/log.h"

namespace quillmoor::platform {

namespace {

// Merges desktop settings read over D-Bus with the lightness of the Qt palette into one Appearance
// value. Replies to the initial reads and later change signals both pass through apply, which
// stores one portal answer and then calls update. A palette change calls update directly. update
// recomputes the whole result from the stored answers, so the order in which replies arrive does
// not matter, and it signals only a real difference.
constexpr auto portalService = "org.freedesktop.portal.Desktop";
constexpr auto portalPath = "/org/freedesktop/portal/desktop";
constexpr auto settingsInterface = "org.freedesktop.portal.Settings";
constexpr auto appearanceGroup = "org.freedesktop.appearance";
constexpr auto gnomeInterfaceGroup = "org.gnome.desktop.interface";

// Read returns the value wrapped in one or two variants, depending on the portal's version.
QVariant unwrap(QVariant value) {
    // Peels one layer per pass, so a bare value comes back as it is and a doubly wrapped one takes
    // two passes.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

// Gives a colour only for a D-Bus structure of three doubles, each from 0 to 1. Anything else
// counts as no accent, which also clears an accent stored earlier.
std::optional<QColor> accentFrom(const QVariant& value) {
    if (value.userType() != qMetaTypeId<QDBusArgument>()) return std::nullopt;
    const auto arg = value.value<QDBusArgument>();
    // The signature is checked before reading because the extraction below must match the
    // structure's layout exactly.
    if (arg.currentSignature() != QLatin1String("(ddd)")) return std::nullopt;
    // The starting values lie outside the accepted range, so a component left unset would be
    // rejected below.
    double r = -1, g = -1, b = -1;
    arg.beginStructure();
    arg >> r >> g >> b;
    arg.endStructure();
    // The portal sends out-of-range values to say "no accent chosen".
    for (const double c : {r, g, b})
        if (!(c >= 0.0 && c <= 1.0)) return std::nullopt;
    return QColor::fromRgbF(float(r), float(g), float(b));
}

bool paletteIsDark() {
    if (!qGuiApp) return false;
    // Lightness runs from 0 to 255, so this splits at the middle: a window grey of 48 counts as
    // dark, one of 239 as light. Without a GUI application the answer is light.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

}  // namespace

void ManualAppearanceSource::set(const Appearance& value) {
    if (value == value_) return;
    // Stored before the signal, so a slot that calls appearance() already sees the new value.
    value_ = value;
    emit changed();
}

// An explicit scheme beats the palette, and only an explicit false for animations turns reduced
// motion on. With scheme 2, animations false and a dark palette, the result is light with reduced
// motion; with scheme 0 it would be dark.
Appearance resolveAppearance(const PortalSettings& portal, bool paletteDark) {
    Appearance result;
    if (portal.colorScheme == 1u)
        result.dark = true;
    else if (portal.colorScheme == 2u)
        result.dark = false;
    else
        result.dark = paletteDark;
    result.reduceMotion = portal.enableAnimations.has_value() && !*portal.enableAnimations;
    result.accent = portal.accent;
    return result;
}

PortalAppearanceSource::PortalAppearanceSource(QObject* parent) : AppearanceSource(parent) {
    value_ = resolveAppearance(portal_, paletteIsDark());
    // Installed before the bus check below, so palette changes are still followed when the
    // constructor returns early.
    if (qGuiApp) qGuiApp->installEventFilter(this);
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCInfo(logPlatform) << "no session bus: the appearance follows the Qt palette";
        return;
    }
    // The slot's argument type must be known by name before QtDBus can match the signal to it.
    qRegisterMetaType<QDBusVariant>();
    // Only the portal's own signals: another process must not flip the appearance.
    if (!bus.connect(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                     QString::fromLatin1(settingsInterface), QStringLiteral("SettingChanged"), this,
                     SLOT(onSettingChanged(QString, QString, QDBusVariant))))
        qCWarning(logPlatform) << "cannot follow the appearance portal's changes:" << bus.lastError().message();
    // The reads come after the signal subscription, so a setting that changes in between is not
    // missed. Each reply is applied on its own and may emit its own change.
    readKey(QString::fromLatin1(appearanceGroup), QStringLiteral("color-scheme"));
    readKey(QString::fromLatin1(appearanceGroup), QStringLiteral("accent-color"));
    readKey(QString::fromLatin1(gnomeInterfaceGroup), QStringLiteral("enable-animations"));
}

void PortalAppearanceSource::readKey(const QString& group, const QString& key) {
    auto message = QDBusMessage::createMethodCall(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                                                  QString::fromLatin1(settingsInterface), QStringLiteral("Read"));
    message << group << key;
    // The watcher is a child of this object, and this object is also the connection's context, so
    // a reply that arrives after destruction runs no handler. The handler copies group and key
    // because the references end with this call.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, group, key] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *watcher;
        if (reply.isError()) {
            // A portal without the key (or no portal at all) is normal: keep the fallback.
            qCDebug(logPlatform) << "appearance portal gave no" << key << ":" << reply.error().message();
            return;
        }
        apply(group, key, reply.value().variant());
    });
}

void PortalAppearanceSource::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    apply(group, key, value.variant());
}

// Stores one answer and recomputes. A value of an unusable type resets its field to absent, which
// brings the fallback back rather than keeping the old answer. Keys not handled here leave without
// an update.
void PortalAppearanceSource::apply(const QString& group, const QString& key, const QVariant& raw) {
    const QVariant value = unwrap(raw);
    if (group == QLatin1String(appearanceGroup) && key == QLatin1String("color-scheme")) {
        bool ok = false;
        const uint scheme = value.toUInt(&ok);
        portal_.colorScheme = ok ? std::optional<uint>(scheme) : std::nullopt;
    } else if (group == QLatin1String(appearanceGroup) && key == QLatin1String("accent-color")) {
        portal_.accent = accentFrom(value);
    } else if (group == QLatin1String(gnomeInterfaceGroup) && key == QLatin1String("enable-animations")) {
        // The type must be exactly bool: toBool would also turn an integer 0 into false and so
        // switch reduced motion on.
        portal_.enableAnimations =
            value.userType() == QMetaType::Bool ? std::optional<bool>(value.toBool()) : std::nullopt;
    } else {
        return;
    }
    update();
}

bool PortalAppearanceSource::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange) update();
    // The event is only observed here; the base class decides whether it goes on to its target.
    return AppearanceSource::eventFilter(watched, event);
}

void PortalAppearanceSource::update() {
    // A new input need not change the result: with scheme 1 stored, a palette turning from light
    // to dark still resolves to dark, and nothing is emitted.
    const Appearance next = resolveAppearance(portal_, paletteIsDark());
    if (next == value_) return;
    value_ = next;
    emit changed();
}

}  // namespace quillmoor::platform
