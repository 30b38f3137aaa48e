#include "core/clean/cleaner.h"

#include <QMetaObject>
#include <QObject>
#include <cerrno>
#include <coroutine>
#include <ctime>
#include <deque>
#include <mutex>
#include <latch>
#include <thread>
#include <variant>

#include "support/dispatch_queue.h"
#include "support/locked.h"
#include "support/off_main.h"
#include "support/path_text.h"

namespace quillmoor {

struct Cleaner::State {
    SafetyGate gate;
    std::shared_ptr<UndoLedger> ledger;
    std::function<std::int64_t()> available;
    platform::Trash trash;
    CleanerActions actions;
};

namespace {

constexpr std::size_t deletionWidth = 4;

struct Done {
    FindingItem item;
    CleanAction action = CleanAction::none;
    std::optional<LedgerEntry> entry;
};
struct Failed {
    std::string path;
    std::string reason;
    bool permissionDenied = false;
};
using Outcome = std::variant<Done, Failed>;

// Coroutines here keep awaiters and their work in named locals: g++ 12 destroys some temporaries
// of a co_await expression twice.

// Values pushed from worker threads and awaited, one at a time, by a coroutine on the thread that
// created the channel (which runs a Qt event loop).
template <typename T>
class Completions {
public:
    Completions() : context_(std::make_unique<QObject>()) {}

