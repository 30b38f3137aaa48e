// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the desktop's appearance comes from: dark or light, Reduce Motion, and the accent colour.
//
// `AppearanceSource` is the interface the application reads; `PortalAppearanceSource` answers it
// from the settings portal (org.freedesktop.portal.Settings: "color-scheme" of
// "org.freedesktop.appearance", "enable-animations" of "org.gnome.desktop.interface", and
// "accent-color" where the portal has it), and from the Qt palette's lightness where the portal
// has no answer; `ManualAppearanceSource` is set by hand (tests, screenshots).
//
// Thread: GUI thread only. `changed` is emitted once per change of any of the three values.

#include <QColor>
#include <QDBusVariant>
#include <QObject>
#include <optional>

namespace quillmoor::platform {

struct Appearance {
    bool dark = false;
    bool reduceMotion = false;
    // The desktop's accent colour; absent when the desktop names none.
    std::optional<QColor> accent;

    bool operator==(const Appearance&) const = default;
};

class AppearanceSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual Appearance appearance() const = 0;

signals:
    void changed();
};

class ManualAppearanceSource : public AppearanceSource {
    Q_OBJECT
public:
    explicit ManualAppearanceSource(Appearance initial = {}, QObject* parent = nullptr)
        : AppearanceSource(parent), value_(initial) {}
    Appearance appearance() const override { return value_; }
    // Emits `changed` only when the value differs.
    void set(const Appearance& value);

private:
    Appearance value_;
};

// The portal's answers for one key, as read from D-Bus (a missing key stays absent).
struct PortalSettings {
    std::optional<uint> colorScheme;  // 0 no preference, 1 prefer dark, 2 prefer light
    std::optional<bool> enableAnimations;
    std::optional<QColor> accent;
};

// The appearance the portal's answers give, falling back to `paletteIsDark` (the Qt palette's
// window colour is dark) when the portal states no preference, animations on when it does not say.
Appearance resolveAppearance(const PortalSettings& portal, bool paletteIsDark);

class PortalAppearanceSource : public AppearanceSource {
    Q_OBJECT
public:
    // Starts with the Qt palette's answer and asks the portal asynchronously (never blocking the
    // GUI thread on a slow or missing portal); follows the portal's SettingChanged signal and the
    // application palette's changes. Without a session bus it keeps the palette's answer.
    explicit PortalAppearanceSource(QObject* parent = nullptr);
    Appearance appearance() const override { return value_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void readKey(const QString& group, const QString& key);
    void apply(const QString& group, const QString& key, const QVariant& value);
    void update();

    PortalSettings portal_;
    Appearance value_;
};

}  // namespace quillmoor::platform
