// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/alerts/alert_scheduler.h"

#include <QPointer>

#include "support/log.h"

namespace quillmoor {

namespace {

// Loads the alert state at construction, checks it against the current disk figures on request and
// writes changes back to the user defaults. An evaluation first waits for the authorisation
// answer, then runs the AlertPolicy rules over the members and records what fired before returning
// it, so that a later evaluation sees the alert as used. The JSON records are written through
// storeJson and read back through load.
template <typename Record>
Record load(const platform::UserDefaults& defaults, const char* key) {
    const auto data = defaults.dataValue(key);
    if (!data) return Record{};
    try {
        return Record::fromJson(json::parse(*data));
    } catch (const DecodingError& error) {
        qCInfo(logAlerts) << "Stored" << key << "does not decode; using the defaults:" << error.what();
        return Record{};
    }
}

}  // namespace

AlertScheduler::AlertScheduler(platform::UserDefaults& defaults, Authorized authorized, QObject* parent)
    : QObject(parent),
      defaults_(defaults),
      authorized_(std::move(authorized)),
      settings_(load<AlertSettings>(defaults, settingsKey)),
      lowDisk_(load<LowDiskState>(defaults, lowDiskStateKey)),
      weeklyLastSent_(defaults.dateValue(weeklyLastSentKey)) {}

void AlertScheduler::setSettings(const AlertSettings& settings) {
    // Compared before the assignment, which would make the two equal.
    const bool changed = settings != settings_;
    settings_ = settings;
    storeSettings();
    if (changed) emit settingsChanged();
}

void AlertScheduler::setThresholdPercent(std::int64_t percent) {
    settings_.thresholdPercent = percent;
    storeSettings();
    emit settingsChanged();
}

void AlertScheduler::setWeekly(bool on) {
    settings_.weekly = on;
    storeSettings();
    emit settingsChanged();
}

void AlertScheduler::setLowDisk(LowDiskState state) {
    if (state == lowDisk_) return;
    lowDisk_ = state;
    emit lowDiskChanged();
}

void AlertScheduler::setWeeklyLastSent(std::optional<Date> date) {
    if (date == weeklyLastSent_) return;
    weeklyLastSent_ = date;
    emit weeklyLastSentChanged();
}

QCoro::Task<std::vector<AlertScheduler::Due>> AlertScheduler::evaluate(DiskInfo disk, std::int64_t reclaimable,
                                                                       Date now, LocalCalendar calendar) {
    // The scheduler may be destroyed while the query is suspended. The pointer then reads null,
    // and no member may be touched after the wait.
    QPointer<AlertScheduler> self(this);
    const std::optional<bool> allowed = co_await authorized_();
    if (!self || allowed == false) co_return std::vector<Due>{};

    std::vector<Due> due;
    if (disk.total >= 1) {
        // The rule works on a copy, so setLowDisk still sees a difference from the member and
        // emits its signal.
        LowDiskState state = lowDisk_;
        const bool wasArmed = state.armed;
        // The check on the total above keeps this from dividing by zero. 45 GB available of 500 GB
        // gives 9 percent, which is below a threshold of 10.
        const double freePercent = static_cast<double>(disk.available) / static_cast<double>(disk.total) * 100.0;
        if (AlertPolicy::lowDisk(freePercent, settings_, state)) due.push_back(Due::lowDisk);
        setLowDisk(state);
        // Written when the flag flips, so checks that change nothing cause no write.
        if (state.armed != wasArmed) storeJson(lowDiskStateKey, state.toJson());
    }
    if (AlertPolicy::weeklyDue(now, weeklyLastSent_, calendar, settings_, reclaimable)) {
        setWeeklyLastSent(now);
        defaults_.set(weeklyLastSentKey, now);
        due.push_back(Due::weekly);
    }
    co_return due;
}

bool AlertScheduler::claimLeftoversOffer(const std::string& key) {
    return offered_.insert(key).second;
}

void AlertScheduler::storeSettings() {
    storeJson(settingsKey, settings_.toJson());
}

void AlertScheduler::storeJson(const char* key, const Json& json) {
    try {
        defaults_.set(key, platform::DefaultsValue::data(json::dump(json)));
    } catch (const std::exception& error) {
        qCWarning(logAlerts) << "Could not encode" << key << "; the stored value is removed:" << error.what();
        // An outdated record left in place would be read at the next start; without one, load
        // returns the defaults.
        defaults_.remove(key);
    }
}

}  // namespace quillmoor
