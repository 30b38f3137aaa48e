// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/clean/cleaner.h"

#include <QMetaObject>
#include <QObject>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <variant>

#include "platform/take_rule.h"
#include "platform/tree_size.h"
#include "support/byte_math.h"
#include "support/dispatch_queue.h"
#include "support/log.h"
#include "support/off_main.h"
#include "support/path_text.h"
#include "support/queued_call.h"

namespace quillmoor {

// What quitting stops, one per cleaner and shared by its copies: another cleaner in the process
// (a second session, a test) is not stopped by this one's quit.
struct Cleaner::Quit {
    // Set at quit: no batch starts another item.
    std::atomic<bool> quitting{false};
    // Batches between their start and their report (ledger record included).
    std::mutex mutex;
    std::condition_variable idle;
    int activeBatches = 0;
};

struct Cleaner::State {
    SafetyGate gate;
    std::shared_ptr<UndoLedger> ledger;
    std::function<std::int64_t()> available;
    platform::Trash trash;
    CleanerActions actions;
    std::shared_ptr<Quit> quit = std::make_shared<Quit>();

    bool quitting() const { return quit->quitting.load(); }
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
    std::int64_t removedBytes = 0;  // what a deletion removed before it failed: free now all the same
    std::int64_t stayedFiles = 0;   // the files a deletion left, and their bytes
    std::int64_t stayedBytes = 0;
};
using Outcome = std::variant<Done, Failed>;

// Coroutines here keep awaiters and their work in named locals: g++ 12 destroys some temporaries
// of a co_await expression twice.

// Values pushed from worker threads and taken, one at a time, by the batch's loop thread, which
// blocks for them. push() notifies under the lock: once the loop has the last value it may end
// the channel, and nothing of it is touched after the lock is let go.
template <typename T>
class Completions {
public:
    void push(T value) {
        std::lock_guard lock(mutex_);
        ready_.push_back(std::move(value));
        wake_.notify_one();
    }

    T next() {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !ready_.empty(); });
        T value = std::move(ready_.front());
        ready_.pop_front();
        return value;
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<T> ready_;
};

// Values pushed from worker threads and awaited, one at a time, by a coroutine on the thread that
// created the channel (which runs a Qt event loop).
template <typename T>
class AwaitedCompletions {
public:
    AwaitedCompletions() : context_(std::make_unique<QObject>()) {}

    // Touches nothing of the channel after its lock: once the value is in, the coroutine may take
    // it and end the channel (the queued call below orders that too, but inside Qt, where
    // ThreadSanitizer cannot see it).
    void push(T value) {
        std::coroutine_handle<> waiter;
        QObject* context = nullptr;
        {
            std::lock_guard lock(mutex_);
            ready_.push_back(std::move(value));
            waiter = std::exchange(waiter_, {});
            context = context_.get();
        }
        if (waiter) postQueued(context, [waiter] { waiter.resume(); });
    }

