// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/scan/walker.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <unordered_map>

#include "core/scan/extras_builder.h"
#include "core/scan/full_disk_access_probe.h"
#include "core/scan/job_collector.h"
#include "platform/file_traversal.h"
#include "platform/folder_listing.h"
#include "platform/removal_rights.h"
#include "platform/system_info.h"
#include "platform/take_rule.h"
#include "support/dispatch_timer.h"
#include "support/locked.h"
#include "support/log.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

using platform::FileTraversal;
using Info = FileTraversal::Info;

constexpr std::uint64_t handOverEvery = 4096;
// A job opens its folder by path, so only folders whose path is well inside PATH_MAX are handed
// off; deeper ones stay with the job that met them, which reaches them through descriptors.
constexpr std::size_t handOffPathLimit = PATH_MAX / 2;

std::uint64_t uptimeNow() {
    timespec t;
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1'000'000'000ull + static_cast<std::uint64_t>(t.tv_nsec);
}

double continuousNow() {
    timespec t;
    ::clock_gettime(CLOCK_BOOTTIME, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Context;

// A matched folder whose subtree several jobs walk. Its hit is delivered once every part has
// reported its bytes; if one never does (its job stalled, was cancelled or never started), the
// sum is incomplete and the hit is dropped, as the hit of a stalled job is.
struct SplitHit {
    std::mutex mutex;
    Hit hit;
    int parts = 0;  // parts not yet ended
    bool failed = false;
    platform::TakeReach reach;
    // Every part made, by index: the part it was handed off from (-1 for the first) and whether its
    // own walk kept something.
    struct Part {
        int from = -1;
        bool kept = false;
    };
    std::vector<Part> made;
};

// One job's share of a split hit. Ended once, by report(); a share dropped unreported fails.
class HitPart {
public:
    explicit HitPart(std::shared_ptr<SplitHit> split, int from = -1) : split_(std::move(split)) {
        std::lock_guard lock(split_->mutex);
        split_->parts += 1;
        index_ = static_cast<int>(split_->made.size());
        split_->made.push_back({from, false});
    }
    ~HitPart() { end(nullptr, 0); }
    HitPart(const HitPart&) = delete;
    HitPart& operator=(const HitPart&) = delete;

    // Adds the share's bytes; the last part delivers the hit into the scan's pending hits.
    void report(Context& ctx, std::int64_t bytes, const platform::TakeReach& reach) { end(&ctx, bytes, &reach); }
    // A part for a folder handed off below this one.
    std::shared_ptr<HitPart> another() const { return std::make_shared<HitPart>(split_, index_); }
    int index() const { return index_; }
    bool whole() const { return split_ && split_->reach.whole(); }
    // Where the matched folder's own path ends in the paths of the entries below it.
    std::size_t rootLength() const { return split_ ? split_->hit.path.size() + 1 : 0; }

private:
    void end(Context* ctx, std::int64_t bytes, const platform::TakeReach* reach = nullptr);
    std::shared_ptr<SplitHit> split_;
    int index_ = 0;
};

struct Job {
    std::string path;
    int depth = 0;                  // folders between the root and this one (the root is 0)
    bool matchBelow = true;         // false below a folder under which no rule can match
    std::shared_ptr<HitPart> part;  // set inside a matched folder: the job's bytes are its share
    // The folders this one lies in, down from the root: a folder met again below it (a bind mount
    // of a parent) is passed over, whichever job meets it.
    std::vector<FileTraversal::FolderID> above;
    platform::FolderRights holder{};  // what the folder holding this one allows
};

struct Lease {
    std::mutex mutex;
    std::uint64_t tick = 0;
    bool abandoned = false;
    bool ended = false;
    std::string path;  // the job's folder, for the log; fixed
};

struct Schedule {
    std::vector<Job> pending;  // a stack: the last added starts first
    std::unordered_map<Lease*, std::shared_ptr<Lease>> running;
    std::int64_t parked = 0;
    bool cancelled = false;
    bool ended = false;
};

struct Collected {
    ScanProgress progress;
    ScanProgress sent;
    std::vector<Hit> pending;
    bool done = false;
};

struct Context {
    Walker walker;
    std::string rootPath;
    std::uint64_t rootDev = 0;
    std::size_t prefixLength = 0;
    double start = 0;
    Locked<Collected> state;
    Locked<Schedule> schedule;
    Locked<Walker::FileKeySet> seenLinks;
    Locked<ExtrasBuilder> extras;
    Walker::FileKeySet gated;
    std::unordered_set<std::string> excluded;
    platform::RemovalRights rights;
    ClaimedFolders claimed;
    // Whether running jobs should hand off the sub-folders they meet: fewer jobs wait than may run
    // at once. Written under the schedule lock, read by every walk without it.
    std::atomic<bool> wantsWork{false};
    AsyncStream<ScanEvent>::Continuation continuation;
    DispatchQueue* jobs = nullptr;
    DispatchQueue* timers = nullptr;
    std::unique_ptr<DispatchTimer> timer;

    explicit Context(Walker w) : walker(std::move(w)) {}
};

void HitPart::end(Context* ctx, std::int64_t bytes, const platform::TakeReach* reach) {
    if (!split_) return;
    std::optional<Hit> done;
    {
        std::lock_guard lock(split_->mutex);
        if (ctx) {
            split_->hit.bytes += bytes;
            if (reach) {
                split_->reach.add(*reach);
                split_->made[static_cast<std::size_t>(index_)].kept = reach->stuck();
            }
        } else {
            split_->failed = true;
        }
        if (--split_->parts == 0 && !split_->failed) {
            // A part keeps something when its own walk did or a part handed off from it does; parts
            // are made after the one they come from.
            auto& made = split_->made;
            for (auto i = made.size(); i-- > 1;) {
                if (made[i].kept && made[i].from >= 0) made[static_cast<std::size_t>(made[i].from)].kept = true;
            }
            split_->reach.settle([&](int part) { return made[static_cast<std::size_t>(part)].kept; });
            done = std::move(split_->hit);
            done->unremovableBytes = split_->reach.unremovable(done->bytes);
            done->hold = split_->reach.hold();
        }
    }
    split_.reset();
    if (done) ctx->state.withLock([&](Collected& c) { c.pending.push_back(std::move(*done)); });
}

// The link between a scan and its stream's termination: cancels the scan when the consumer goes.
struct ScanTask final : ScanHandle {
    std::mutex mutex;
    bool cancelled = false;
    std::shared_ptr<Context> context;  // set while the scan runs

    void cancel() override;
};

void cancelSchedule(Context& ctx) {
    ctx.schedule.withLock([&](Schedule& s) {
        s.cancelled = true;
        s.pending.clear();
        ctx.wantsWork.store(false, std::memory_order_relaxed);
    });
}

void ScanTask::cancel() {
    std::shared_ptr<Context> ctx;
    {
        std::lock_guard lock(mutex);
        cancelled = true;
        ctx = context;
    }
    if (ctx) cancelSchedule(*ctx);
}

bool isCancelled(Context& ctx) {
    return ctx.schedule.withLock([](Schedule& s) { return s.cancelled; });
}

// Sign of life: renews the lease and tells whether the job may go on.
bool signOfLife(Lease& lease) {
    std::lock_guard lock(lease.mutex);
    lease.tick = uptimeNow();
    return !lease.abandoned;
}

// Always called with the state lock held.
void deliver(Context& ctx, Collected& c, const ScanSummary* summary, const ScanExtras* extras,
             std::vector<std::string> pins = {}) {
    if (c.done) return;
    if (!summary && c.pending.empty() && c.progress == c.sent) return;
    ctx.continuation.yield(ScanBatch{std::move(c.pending), c.progress});
    c.sent = c.progress;
    c.pending.clear();
    if (summary) {
        c.done = true;
        ctx.continuation.yield(ScanFinished{*summary, *extras, std::move(pins)});
    }
}

void enqueue(const std::shared_ptr<Context>& ctx, std::vector<Job> jobs, Lease* finished);

void finishScan(const std::shared_ptr<Context>& ctx) {
    if (ctx->timer) ctx->timer->cancel();
    const ScanProgress progress = ctx->state.withLock([](Collected& c) { return c.progress; });
    const double duration = continuousNow() - ctx->start;
    std::vector<std::string> pins;
    const ScanExtras extras = ctx->extras.withLock([&](ExtrasBuilder& b) {
        pins = std::move(b.toolchainPins);
        return b.finish(ctx->rootPath);
    });
    const ScanSummary summary{progress.files, progress.bytes, progress.inaccessible, duration};
    ctx->state.withLock([&](Collected& c) { deliver(*ctx, c, &summary, &extras, std::move(pins)); });
    ctx->continuation.finish();
}

void signalEnd(const std::shared_ptr<Context>& ctx) {
    ctx->jobs->async([ctx] { finishScan(ctx); });
}

struct Starts {
    std::vector<std::pair<Job, std::shared_ptr<Lease>>> starts;
    std::int64_t dropped = 0;
    bool signal = false;
};

// The locked part of scheduling.
Starts takeStarts(Context& ctx, std::vector<Job>& jobs, Lease* finished) {
    const int limit = ctx.walker.jobLimit > 0 ? ctx.walker.jobLimit : platform::activeProcessorCount();
    const auto n = static_cast<std::size_t>(limit);
    Starts out;
    ctx.schedule.withLock([&](Schedule& s) {
        if (finished) s.running.erase(finished);
        if (!s.cancelled) {
            for (auto& job : jobs) s.pending.push_back(std::move(job));
        }
        while (s.running.size() < n && s.parked <= limit && !s.pending.empty()) {
            Job job = std::move(s.pending.back());
            s.pending.pop_back();
            auto lease = std::make_shared<Lease>();
            lease->tick = uptimeNow();
            lease->path = job.path;
            s.running.emplace(lease.get(), lease);
            out.starts.emplace_back(std::move(job), std::move(lease));
        }
        if (s.running.empty()) {
            out.dropped = static_cast<std::int64_t>(s.pending.size());
            s.pending.clear();
            if (!s.ended) {
                s.ended = true;
                out.signal = true;
            }
        }
        // With a single slot a hand-off only adds work.
        ctx.wantsWork.store(!s.cancelled && !s.ended && limit > 1 && s.pending.size() < n, std::memory_order_relaxed);
    });
    return out;
}

std::vector<Job> walk(const Job& job, const std::shared_ptr<Context>& shared, Lease& lease);

void runJob(const std::shared_ptr<Context>& ctx, const Job& job, const std::shared_ptr<Lease>& lease) {
    std::vector<Job> children = walk(job, ctx, *lease);
    bool abandoned = false;
    {
        std::lock_guard lock(lease->mutex);
        abandoned = lease->abandoned;
        lease->ended = !abandoned;
    }
    if (!abandoned) {
        enqueue(ctx, std::move(children), lease.get());
    } else {
        ctx->schedule.withLock([](Schedule& s) { s.parked -= 1; });
        enqueue(ctx, {}, nullptr);
    }
}

void carryOut(const std::shared_ptr<Context>& ctx, Starts starts) {
    for (auto& [job, lease] : starts.starts) {
        ctx->jobs->async([ctx, job = std::move(job), lease = std::move(lease)] { runJob(ctx, job, lease); });
    }
    if (starts.dropped > 0) {
        qCWarning(logScan) << "scan of" << ctx->rootPath.c_str() << "dropped" << starts.dropped
                           << "waiting folders: every running job was given up as stalled";
        ctx->state.withLock([&](Collected& c) { c.progress.inaccessible += starts.dropped; });
    }
    if (starts.signal) signalEnd(ctx);
}

void enqueue(const std::shared_ptr<Context>& ctx, std::vector<Job> jobs, Lease* finished) {
    carryOut(ctx, takeStarts(*ctx, jobs, finished));
}

void reapStalled(const std::shared_ptr<Context>& ctx) {
    const auto limit = static_cast<std::uint64_t>(std::max<std::int64_t>(0, ctx->walker.stallLimit.count()));
    std::vector<std::shared_ptr<Lease>> collected;
    ctx->schedule.withLock([&](Schedule& s) {
        const std::uint64_t now = uptimeNow();
        for (auto& [key, lease] : s.running) {
            std::lock_guard lock(lease->mutex);
            if (!lease->ended && !lease->abandoned && now > lease->tick && now - lease->tick > limit) {
                lease->abandoned = true;
                collected.push_back(lease);
            }
        }
        s.parked += static_cast<std::int64_t>(collected.size());
    });
    for (const auto& lease : collected) {
        qCWarning(logScan) << "gave up a scan job after" << ctx->walker.stallLimit.count() / 1'000'000
                           << "ms without a sign of life (a blocked read?):" << lease->path.c_str();
        ctx->state.withLock([](Collected& c) { c.progress.inaccessible += 1; });
        std::vector<Job> none;
        carryOut(ctx, takeStarts(*ctx, none, lease.get()));
    }
}

bool isSplitDeeper(std::string_view relative) {
    const auto& list = Walker::splitDeeper();
    return std::find(list.begin(), list.end(), relative) != list.end();
}

struct OpenHit {
    std::string ruleID;
    std::string path;
    std::int64_t bytes = 0;
    std::uint64_t inode = 0;
    Date modified;
    std::shared_ptr<HitPart> part;  // set once part of the folder is handed off: bytes are this job's share
    platform::TakeReach reach{};    // of this job's share
    std::size_t rootLength = 0;     // where the folder's own path ends in its entries' paths
    Hit hit() && {
        Hit out{std::move(ruleID), std::move(path), bytes, inode, modified, true};
        out.unremovableBytes = reach.unremovable(bytes);
        out.hold = reach.hold();
        return out;
    }
    std::string_view inside(std::string_view entryPath) const {
        return entryPath.size() > rootLength ? entryPath.substr(rootLength) : std::string_view();
    }
};

std::vector<Job> walk(const Job& job, const std::shared_ptr<Context>& shared, Lease& lease) {
    Context& ctx = *shared;
    const Walker& w = ctx.walker;
    if (w.onJobStart) w.onJobStart(job.depth);
    if (isCancelled(ctx)) return {};
    if (!signOfLife(lease)) return {};

    const std::size_t prefix = ctx.prefixLength;
    const std::string_view jobRelative =
        job.path.size() > prefix ? std::string_view(job.path).substr(prefix) : std::string_view();
    const bool split = job.depth < 2 || isSplitDeeper(jobRelative);
    JobCollector collector(job.depth, jobRelative, w.treeDepth, &ctx.claimed);

    std::int64_t files = 0;
    std::int64_t bytes = 0;
    std::int64_t inaccessible = 0;
    std::vector<Hit> hits;
    std::vector<Job> children;
    std::optional<OpenHit> open;
    int stop = job.matchBelow ? -1 : 0;  // the level below which nothing is matched; -1: none
    if (job.part) {
        // Inside a matched folder: nothing is matched, every byte is the job's share of its hit.
        open.emplace();
        open->part = job.part;
        open->reach = platform::TakeReach(job.part->whole());
        open->rootLength = job.part->rootLength();
        stop = 0;
    }
    // What the folder at each level allows for its entries; [level - 1] holds an entry.
    std::vector<platform::FolderRights> rightsAt;
    const auto holderOf = [&](int level) -> const platform::FolderRights& {
        return level == 0 ? job.holder : rightsAt[static_cast<std::size_t>(level - 1)];
    };
    const auto mayRemove = [&](const FileTraversal::Entry& entry) {
        return holderOf(entry.level).mayRemove(entry.owner);
    };
    // Shares of split hits closed since the last hand-over; reported with the counts.
    struct Share {
        std::shared_ptr<HitPart> part;
        std::int64_t bytes = 0;
        platform::TakeReach reach;
    };
    std::vector<Share> shares;
    std::uint64_t counter = 0;
    std::string absolute;  // reused for the matcher's filter check

    const auto handOver = [&] {
        ctx.state.withLock([&](Collected& c) {
            c.progress.files += files;
            c.progress.bytes += bytes;
            c.progress.inaccessible += inaccessible;
            c.pending.insert(c.pending.end(), std::make_move_iterator(hits.begin()),
                             std::make_move_iterator(hits.end()));
        });
        files = bytes = inaccessible = 0;
        hits.clear();
        for (auto& share : shares) share.part->report(ctx, share.bytes, share.reach);
        shares.clear();
    };
    const auto flush = [&] {
        if (!signOfLife(lease)) return false;
        handOver();
        return !isCancelled(ctx);
    };

    const auto closeHit = [&] {
        if (open->part) {
            shares.push_back({std::move(open->part), open->bytes, open->reach});
        } else {
            hits.push_back(std::move(*open).hit());
        }
        open.reset();
    };

    FileTraversal traversal(job.path, job.depth == 0, job.above);
    if (!traversal.open()) {
        const std::string reason = std::error_code(traversal.error(), std::generic_category()).message();
        if (job.depth == 0) {
            qCWarning(logScan) << "cannot scan" << job.path.c_str() << ":" << reason.c_str();
        } else {
            qCDebug(logScan) << "cannot walk" << job.path.c_str() << ":" << reason.c_str();
        }
        inaccessible = 1;
        if (open) open->reach.hold(platform::HoldCause::unreadable, open->inside(job.path));
        // A part of a matched folder that vanished or cannot be read still ends its share, so the
        // hit of the folder is delivered with what the other parts found.
        if (open) closeHit();
        flush();
        return {};
    }
    const auto closeAt = [&](int level) {
        if (stop == level) {
            if (open) closeHit();
            stop = -1;
        }
    };
    const auto relativeOf = [&](std::string_view path) { return path.substr(prefix); };

    while (const FileTraversal::Entry* e = traversal.read()) {
        if (!signOfLife(lease)) return {};
        bool handedOff = false;
        switch (e->info) {
            case Info::directory: {
                if (e->dataless || ctx.gated.contains({e->dev, e->ino})) {
                    collector.noteProjectMarker(e->level, e->name);
                    traversal.skip();
                    inaccessible += 1;
                    if (open) {
                        open->reach.passOver();
                        open->reach.hold(platform::HoldCause::unreadable, open->inside(e->path));
                    }
                } else if (!ctx.excluded.empty() && ctx.excluded.contains(std::string(e->path))) {
                    collector.noteProjectMarker(e->level, e->name);
                    traversal.skip();
                    if (open) open->reach.passOver();
                } else if (split && e->level == 1 && !open && e->dev == ctx.rootDev &&
                           e->path.size() < handOffPathLimit) {
                    collector.noteProjectMarker(1, e->name);
                    collector.handedOff();
                    traversal.skip();
                    children.push_back(Job{std::string(e->path), job.depth + 1, stop < 0, nullptr,
                                           traversal.openFolders(), holderOf(e->level)});
                    handedOff = true;
                } else if (e->level >= 1 && e->dev == ctx.rootDev && e->path.size() < handOffPathLimit &&
                           ctx.wantsWork.load(std::memory_order_relaxed)) {
                    // Idle slots: this folder becomes a job of its own now, not when this one ends.
                    collector.noteProjectMarker(e->level, e->name);
                    collector.handedOff();
                    traversal.skip();
                    Job child{std::string(e->path),    job.depth + e->level, stop < 0, nullptr,
                              traversal.openFolders(), holderOf(e->level)};
                    if (open) {
                        if (!open->part) {
                            auto whole = std::make_shared<SplitHit>();
                            whole->hit = Hit{open->ruleID, open->path, 0, open->inode, open->modified, true};
                            whole->reach = platform::TakeReach(open->reach.whole());
                            open->part = std::make_shared<HitPart>(std::move(whole));
                        }
                        child.part = open->part->another();
                        open->reach.passOver(child.part->index());
                    }
                    enqueue(shared, {std::move(child)}, nullptr);
                    handedOff = true;
                } else {
                    const std::int64_t size = e->allocated;
                    bytes += size;
                    const auto level = static_cast<std::size_t>(e->level);
                    if (rightsAt.size() <= level) rightsAt.resize(level + 1);
                    rightsAt[level] = ctx.rights.folder(e->mode, e->owner, e->group);
                    collector.enter(e->level, e->path, size, e->modified);
                    if (open) {
                        open->bytes += size;
                        open->reach.enter(*e, mayRemove(*e), ctx.rootDev, open->inside(e->path));
                    } else if (stop < 0 && e->path.size() > prefix) {
                        const std::string_view rel = relativeOf(e->path);
                        if (!w.matcher.mayMatchBelow(rel)) {
                            stop = e->level;
                        } else {
                            absolute.assign(e->path);
                            if (const Rule* rule = w.matcher.match(rel, absolute, true)) {
                                open =
                                    OpenHit{rule->id, absolute, size, e->ino, dateFromTimespec(e->modified), nullptr};
                                const bool whole = rule->action == CleanAction::trash;
                                open->reach = platform::TakeReach(whole);
                                open->rootLength = absolute.size() + 1;
                                // A folder moved whole needs its own write right too (its ".." changes).
                                open->reach.enter(*e, mayRemove(*e) && (!whole || rightsAt[level].mayChange),
                                                  ctx.rootDev, {});
                                stop = e->level;
                            }
                        }
                    }
                }
                break;
            }
            case Info::directoryPost:
                if (open) open->reach.leave();
                closeAt(e->level);
                collector.leave(e->level, e->path);
                break;
            case Info::directoryUnreadable:
                // What cannot be listed can be neither emptied nor looked through before a move.
                inaccessible += 1;
                if (open) {
                    open->reach.hold(platform::HoldCause::unreadable, open->inside(e->path));
                    open->reach.leave();
                }
                closeAt(e->level);
                collector.leave(e->level, e->path);
                break;
            case Info::noStatus:
                inaccessible += 1;
                if (open) open->reach.hold(platform::HoldCause::unreadable, open->inside(e->path));
                break;
            case Info::directoryCycle:
                // Already counted where the walk first entered it.
                break;
            case Info::regular:
            case Info::symlink:
            case Info::other: {
                if (e->nlink >= 2) {
                    const bool first = ctx.seenLinks.withLock([&](Walker::FileKeySet& seen) {
                        return seen.insert({e->dev, e->ino}).second;
                    });
                    if (!first) break;
                }
                const std::int64_t size = e->allocated;
                files += 1;
                bytes += size;
                const bool regular = e->info == Info::regular;
                if (collector.hasOpenFrame()) {
                    collector.addBytes(size);
                    collector.noteProjectMarker(e->level, e->name);
                    if (regular) collector.noteFile(e->name, e->path, size, e->modified);
                }
                if (open) {
                    open->bytes += size;
                    open->reach.file(*e, mayRemove(*e), ctx.rootDev, open->inside(e->path));
                } else if (regular && stop < 0 && e->path.size() > prefix) {
                    const std::string_view rel = relativeOf(e->path);
                    if (w.matcher.mayMatchBelow(rel)) {
                        absolute.assign(e->path);
                        if (const Rule* rule = w.matcher.match(rel, absolute, false)) {
                            Hit hit{rule->id, absolute, size, e->ino, dateFromTimespec(e->modified), false};
                            platform::TakeReach reach(rule->action == CleanAction::trash);
                            reach.file(*e, mayRemove(*e), ctx.rootDev, {});
                            hit.unremovableBytes = reach.unremovable(size);
                            hit.hold = reach.hold();
                            hits.push_back(std::move(hit));
                        }
                    }
                }
                break;
            }
        }
        if (handedOff) continue;
        if (++counter % handOverEvery == 0) {
            if (!signOfLife(lease)) return {};
            handOver();
            if (isCancelled(ctx)) return {};
        }
    }

    if (open) closeHit();
    if (!flush()) return {};
    ctx.extras.withLock([&](ExtrasBuilder& b) { b.merge(collector, job.path); });
    return children;
}

bool isDirectoryNoFollow(const std::string& path, Walker::FileKey* key) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (key) *key = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    return true;
}

}  // namespace