    void push(T value) {
        std::coroutine_handle<> waiter;
        {
            std::lock_guard lock(mutex_);
            ready_.push_back(std::move(value));
            waiter = std::exchange(waiter_, {});
        }
        if (waiter)
            QMetaObject::invokeMethod(
                context_.get(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }

    auto next() {
        struct Awaiter {
            Completions& owner;
            bool await_ready() {
                std::lock_guard lock(owner.mutex_);
                return !owner.ready_.empty();
            }
            bool await_suspend(std::coroutine_handle<> handle) {
                std::lock_guard lock(owner.mutex_);
                if (!owner.ready_.empty()) return false;
                owner.waiter_ = handle;
                return true;
            }
            T await_resume() {
                std::lock_guard lock(owner.mutex_);
                T value = std::move(owner.ready_.front());
                owner.ready_.pop_front();
                return value;
            }
        };
        return Awaiter{*this};
    }

private:
    std::unique_ptr<QObject> context_;
    std::mutex mutex_;
    std::deque<T> ready_;
    std::coroutine_handle<> waiter_;
};

// Shares the newest progress of one batch with a sampler thread that delivers it.
class Tracker {
public:
    Tracker(int total, Cleaner::Progress receiver) : receiver_(std::move(receiver)) {
        state_.withLock([&](State& s) { s.progress = CleanProgress(total); });
        if (receiver_) {
            // The receiver sees the initial state before any item starts.
            std::latch firstDelivered(1);
            sampler_ = std::thread([this, &firstDelivered] { sample(&firstDelivered); });
            firstDelivered.wait();
        }
    }
    ~Tracker() {
        if (sampler_.joinable()) sampler_.join();
    }

    void start(const FindingItem& item) {
        if (!receiver_) return;
        const std::string name = CleanProgress::displayName(item);
        state_.withLock([&](State& s) {
            s.progress.current = name;
            ++s.version;
        });
    }

    void finish(const Outcome& outcome) {
        if (!receiver_) return;
        state_.withLock([&](State& s) {
            ++s.progress.done;
            if (const auto* done = std::get_if<Done>(&outcome)) {
                s.progress.bytesCleaned += done->item.bytes;
                if (done->action == CleanAction::deleteRegenerable || done->action == CleanAction::emptyTrash) {
                    s.progress.bytesRemoved += done->item.bytes;
                }
                s.progress.cleaned.insert(done->item.path);
            }
            if (s.progress.done == s.progress.total) s.progress.current.reset();
            ++s.version;
        });
    }

    // Marks the batch ended and waits (without blocking the event loop) for the final delivery.
    QCoro::Task<void> end() {
        state_.withLock([](State& s) { s.ended = true; });
        if (!receiver_) co_return;
        co_await finished_.next();
        sampler_.join();
    }

private:
    struct State {
        CleanProgress progress;
        std::int64_t version = 0;
        bool ended = false;
    };

    void sample(std::latch* firstDelivered) {
        std::int64_t lastSent = -1;
        for (;;) {
            const auto [progress, version, ended] =
                state_.withLock([](const State& s) { return std::tuple(s.progress, s.version, s.ended); });
            if (version != lastSent) {
                receiver_(progress);
                lastSent = version;
            }
            if (firstDelivered) {
                firstDelivered->count_down();
                firstDelivered = nullptr;
            }
            if (ended) break;
            sleepTick();
        }
        finished_.push(true);
    }

    // 34 ms on a clock that keeps counting while the machine sleeps; an interrupted sleep is ignored.
    static void sleepTick() {
        timespec until{};
        clockid_t clock = CLOCK_BOOTTIME;
        if (::clock_gettime(clock, &until) != 0) {
            clock = CLOCK_MONOTONIC;
            ::clock_gettime(clock, &until);
        }
        until.tv_nsec += 34'000'000;
        if (until.tv_nsec >= 1'000'000'000) {
            until.tv_nsec -= 1'000'000'000;
            ++until.tv_sec;
        }
        ::clock_nanosleep(clock, TIMER_ABSTIME, &until, nullptr);
    }

    Cleaner::Progress receiver_;
    Locked<State> state_;
    Completions<bool> finished_;
    std::thread sampler_;
};

// An error met while acting on a checked entry: a vanished, swapped or relinked entry is reported
// as changed since the scan, anything else with its own sentence.
std::string actionReason(const platform::FileError& error, const FindingItem& item) {
    if (error.code == ESTALE || error.code == ELOOP || error.code == ENOENT || error.code == ENOTDIR) {
        return Cleaner::reason(GateError::changedSinceScan(), item.name);
    }
    return error.description;
}

Outcome removeOne(const Cleaner::State& state, const CleanItem& entry) {
    const auto target = state.gate.resolvedTarget(entry.item, entry.rule);
    if (!target) return Failed{entry.item.path, Cleaner::reason(target.error(), entry.item.name), false};
    const auto& act =
        entry.rule.action == CleanAction::emptyTrash ? state.actions.deleteFromTrash : state.actions.remove;
    if (const auto error = act(target.value())) return Failed{entry.item.path, actionReason(*error, entry.item), false};
    return Done{entry.item, entry.rule.action, std::nullopt};
}

Outcome moveOne(const Cleaner::State& state, const FindingItem& item, const QUuid& batch,
                const GateResult<GateTarget>& gated) {
    if (!gated) return Failed{item.path, Cleaner::reason(gated.error(), item.name), false};
    const auto moved = state.actions.moveToTrash(gated.value());
    if (moved.error)
        return Failed{item.path, actionReason(*moved.error, item), Cleaner::isPermissionDenied(*moved.error)};
    if (moved.trashed.empty()) return Done{item, CleanAction::trash, std::nullopt};
    LedgerEntry entry;
    entry.id = QUuid::createUuid();
    entry.batch = batch;
    entry.original = item.path;
    entry.trashed = moved.trashed;
    entry.bytes = item.bytes;
    entry.date = Date::now();
    entry.inode = LedgerEntry::inodeAt(moved.trashed);
    entry.isDirectory = item.isDirectory;
    return Done{item, CleanAction::trash, std::move(entry)};
}

QCoro::Task<CleanReport> report(const Cleaner::State& state, const std::vector<Outcome>& outcomes, QUuid batch,
                                std::int64_t before) {
    CleanReport out(batch);
    std::vector<LedgerEntry> entries;
    for (const auto& outcome : outcomes) {
        if (const auto* failed = std::get_if<Failed>(&outcome)) {
            out.failures[failed->path] = failed->reason;
            if (failed->permissionDenied) out.permissionDenied.insert(failed->path);
            continue;
        }
        const auto& done = std::get<Done>(outcome);
        out.cleanedIDs.insert(done.item.path);
        switch (done.action) {
            case CleanAction::deleteRegenerable:
                out.deletedBytes += done.item.bytes;
                break;
            case CleanAction::trash:
                out.trashedBytes += done.item.bytes;
                break;
            case CleanAction::emptyTrash:
                out.emptiedBytes += done.item.bytes;
                break;
            case CleanAction::none:
                break;
        }
        if (done.entry) entries.push_back(*done.entry);
    }
    if (!entries.empty()) {
        auto recording = state.ledger->record(entries);
        if (const auto error = co_await recording) {
            for (const auto& e : entries) out.failures[e.original] = *error;
        }
    }
    out.measuredFreed = state.available() - before;
    co_return out;
}

}  // namespace

const SafetyGate& Cleaner::gate() const { return state_->gate; }

Cleaner::Cleaner(SafetyGate gate, std::shared_ptr<UndoLedger> ledger, std::function<std::int64_t()> available,
                 platform::Trash trash, CleanerActions actions) {
    if (!actions.remove) {
        actions.remove = [](const GateTarget& t) { return platform::removeItem(t.path, {t.device, t.inode}); };
    }
    if (!actions.moveToTrash) {
        actions.moveToTrash = [trash](const GateTarget& t) { return trash.moveToTrash(t.path, {t.device, t.inode}); };
    }
    if (!actions.deleteFromTrash) {
        actions.deleteFromTrash = [trash](const GateTarget& t) {
            return trash.deleteFromTrash(t.path, {t.device, t.inode});
        };
    }
    state_ = std::make_shared<const State>(
        State{std::move(gate), std::move(ledger), std::move(available), std::move(trash), std::move(actions)});
}

DispatchQueue& Cleaner::workQueue() {
    static DispatchQueue queue("quillmoor.cleaner", DispatchQueue::Kind::concurrent, QualityOfService::userInitiated);
    return queue;
}

DispatchQueue& Cleaner::trashQueue() {
    static DispatchQueue queue("quillmoor.cleaner.trash", DispatchQueue::Kind::serial, QualityOfService::userInitiated);
    return queue;
}

QCoro::Task<CleanReport> Cleaner::clean(std::vector<CleanItem> items, Progress progress) const {
    const auto state = state_;
    const QUuid batch = QUuid::createUuid();
    const std::int64_t before = state->available();
    Tracker tracker(static_cast<int>(items.size()), std::move(progress));
    std::vector<Outcome> outcomes;
    outcomes.reserve(items.size());

    // Deletions, at most four at a time; outcomes in the order they finish.
    std::vector<const CleanItem*> deletions;
    std::vector<const CleanItem*> moves;
    for (const auto& entry : items) (entry.rule.action == CleanAction::trash ? moves : deletions).push_back(&entry);
    {
        Completions<Outcome> completions;
        std::size_t next = 0;
        std::size_t running = 0;
        const auto startNext = [&] {
            const CleanItem* entry = deletions[next++];
            tracker.start(entry->item);
            ++running;
            workQueue().async([state, entry, &completions] { completions.push(removeOne(*state, *entry)); });
        };
        while (next < deletions.size() && running < deletionWidth) startNext();
        while (running > 0) {
            Outcome outcome = co_await completions.next();
            --running;
            tracker.finish(outcome);
            outcomes.push_back(std::move(outcome));
            if (next < deletions.size()) startNext();
        }
    }

    // Moves to the Trash, one at a time.
    for (const CleanItem* entry : moves) {
        tracker.start(entry->item);
        auto work = [state, entry, batch] {
            return moveOne(*state, entry->item, batch, state->gate.resolvedTarget(entry->item, entry->rule));
        };
        auto awaiter = offMain(trashQueue(), std::move(work));
        Outcome outcome = co_await awaiter;
        tracker.finish(outcome);
        outcomes.push_back(std::move(outcome));
    }

    auto ending = tracker.end();
    co_await ending;
    auto reporting = report(*state, outcomes, batch, before);
    CleanReport result = co_await reporting;
    co_return result;
}

QCoro::Task<CleanReport> Cleaner::trashPicks(std::vector<PickedItem> picks, QUuid batch, Progress progress) const {
    const auto state = state_;
    const std::int64_t before = state->available();
    Tracker tracker(static_cast<int>(picks.size()), std::move(progress));
    std::vector<Outcome> outcomes;
    outcomes.reserve(picks.size());
    for (const auto& pick : picks) {
        tracker.start(pick.item);
        const PickedItem* entry = &pick;
        auto work = [state, entry, batch] {
            return moveOne(*state, entry->item, batch, state->gate.pickTarget(entry->item, entry->kind));
        };
        auto awaiter = offMain(trashQueue(), std::move(work));
        Outcome outcome = co_await awaiter;
        tracker.finish(outcome);
        outcomes.push_back(std::move(outcome));
    }
    auto ending = tracker.end();
    co_await ending;
    auto reporting = report(*state, outcomes, batch, before);
    CleanReport result = co_await reporting;
    co_return result;
}

std::string Cleaner::reason(const GateError& error, const std::string& name) {
    switch (error.kind) {
        case GateError::Kind::denied:
            return "Protected location";
        case GateError::Kind::ownerRunning:
            return "Quit " + name + " first";
        case GateError::Kind::outsideHome:
            return "Outside your home folder";
        case GateError::Kind::changedSinceScan:
            return "Changed since the scan \u2014 skipped";
        case GateError::Kind::notActionable:
            return "Not something Quillmoor cleans";
    }
    return "Protected location";
}

bool Cleaner::isPermissionDenied(const platform::FileError& error) {
    if (error.code == EPERM || error.code == EACCES) return true;
    return error.underlying && isPermissionDenied(*error.underlying);
}

}  // namespace quillmoor
