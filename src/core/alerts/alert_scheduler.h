// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Holds and persists the disk alerts' state and says, when asked (every 60 s by the notification
// service), which alerts are due. It posts nothing itself.
//
// Stored keys: "quillmoor.alerts.settings" and "quillmoor.alerts.lowDiskState" (data: JSON) and
// "quillmoor.alerts.weeklyLastSent" (a date). Unreadable stored values read as the defaults.
//
// Thread: the GUI thread. evaluate() suspends only for the authorisation query, before it reads
// any state, so two overlapping evaluations never report the same drop or the same week twice.

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/alerts/alert_policy.h"
#include "core/alerts/alert_settings.h"
#include "core/scan/scan_types.h"
#include "platform/user_defaults.h"

namespace quillmoor {

class AlertScheduler : public QObject {
    Q_OBJECT
public:
    enum class Due { lowDisk, weekly };

    static constexpr const char* settingsKey = "quillmoor.alerts.settings";
    static constexpr const char* lowDiskStateKey = "quillmoor.alerts.lowDiskState";
    static constexpr const char* weeklyLastSentKey = "quillmoor.alerts.weeklyLastSent";

    // Whether notifications may be shown: yes, no, or no answer (nullopt). Only "no" suppresses
    // the alerts; the app layer answers "no" when no notification server runs, so an alert is
    // never used up unseen.
    using Authorized = std::function<QCoro::Task<std::optional<bool>>()>;

    AlertScheduler(platform::UserDefaults& defaults, Authorized authorized, QObject* parent = nullptr);

    const AlertSettings& settings() const { return settings_; }
    // Every assignment is stored, also of an unchanged value; settingsChanged only on a change.
    void setSettings(const AlertSettings& settings);
    // One field in place: stored, and settingsChanged always.
    void setThresholdPercent(std::int64_t percent);
    void setWeekly(bool on);

    const LowDiskState& lowDisk() const { return lowDisk_; }
    std::optional<Date> weeklyLastSent() const { return weeklyLastSent_; }
    // In memory only (evaluate persists); notify on a change.
    void setLowDisk(LowDiskState state);
    void setWeeklyLastSent(std::optional<Date> date);

    // The alerts due now, in the order lowDisk, weekly.
    QCoro::Task<std::vector<Due>> evaluate(DiskInfo disk, std::int64_t reclaimable, Date now, LocalCalendar calendar);

    // True the first time it is asked for `key` (a removed app's id or data folder) in this
    // process: the file watcher reports several events per removed app, the user hears once.
    bool claimLeftoversOffer(const std::string& key);

signals:
    void settingsChanged();
    void lowDiskChanged();
    void weeklyLastSentChanged();

private:
    void storeSettings();
    void storeJson(const char* key, const Json& json);

    platform::UserDefaults& defaults_;
    Authorized authorized_;
    AlertSettings settings_;
    LowDiskState lowDisk_;
    std::optional<Date> weeklyLastSent_;
    std::set<std::string> offered_;
};

}  // namespace quillmoor