Walker::Walker(std::shared_ptr<ScanQueues> scanQueues, std::string rootPath, RuleMatcher rules,
               std::chrono::nanoseconds interval, std::string home)
    : queues(std::move(scanQueues)),
      root(std::move(rootPath)),
      matcher(std::move(rules)),
      batchInterval(interval),
      protectedHome(std::move(home)) {}

const std::vector<std::string_view>& Walker::splitDeeper() {
    // Never destroyed: parked jobs may still read it while the process exits.
    static const auto& list = *new std::vector<std::string_view>{"Library/Caches",
                                                                 "Library/Application Support",
                                                                 "Library/Containers",
                                                                 "Library/Group Containers",
                                                                 ".cache",
                                                                 ".local/share",
                                                                 ".config",
                                                                 ".var/app"};
    return list;
}

Walker::FileKeySet Walker::promptGated(const std::string& home) {
    return promptGated(home, FullDiskAccessProbe::granted(home));
}

Walker::FileKeySet Walker::promptGated(const std::string& home, bool fullDiskAccess) {
    FileKeySet gated;
    if (fullDiskAccess) return gated;
    FileKey key;
    for (const char* name : {"Desktop", "Documents", "Downloads"}) {
        if (isDirectoryNoFollow(home + "/" + name, &key)) gated.insert(key);
    }
    const std::string caches = home + "/Library/Caches";
    for (const auto& name : platform::entryNames(caches)) {
        if (name.starts_with("com.apple.") && isDirectoryNoFollow(caches + "/" + name, &key)) gated.insert(key);
    }
    for (const char* sub : {"Library/Containers", "Library/Group Containers"}) {
        const std::string base = home + "/" + sub;
        for (const auto& name : platform::entryNames(base)) {
            struct stat st;
            const std::string folder = base + "/" + name;
            if (::lstat((folder + "/.com.apple.containermanagerd.metadata.plist").c_str(), &st) == 0 &&
                isDirectoryNoFollow(folder, &key)) {
                gated.insert(key);
            }
        }
    }
    return gated;
}

