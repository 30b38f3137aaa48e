// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/session/refresh_scheduler.h"

#include <QPointer>
#include <algorithm>

#include "core/apps/background_policies.h"
#include "platform/idle_time.h"
#include "platform/power_source.h"
#include "support/continuous_timer.h"
#include "support/fixed_rate.h"
#include "support/log.h"

namespace quillmoor {

namespace {
// Drives the unattended upkeep of a session: an endless coroutine sleeps, wakes and runs one
// check, which may rescan and then clean automatically. start() launches that loop once and hands
// it copies of the sleep and clock functions, so it reaches the scheduler only through a weak
// pointer. Whether to refresh is decided from readings taken through Sources, and two dates in the
// stored defaults keep later checks from repeating the work. After a wait, the weak pointers are
// tested before either object is touched again.
QCoro::Task<void> tick(QPointer<RefreshScheduler> self, QPointer<QuillmoorSession> session,
                       std::function<QCoro::Task<void>(std::chrono::seconds)> sleep,
                       std::function<std::chrono::nanoseconds()> clock) {
    // Each tick is due one period after the previous one was, however long its check took.
    FixedRate rate(RefreshScheduler::tickInterval, clock());
    for (;;) {
        // Rounded up because the sleep takes whole seconds: a wait of 12.3 s becomes 13 s, so the
        // loop is not asked to wake before the tick is due.
        const auto wait = std::chrono::ceil<std::chrono::seconds>(rate.nextWait(clock()));
        co_await sleep(wait);
        if (!self || !session) co_return;
        co_await self->check(session);
    }
}
}  // namespace

RefreshScheduler::Sources RefreshScheduler::Sources::live(std::function<bool()> mainWindowVisible) {
    Sources s;
    s.now = &Date::now;
    s.onAC = [] { return platform::onACPower(); };
    // Unknown counts as idle (RefreshPolicy).
    s.idleSeconds = [] { return platform::secondsSinceLastInput(); };
    s.mainWindowVisible = std::move(mainWindowVisible);
    s.sleep = [](std::chrono::seconds delay) { return ContinuousTimer::sleep(delay); };
    s.clock = &ContinuousTimer::bootClock;
    return s;
}

RefreshScheduler::RefreshScheduler(Sources sources, std::shared_ptr<platform::UserDefaults> defaults, QObject* parent)
    : QObject(parent), sources_(std::move(sources)), defaults_(std::move(defaults)) {}

RefreshScheduler::~RefreshScheduler() = default;

void RefreshScheduler::start(QuillmoorSession& session) {
    if (started_) return;
    started_ = true;
    tick(QPointer<RefreshScheduler>(this), QPointer<QuillmoorSession>(&session), sources_.sleep,
         sources_.clock ? sources_.clock : &ContinuousTimer::bootClock);
}

QCoro::Task<void> RefreshScheduler::check(QPointer<QuillmoorSession> session) {
    QPointer<RefreshScheduler> self(this);
    if (!session) co_return;
    const auto attempt = defaults_->dateValue(lastAttemptKey);
    std::optional<Date> last = session->lastScanned();
    // The later of the last scan and the last attempt counts, so a rescan that was tried but
    // brought no new scan date still holds back the next one.
    if (attempt) last = last ? std::max(*last, *attempt) : *attempt;

    if (session->phase().is(QuillmoorSession::Phase::Kind::done) && sources_.mainWindowVisible &&
        sources_.mainWindowVisible())
        co_return;

    const bool onAC = sources_.onAC();
    const auto idle = sources_.idleSeconds();
    const Date now = sources_.now();
    if (!RefreshPolicy::shouldRefresh(now, last, onAC, idle, session->isBusy(), sources_.zone)) co_return;

    if (idle)
        qCInfo(logRefresh, "daily refresh: idle %ld s on AC", static_cast<long>(*idle));
    else
        qCInfo(logRefresh, "daily refresh: idle time unknown, on AC");
    session->dismissDone();
    // Stored before the rescan, so one that fails or is cut short still counts as an attempt for
    // later checks.
    defaults_->set(lastAttemptKey, now);
    const QualityOfService priority = QualityOfService::utility;
    co_await session->rescan(priority);
    if (!self || !session) co_return;
    co_await autoCleanIfDue(session);
}

QCoro::Task<void> RefreshScheduler::autoCleanIfDue(QPointer<QuillmoorSession> session) {
    QPointer<RefreshScheduler> self(this);
    const bool enabled = defaults_->boolValue(AutoClean::enabledKey).value_or(false);
    const auto last = defaults_->dateValue(AutoClean::lastKey);
    if (!AutoClean::isDue(enabled, last, sources_.now())) co_return;
    // Tested here because the rescan may have left the session in another phase. Leaving at this
    // point does not touch the stored date, so it does not count as a clean.
    if (!session || session->isBusy() || !session->phase().is(QuillmoorSession::Phase::Kind::ready)) co_return;

    defaults_->set(AutoClean::lastKey, sources_.now());
    std::set<std::string> rules = AutoClean::ruleIDs();
    const CleanReport report = co_await session->autoClean(rules);
    if (!self) co_return;
    const std::int64_t bytes = report.cleanedBytes();
    qCInfo(logRefresh, "auto-clean: %ld items, %lld bytes", static_cast<long>(report.cleanedIDs.size()),
           static_cast<long long>(bytes));
}

}  // namespace quillmoor