    auto next() {
        struct Awaiter {
            AwaitedCompletions& owner;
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

class BatchInFlight {
public:
    explicit BatchInFlight(std::shared_ptr<Cleaner::Quit> quit) : quit_(std::move(quit)) {
        const std::lock_guard lock(quit_->mutex);
        ++quit_->activeBatches;
    }
    ~BatchInFlight() {
        {
            const std::lock_guard lock(quit_->mutex);
            --quit_->activeBatches;
        }
        quit_->idle.notify_all();
    }
    BatchInFlight(const BatchInFlight&) = delete;
    BatchInFlight& operator=(const BatchInFlight&) = delete;

private:
    const std::shared_ptr<Cleaner::Quit> quit_;
};

Failed notStarted(const FindingItem& item) {
    return Failed{item.path, "Quillmoor was quitting", false};
}

// Runs one item's work; an exception becomes a failed item (logged with its message) so that the
// batch goes on and nothing is thrown into a worker queue or across the awaiting coroutine.
template <typename F>
Outcome guarded(const FindingItem& item, F&& work) {
    try {
        return work();
    } catch (const std::exception& e) {
        qCWarning(logClean) << "Cleaning an item failed unexpectedly:" << e.what();
    } catch (...) {
        qCWarning(logClean) << "Cleaning an item failed unexpectedly";
    }
    return Failed{
        item.path,
        "Couldn't clean \u201c" + displayText(item.name).toStdString() + "\u201d: something unexpected went wrong.",
        false};
}

// Shares the newest progress of one batch with a sampler thread that delivers it. Neither the
// constructor nor the destructor waits for the sampler's schedule: the first value delivered is
// the batch's initial state whenever the sampler starts, and the destructor (also when an
// exception unwinds the batch) wakes the sampler and waits at most for a delivery in progress.
class Tracker {
public:
    Tracker(int total, Cleaner::Progress receiver) : receiver_(std::move(receiver)), initial_(total) {
        progress_ = initial_;
        if (receiver_) sampler_ = std::thread([this] { sample(); });
    }
    ~Tracker() {
        {
            std::lock_guard lock(mutex_);
            abandoned_ = true;
        }
        wake_.notify_all();
        if (sampler_.joinable()) sampler_.join();
    }
    Tracker(const Tracker&) = delete;
    Tracker& operator=(const Tracker&) = delete;

    // An item begins; it is named at once when nothing else is.
    void start(const FindingItem& item) {
        if (!receiver_) return;
        std::lock_guard lock(mutex_);
        running_.push_back({&item, CleanProgress::displayName(item), 0});
        if (!named_) name(running_.size() - 1);
        ++version_;
    }

    // Bytes of a running deletion already gone, counted up to the item's size.
    void advance(const FindingItem& item, std::int64_t amount) {
        if (!receiver_ || amount <= 0) return;
        std::lock_guard lock(mutex_);
        const auto it = runningOf(item);
        if (it == running_.end()) return;
        const std::int64_t grown = std::min(bytes::add(it->bytes, amount), std::max<std::int64_t>(item.bytes, 0));
        const std::int64_t step = grown - it->bytes;
        if (step <= 0) return;
        it->bytes = grown;
        progress_.bytesCleaned = bytes::add(progress_.bytesCleaned, step);
        progress_.bytesRemoved = bytes::add(progress_.bytesRemoved, step);
        ++version_;
    }

    void finish(const FindingItem& item, const Outcome& outcome) {
        if (!receiver_) return;
        std::lock_guard lock(mutex_);
        ++progress_.done;
        // What a deletion told as it went is gone from the disk, failed or not: the figures keep
        // it, and a finished item adds what is left of its exact size. They never go back.
        std::int64_t told = 0;
        const auto it = runningOf(item);
        if (it != running_.end()) {
            told = it->bytes;
            const auto at = std::size_t(it - running_.begin());
            running_.erase(it);
            // The label moves on to the item after it, if one still runs.
            if (named_ == &item) {
                named_ = nullptr;
                progress_.current.reset();
                if (!running_.empty()) name(at % running_.size());
            }
        }
        if (const auto* done = std::get_if<Done>(&outcome)) {
            const std::int64_t rest = std::max<std::int64_t>(bytes::subtract(done->item.bytes, told), 0);
            progress_.bytesCleaned = bytes::add(progress_.bytesCleaned, rest);
            if (done->action == CleanAction::deleteRegenerable || done->action == CleanAction::emptyTrash) {
                progress_.bytesRemoved = bytes::add(progress_.bytesRemoved, rest);
            }
            progress_.cleaned.insert(done->item.path);
        }
        ++version_;
    }

    // Marks the batch ended and waits (without blocking the event loop) for the final delivery.
    QCoro::Task<void> end() {
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
        }
        if (!receiver_) co_return;
        wake_.notify_all();
        auto finished = finished_.next();
        co_await finished;
    }

private:
    static constexpr auto tick = std::chrono::milliseconds(34);
    // How long the label names one of several items running at once before the next.
    static constexpr auto turn = std::chrono::milliseconds(1200);

    void deliver(const CleanProgress& progress) {
        try {
            receiver_(progress);
        } catch (const std::exception& e) {
            qCWarning(logClean) << "A progress receiver threw:" << e.what();
        } catch (...) {
            qCWarning(logClean) << "A progress receiver threw";
        }
    }

    void sample() {
        deliver(initial_);
        std::int64_t lastSent = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            // At most one delivery per tick; an abandoned batch stops at once.
            wake_.wait_for(lock, tick, [&] { return abandoned_; });
            if (abandoned_) return;
            rotate();
            const bool ended = ended_;
            if (version_ != lastSent) {
                // Each path cleaned is told once: the receiver applies what changed since the last report.
                std::set<std::string> fresh = std::exchange(progress_.cleaned, {});
                CleanProgress progress = progress_;
                progress.cleaned = std::move(fresh);
                lastSent = version_;
                lock.unlock();
                deliver(progress);
                lock.lock();
            }
            if (ended) break;
        }
        lock.unlock();
        finished_.push(true);
    }

    struct Running {
        const FindingItem* item;
        std::string name;
        std::int64_t bytes = 0;  // deleted so far, within the item's size
    };

    // The label names the running item at `at` from now on (mutex_ held).
    void name(std::size_t at) {
        named_ = running_[at].item;
        namedSince_ = std::chrono::steady_clock::now();
        progress_.current = running_[at].name;
    }

    // While several items run at once the label takes each in turn, so every one of them is named
    // while it runs (mutex_ held).
    void rotate() {
        if (running_.size() < 2 || std::chrono::steady_clock::now() - namedSince_ < turn) return;
        const auto it = named_ ? runningOf(*named_) : running_.end();
        name(it == running_.end() ? 0 : std::size_t(it - running_.begin() + 1) % running_.size());
        ++version_;
    }

    // The running record of `item` (mutex_ held); end() when it is not running.
    std::vector<Running>::iterator runningOf(const FindingItem& item) {
        return std::find_if(running_.begin(), running_.end(), [&](const Running& r) { return r.item == &item; });
    }

    const Cleaner::Progress receiver_;
    const CleanProgress initial_;
    std::vector<Running> running_;  // in the order they started
    const FindingItem* named_ = nullptr;
    std::chrono::steady_clock::time_point namedSince_;
    std::mutex mutex_;
    std::condition_variable wake_;
    CleanProgress progress_;
    std::int64_t version_ = 0;
    bool ended_ = false;
    bool abandoned_ = false;
    AwaitedCompletions<bool> finished_;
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

// A delete that stopped at what a clean never takes: a special file, a mount, a folder that can't be
// changed.
bool isHeld(const platform::FileError& error) {
    return error.code == EBUSY || error.code == EXDEV || error.code == EACCES || error.code == EPERM ||
           error.code == EROFS;
}

// Whether more of an item stayed (`left`, measured after its delete stopped) than the scan said
// would: more bytes, or a hold the scan did not tell (a stored item without its hold compares by
// bytes alone).
bool stayedMore(const platform::TreeSize& left, const FindingItem& item) {
    if (left.bytes > item.unremovableBytes) return true;
    if (item.hold.cause == platform::HoldCause::none) return false;
    return !platform::tellsSame(left.hold, item.hold) || left.hold.specials > item.hold.specials;
}

// The sentence for what stayed of an item: its hold's reason, starting with a capital.
std::string stayedReason(const platform::Hold& hold) {
    platform::Hold told = hold;
    if (told.cause == platform::HoldCause::none) told.cause = platform::HoldCause::lockedFolder;
    std::string text = platform::holdReason(told);
    if (!text.empty() && text.front() >= 'a' && text.front() <= 'z') text.front() = char(text.front() - 'a' + 'A');
    return text;
}

Outcome removeOne(const Cleaner::State& state, const CleanItem& entry, Tracker& tracker) {
    const auto target = state.gate.resolvedTarget(entry.item, entry.rule);
    if (!target) return Failed{entry.item.path, Cleaner::reason(target.error(), entry.item.name), false};
    std::int64_t removed = 0;
    const auto error = entry.rule.action == CleanAction::emptyTrash
                           ? state.actions.deleteFromTrash(target.value())
                           : state.actions.remove(target.value(), [&tracker, &entry, &removed](std::int64_t amount) {
                                 removed = bytes::add(removed, amount);
                                 tracker.advance(entry.item, amount);
                             });
    if (error && entry.item.unremovableBytes > 0 && removed > 0 && isHeld(*error)) {
        // The scan knew part of this item stays and offered only the rest. What stays is looked at
        // as the scan looked: when it is only what the scan said, what went is what was offered.
        const platform::TreeSize left = platform::measuredTree(target.value().path, nullptr, entry.item.hold);
        if (!stayedMore(left, entry.item)) {
            FindingItem taken = entry.item;
            taken.bytes = removed;
            return Done{std::move(taken), entry.rule.action, std::nullopt};
        }
        // Something held came since the scan: the item is partly cleaned, and what stays says why.
        return Failed{entry.item.path, stayedReason(left.hold), false, removed, error->stayedFiles, error->stayedBytes};
    }
    if (error)
        return Failed{entry.item.path,   actionReason(*error, entry.item), false, removed, error->stayedFiles,
                      error->stayedBytes};
    return Done{entry.item, entry.rule.action, std::nullopt};
}

Outcome moveOne(const Cleaner::State& state, const FindingItem& item, const QUuid& batch,
                const GateResult<GateTarget>& gated) {
    if (!gated) {
        // A pick whose check was cut short by quitting is not refused, only not done.
        if (state.quitting()) return notStarted(item);
        return Failed{item.path, Cleaner::reason(gated.error(), item.name), false};
    }
    LedgerEntry entry;
    entry.id = QUuid::createUuid();
    entry.batch = batch;
    entry.original = item.path;
    entry.bytes = item.bytes;
    entry.isDirectory = item.isDirectory;
    // A rename keeps both: the item in the Trash is known by them should the process die mid-move.
    entry.device = gated.value().device;
    entry.inode = gated.value().inode;
    bool journaled = false;
    const auto journal = [&](const std::string& trashed,
                             const std::string& deletionDate) -> std::optional<std::string> {
        entry.trashed = trashed;
        entry.deletionDate = deletionDate;
        entry.date = Date::now();
        if (auto error = state.ledger->journalMoving(entry)) {
            return "Couldn't move \u201c" + displayText(item.name).toStdString() +
                   "\u201d to the Trash: its undo record could not be written.";
        }
        journaled = true;
        return std::nullopt;
    };
    const auto moved = state.actions.moveToTrash(gated.value(), journal);
    if (moved.error) {
        if (journaled) state.ledger->journalFailed(entry.id);
        return Failed{item.path, actionReason(*moved.error, item), Cleaner::isPermissionDenied(*moved.error)};
    }
    if (moved.trashed.empty()) {
        if (journaled) state.ledger->journalFailed(entry.id);
        return Done{item, CleanAction::trash, std::nullopt};
    }
    entry.trashed = moved.trashed;
    entry.date = Date::now();
    entry.setIdentity(LedgerEntry::identityAt(moved.trashed, moved.deletionDate));
    state.ledger->journalMoved(entry);
    return Done{item, CleanAction::trash, std::move(entry)};
}

// Parameters by value: a coroutine may outlive whatever its caller's references pointed to.
QCoro::Task<CleanReport> report(std::shared_ptr<const Cleaner::State> state, std::vector<Outcome> outcomes, QUuid batch,
                                std::int64_t before) {
    CleanReport out(batch);
    std::vector<LedgerEntry> entries;
    std::vector<std::string> emptied;
    for (const auto& outcome : outcomes) {
        if (const auto* failed = std::get_if<Failed>(&outcome)) {
            out.failures[failed->path] = failed->reason;
            if (failed->permissionDenied) out.permissionDenied.insert(failed->path);
            // Deleted is deleted: the part of a failed item that went counts as freed, so the
            // done view agrees with the progress that showed it going.
            out.deletedBytes = bytes::add(out.deletedBytes, failed->removedBytes);
            if (failed->removedBytes > 0) out.partlyRemoved[failed->path] = failed->removedBytes;
            if (failed->stayedFiles > 0) out.stayed[failed->path] = {failed->stayedFiles, failed->stayedBytes};
            qCWarning(logClean) << "Not cleaned:" << failed->reason.c_str();
            continue;
        }
        const auto& done = std::get<Done>(outcome);
        out.cleanedIDs.insert(done.item.path);
        switch (done.action) {
            case CleanAction::deleteRegenerable:
                out.deletedBytes = bytes::add(out.deletedBytes, done.item.bytes);
                break;
            case CleanAction::trash:
                out.trashedBytes = bytes::add(out.trashedBytes, done.item.bytes);
                break;
            case CleanAction::emptyTrash:
                out.emptiedBytes = bytes::add(out.emptiedBytes, done.item.bytes);
                emptied.push_back(done.item.path);
                break;
            case CleanAction::none:
                break;
        }
        if (done.entry) entries.push_back(*done.entry);
    }
    if (!entries.empty()) {
        // The moves happened and their entries wait in the journal: they stay cleaned, and the
        // report tells that the ledger itself was not saved.
        auto recording = state->ledger->record(entries);
        if (auto error = co_await recording) {
            out.ledgerError = std::move(error);
            out.ledgerFile = state->ledger->file();
        }
    }
    // Items our own empty-Trash rule deleted can no longer be put back.
    if (!emptied.empty()) {
        auto forgetting = state->ledger->forget(std::move(emptied));
        co_await forgetting;
    }
    out.measuredFreed = state->available() - before;
    co_return out;
}

// Deletes the items, at most `deletionWidth` at once, and appends their outcomes to `outcomes` in
// the order they finish. Runs on the batch's loop thread and blocks it until every item started
// has finished (items in flight point into this frame).
void deleteAll(DispatchQueue& queue, const std::shared_ptr<const Cleaner::State>& state,
               const std::vector<const CleanItem*>& deletions, Tracker& tracker, std::vector<Outcome>& outcomes) {
    Completions<std::pair<const CleanItem*, Outcome>> completions;
    std::size_t next = 0;
    std::size_t running = 0;
    const auto startNext = [&] {
        const CleanItem* entry = deletions[next++];
        tracker.start(entry->item);
        ++running;
        queue.async([state, entry, &tracker, &completions] {
            completions.push({entry, guarded(entry->item, [&] { return removeOne(*state, *entry, tracker); })});
        });
    };
    while (next < deletions.size() && running < deletionWidth && !state->quitting()) startNext();
    while (running > 0) {
        auto [entry, outcome] = completions.next();
        --running;
        tracker.finish(entry->item, outcome);
        outcomes.push_back(std::move(outcome));
        if (next < deletions.size() && !state->quitting()) startNext();
    }
    for (; next < deletions.size(); ++next) {
        Outcome outcome = notStarted(deletions[next]->item);
        tracker.finish(deletions[next]->item, outcome);
        outcomes.push_back(std::move(outcome));
    }
}

// One move of a batch: its item and the gate check it passes right before the move.
struct MoveRequest {
    const FindingItem* item;
    std::function<GateResult<GateTarget>()> check;
};

// Moves the requests to the Trash one after another in batch order, so an item never races
// another inside or around it, and appends their outcomes to `outcomes` in that order (the
// batch's ledger record keeps it). Runs on the batch's loop thread and blocks it until the move in
// flight has finished.
void moveInTurn(DispatchQueue& queue, const std::shared_ptr<const Cleaner::State>& state,
                const std::vector<MoveRequest>& requests, const QUuid& batch, Tracker& tracker,
                std::vector<Outcome>& outcomes) {
    Completions<Outcome> completions;
    for (const auto& request : requests) {
        if (state->quitting()) {
            Outcome outcome = notStarted(*request.item);
            tracker.finish(*request.item, outcome);
            outcomes.push_back(std::move(outcome));
            continue;
        }
        tracker.start(*request.item);
        queue.async([state, item = request.item, check = &request.check, batch, &completions] {
            completions.push(guarded(*item, [&] { return moveOne(*state, *item, batch, (*check)()); }));
        });
        Outcome outcome = completions.next();
        tracker.finish(*request.item, outcome);
        outcomes.push_back(std::move(outcome));
    }
}

// A batch from its loop to its report: `loop` runs on the batch's own thread (`batches`) and
// gives the outcomes, the progress is told to its end, then the report is made with the ledger's
// record. Its caller awaits it at once, so the references and what `loop` refers to outlive it.
template <typename Loop>
QCoro::Task<CleanReport> runBatch(DispatchQueue& batches, Tracker& tracker, std::shared_ptr<const Cleaner::State> state,
                                  QUuid batch, std::int64_t before, Loop loop) {
    auto running = offMain(batches, std::move(loop));
    std::vector<Outcome> outcomes = co_await running;
    auto ending = tracker.end();
    co_await ending;
    auto reporting = report(std::move(state), std::move(outcomes), batch, before);
    CleanReport result = co_await reporting;
    co_return result;
}

}  // namespace

const SafetyGate& Cleaner::gate() const {
    return state_->gate;
}

Cleaner::Cleaner(SafetyGate gate, std::shared_ptr<UndoLedger> ledger, std::function<std::int64_t()> available,
                 platform::Trash trash, CleanerActions actions) {
    if (!actions.remove) {
        actions.remove = [](const GateTarget& t, const platform::RemovedBytes& removed) {
            return platform::removeItem(t.path, {t.device, t.inode}, false, removed);
        };
    }
    if (!actions.moveToTrash) {
        actions.moveToTrash = [trash](const GateTarget& t, const platform::Trash::BeforeMove& beforeMove) {
            return trash.moveToTrash(t.path, {t.device, t.inode}, beforeMove);
        };
    }
    if (!actions.deleteFromTrash) {
        actions.deleteFromTrash = [trash](const GateTarget& t) {
            return trash.deleteFromTrash(t.path, {t.device, t.inode});
        };
    }
    state_ = std::make_shared<const State>(
        State{std::move(gate), std::move(ledger), std::move(available), std::move(trash), std::move(actions)});
}

// Batches' loops, one thread each: a loop hands items to the work queues and waits for them, so it
// never shares a thread with the items it waits for, nor waits for the GUI thread between items.
// Items hold what they use (the state, the batch's loop frame), never the cleaner, so dropping the
// queues waits only a bounded time for an item blocked in the kernel (a hung network mount).
Cleaner::Queues::Queues()
    : batches("quillmoor.cleaner.batches", DispatchQueue::Kind::concurrent, QualityOfService::userInitiated, 16,
              DispatchQueue::ownedLimit),
      work("quillmoor.cleaner", DispatchQueue::Kind::concurrent, QualityOfService::userInitiated, 0,
           DispatchQueue::ownedLimit),
      trash("quillmoor.cleaner.trash", DispatchQueue::Kind::concurrent, QualityOfService::userInitiated, 0,
            DispatchQueue::ownedLimit),
      quit("quillmoor.cleaner.quit", DispatchQueue::Kind::serial, QualityOfService::userInitiated, 0,
           DispatchQueue::ownedLimit) {}

QCoro::Task<bool> Cleaner::shutdown(std::chrono::milliseconds limit) const {
    const auto quit = state_->quit;
    quit->quitting = true;
    state_->gate.stopWalks();
    const auto until = std::chrono::steady_clock::now() + limit;
    // The wait holds only the latch; the queues stay while this cleaner awaits it.
    const auto queues = queues_;
    auto waiting = offMain(queues->quit, [quit, until] {
        std::unique_lock lock(quit->mutex);
        return quit->idle.wait_until(lock, until, [&] { return quit->activeBatches == 0; });
    });
    const bool finished = co_await waiting;
    if (!finished) qCWarning(logClean) << "Quit with a clean still running: an item did not finish in time";
    co_return finished;
}

QCoro::Task<CleanReport> Cleaner::clean(std::vector<CleanItem> items, Progress progress) const {
    const BatchInFlight inFlight(state_->quit);
    const auto state = state_;
    const QUuid batch = QUuid::createUuid();
    const std::int64_t before = state->available();
    Tracker tracker(static_cast<int>(items.size()), std::move(progress));

    // Deletions first, then the moves to the Trash, all from the batch's own loop thread.
    std::vector<const CleanItem*> deletions;
    std::vector<MoveRequest> moves;
    for (const auto& entry : items) {
        if (entry.rule.action == CleanAction::trash) {
            const CleanItem* e = &entry;
            moves.push_back({&e->item, [state, e] { return state->gate.resolvedTarget(e->item, e->rule); }});
        } else {
            deletions.push_back(&entry);
        }
    }
    const auto queues = queues_;
    auto cleaning = runBatch(queues->batches, tracker, state, batch, before,
                             [&queues, &state, &deletions, &moves, &batch, &tracker, total = items.size()] {
                                 std::vector<Outcome> outcomes;
                                 outcomes.reserve(total);
                                 deleteAll(queues->work, state, deletions, tracker, outcomes);
                                 moveInTurn(queues->trash, state, moves, batch, tracker, outcomes);
                                 return outcomes;
                             });
    CleanReport result = co_await cleaning;
    co_return result;
}

QCoro::Task<CleanReport> Cleaner::trashPicks(std::vector<PickedItem> picks, QUuid batch, Progress progress) const {
    const BatchInFlight inFlight(state_->quit);
    const auto state = state_;
    const std::int64_t before = state->available();
    Tracker tracker(static_cast<int>(picks.size()), std::move(progress));
    std::vector<MoveRequest> requests;
    requests.reserve(picks.size());
    for (const auto& pick : picks) {
        const PickedItem* entry = &pick;
        requests.push_back({&entry->item, [state, entry] { return state->gate.pickTarget(entry->item, entry->kind); }});
    }
    const auto queues = queues_;
    auto moving =
        runBatch(queues->batches, tracker, state, batch, before, [&queues, &state, &requests, &batch, &tracker] {
            std::vector<Outcome> outcomes;
            outcomes.reserve(requests.size());
            moveInTurn(queues->trash, state, requests, batch, tracker, outcomes);
            return outcomes;
        });
    CleanReport result = co_await moving;
    co_return result;
}

std::string Cleaner::reason(const GateError& error, const std::string& name) {
    switch (error.kind) {
        case GateError::Kind::denied:
            // A folder the check could not read through is refused for that, and says so.
            if (error.detail == "unreadable") {
                if (!error.unread) return "Part of it can't be read";
                if (error.unread->empty()) return "\u201c" + displayText(name).toStdString() + "\u201d can't be read";
                return "\u201c" + displayText(*error.unread).toStdString() + "\u201d inside can't be read";
            }
            if (error.detail == GateError::parentUnreadable) return "The folder holding it can't be opened";
            if (error.detail == GateError::unreachable)
                return "\u201c" + displayText(name).toStdString() + "\u201d can't be reached";
            if (error.detail == GateError::tooDeep)
                return "Its folders are nested more than " + std::to_string(platform::maxTreeDepth) + " levels deep";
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
