// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Hands a notification's answer to the main window: the destination waiting to be shown and the
// callback that opens the main window. The notification service and the tray popover set
// `pending`; the main window shell shows it and sets it back to none. Setting it opens nothing.
//
// Thread: GUI thread.

#include <QObject>
#include <functional>
#include <optional>
#include <string>

namespace quillmoor {

class AlertRouter : public QObject {
    Q_OBJECT
public:
    struct Destination {
        enum class Kind { leftovers, overview, cleanup };
        Kind kind = Kind::overview;
        std::string bundleID;  // leftovers only: the removed app, compared exactly

        static Destination leftovers(std::string bundleID) { return {Kind::leftovers, std::move(bundleID)}; }
        static Destination overview() { return {Kind::overview, {}}; }
        static Destination cleanup() { return {Kind::cleanup, {}}; }
        bool operator==(const Destination&) const = default;
    };

    using QObject::QObject;

    const std::optional<Destination>& pending() const { return pending_; }
    // pendingChanged only when the value differs.
    void setPending(std::optional<Destination> destination);

    // Opens (or raises) the main window; set once by whoever owns the windows. Not observed.
    std::function<void()> openMain;

signals:
    void pendingChanged();

private:
    std::optional<Destination> pending_;
};

}  // namespace quillmoor