AsyncStream<ScanEvent> Walker::scan() const {
    auto [stream, continuation] = AsyncStream<ScanEvent>::make();
    auto task = std::make_shared<ScanTask>();
    continuation.setOnTermination([task] { task->cancel(); });
    queues->track(task);

    queues->jobs(priority).async([walker = *this, continuation = continuation, task] {
        auto ctx = std::make_shared<Context>(walker);
        ctx->start = continuousNow();
        ctx->continuation = continuation;
        ctx->rootPath = quillmoor::standardizedPath(walker.root);
        // The root is followed when it is a link, so its device is the one of the folder scanned.
        struct stat st;
        ctx->rootDev = ::stat(ctx->rootPath.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_dev) : 0;
        ctx->prefixLength = ctx->rootPath.size() + (ctx->rootPath.ends_with('/') ? 0 : 1);
        for (const auto& url : walker.excluded) {
            std::string p = quillmoor::standardizedPath(url);
            while (p.size() >= 2 && p.back() == '/') p.pop_back();
            if (p.empty() || p == ctx->rootPath) continue;
            const std::string withSlash = p.ends_with('/') ? p : p + "/";
            if (ctx->rootPath.starts_with(withSlash)) continue;
            ctx->excluded.insert(std::move(p));
        }
        ctx->claimed = ClaimedFolders(walker.claimed, ctx->prefixLength);
        ctx->extras.withLock([&](ExtrasBuilder& b) { b.claimed = walker.claimed; });
        ctx->gated = promptGated(walker.protectedHome);
        ctx->rights = platform::RemovalRights::current();
        // The context holds the queues through its walker: they outlive every job and timer.
        ctx->jobs = &walker.queues->jobs(walker.priority);
        ctx->timers = &walker.queues->timers(walker.priority);

        {
            std::lock_guard lock(task->mutex);
            task->context = ctx;
            if (task->cancelled) cancelSchedule(*ctx);
        }
        // The timer holds the context only while it runs; finishScan cancels it.
        std::weak_ptr<Context> weak = ctx;
        ctx->timer = std::make_unique<DispatchTimer>(*ctx->timers, walker.batchInterval, [weak] {
            const auto c = weak.lock();
            if (!c) return;
            reapStalled(c);
            c->state.withLock([&](Collected& collected) { deliver(*c, collected, nullptr, nullptr); });
        });
        // When the scan ends, finish() releases the termination handler and with it the task's
        // hold on the context.
        enqueue(ctx, {Job{ctx->rootPath, 0, true, nullptr, {}}}, nullptr);
    });
    return std::move(stream);
}

}  // namespace quillmoor
