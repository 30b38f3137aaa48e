// The duplicate search: listing on the calling thread, then rounds of reading in a pool of threads
// while the calling thread polls the cancel check and reports progress.
#include "core/storage/duplicates.h"

#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "platform/quiet_file.h"
#include "platform/system_info.h"
#include "platform/user_dirs.h"
#include "platform/visible_tree.h"
#include "platform/volume_kind.h"
#include "support/log.h"
#include "support/path_below.h"

namespace quillmoor::Duplicates {

namespace {

using Digest = std::array<unsigned char, 32>;

constexpr int maxThreads = 8;
constexpr auto pollInterval = std::chrono::milliseconds(10);

std::string hexOf(const Digest& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(2 * digest.size(), '0');
    for (std::size_t i = 0; i < digest.size(); ++i) {
        text[2 * i] = digits[digest[i] >> 4];
        text[2 * i + 1] = digits[digest[i] & 0xF];
    }
    return text;
}

class Sha256 {
public:
    Sha256() : context_(EVP_MD_CTX_new()) {}
    ~Sha256() { EVP_MD_CTX_free(context_); }
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    bool begin() { return context_ && EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) == 1; }
    bool add(const char* data, std::size_t length) { return EVP_DigestUpdate(context_, data, length) == 1; }
    std::optional<Digest> finish() {
        Digest digest{};
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(context_, digest.data(), &length) != 1 || length != digest.size()) return std::nullopt;
        return digest;
    }

private:
    EVP_MD_CTX* context_;
};

// What one hashing thread owns: a digest context and one read buffer for every file it reads.
struct Worker {
    Sha256 sha;
    std::vector<char> buffer;
    char* room(std::size_t bytes) {
        if (buffer.size() < bytes) buffer.resize(bytes);
        return buffer.data();
    }
};

// Reads exactly `length` bytes at `offset`; false on an error or an early end of file.
bool readExactly(int fd, char* into, std::int64_t length, std::int64_t offset) {
    while (length > 0) {
        const ssize_t n = ::pread(fd, into, static_cast<std::size_t>(length), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        into += n;
        length -= n;
        offset += n;
    }
    return true;
}

bool sameVersion(const struct stat& st, const Candidate& c) {
    return st.st_dev == c.dev && st.st_ino == c.inode && st.st_size == c.bytes &&
           Date::fromTimespec(st.st_mtim) == c.modified && Date::fromTimespec(st.st_ctim) == c.changed;
}

// The file as it was listed, or an invalid descriptor when it is gone, no longer a regular file,
// or another version of it.
platform::Fd openListed(const Candidate& c, struct stat* status = nullptr) {
    struct stat st {};
    platform::Fd fd = platform::openQuiet(c.path, &st);
    if (!fd.valid() || !sameVersion(st, c)) return {};
    if (status) *status = st;
    return fd;
}

// True when the open file is still the listed version after it was read.
bool unchangedSince(int fd, const Candidate& c) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && sameVersion(st, c);
}

// The first min(L, part) bytes and the bytes from max(L - part, first) to L, with no byte twice:
// the edge reads of a file of length L.
struct EdgeSpans {
    std::int64_t first = 0;
    std::int64_t secondStart = 0;
    std::int64_t second = 0;
};
EdgeSpans edgeSpans(std::int64_t length, std::int64_t part) {
    EdgeSpans spans;
    spans.first = std::min(length, part);
    if (length > part) {
        spans.secondStart = std::max(length - part, spans.first);
        spans.second = length - spans.secondStart;
    }
    return spans;
}

bool readEdges(int fd, const EdgeSpans& spans, char* into) {
    return readExactly(fd, into, spans.first, 0) &&
           (spans.second == 0 || readExactly(fd, into + spans.first, spans.second, spans.secondStart));
}

std::optional<Digest> edgeDigest(int fd, std::int64_t length, Worker& worker) {
    const EdgeSpans spans = edgeSpans(length, edgeBytes);
    char* data = worker.room(static_cast<std::size_t>(spans.first + spans.second));
    if (!readEdges(fd, spans, data) || !worker.sha.begin() ||
        !worker.sha.add(data, static_cast<std::size_t>(spans.first + spans.second))) {
        return std::nullopt;
    }
    return worker.sha.finish();
}

// The whole content's SHA-256; nullopt on a read error, a length other than `length`, or `stop`.
std::optional<Digest> fullDigest(int fd, std::int64_t length, Worker& worker, const std::atomic<bool>& stop) {
    char* data = worker.room(static_cast<std::size_t>(chunkBytes));
    if (!worker.sha.begin()) return std::nullopt;
    platform::adviseSequential(fd);
    std::int64_t offset = 0;
    // A file that was already cached (the user has it open) stays cached; one read from the disk
    // is dropped again, so hashing does not push the user's working set out of memory.
    long n = platform::readIfCached(fd, data, static_cast<std::size_t>(chunkBytes), 0);
    const bool wasCached = n == std::min(length, chunkBytes) && n > 0;
    if (!wasCached) n = -1;
    std::optional<Digest> result;
    for (;;) {
        if (stop.load(std::memory_order_relaxed)) break;
        if (n < 0)
            n = static_cast<long>(::pread(fd, data, static_cast<std::size_t>(chunkBytes), static_cast<off_t>(offset)));
        if (n < 0 && errno == EINTR) {
            n = -1;
            continue;
        }
        if (n < 0) break;
        if (n == 0) {
            if (offset == length) result = worker.sha.finish();
            break;
        }
        if (offset + n > length || !worker.sha.add(data, static_cast<std::size_t>(n))) break;
        offset += n;
        n = -1;
    }
    if (!wasCached) platform::adviseDone(fd);
    return result;
}

// Runs fn(i, worker) for every i below `count` on up to `threads` threads. The calling thread
// waits and calls `poll` every few milliseconds and once at the end; when poll answers false,
// `stop` is raised and the threads leave after the item in hand. False when stopped.
bool runParallel(std::size_t count, int threads, std::atomic<bool>& stop,
                 const std::function<void(std::size_t, Worker&)>& fn, const std::function<bool()>& poll) {
    if (stop.load()) return false;
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable allDone;
    const int workers = static_cast<int>(std::min<std::size_t>(count, static_cast<std::size_t>(std::max(threads, 1))));
    int running = workers;
    {
        std::vector<std::jthread> pool;
        pool.reserve(static_cast<std::size_t>(workers));
        for (int t = 0; t < workers; ++t) {
            pool.emplace_back([&] {
                Worker worker;
                while (!stop.load(std::memory_order_relaxed)) {
                    const std::size_t i = next.fetch_add(1);
                    if (i >= count) break;
                    fn(i, worker);
                }
                const std::lock_guard lock(mutex);
                if (--running == 0) allDone.notify_one();
            });
        }
        std::unique_lock lock(mutex);
        while (running > 0) {
            allDone.wait_for(lock, pollInterval);
            lock.unlock();
            if (!poll()) stop.store(true);
            lock.lock();
        }
    }
    if (!poll()) stop.store(true);
    return !stop.load();
}

int hashingThreads(const SearchOptions& options, const std::vector<Candidate>& candidates) {
    if (options.threads > 0) return options.threads;
    std::set<std::uint64_t> devices;
    for (const auto& c : candidates) devices.insert(c.dev);
    for (const auto device : devices) {
        if (platform::isRotational(device)) return 1;
    }
    return std::min(platform::activeProcessorCount(), maxThreads);
}

std::string trimmedExclusion(std::string path) {
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool isExcluded(std::string_view path, const std::vector<std::string>& excluded) {
    for (const auto& folder : excluded) {
        if (path == folder || isBelow(path, folder)) return true;
    }
    return false;
}

struct DevIno {
    std::uint64_t dev;
    std::uint64_t ino;
    bool operator==(const DevIno&) const = default;
};
struct DevInoHash {
    std::size_t operator()(const DevIno& key) const noexcept {
        return std::hash<std::uint64_t>{}(key.ino * 31 + key.dev);
    }
};

// The members of one size group that are still in the running after a round, split into buckets
// of equal keys; buckets of one drop out. Members keep their listing order inside a bucket and
// buckets are ordered by their first member.
template <typename Key>
std::vector<std::vector<std::uint32_t>> bucketsOf(const std::vector<std::uint32_t>& members,
                                                  const std::function<std::optional<Key>(std::uint32_t)>& keyOf) {
    std::map<Key, std::size_t> index;
    std::vector<std::vector<std::uint32_t>> buckets;
    for (const auto member : members) {
        const auto key = keyOf(member);
        if (!key) continue;
        const auto [it, added] = index.try_emplace(*key, buckets.size());
        if (added) buckets.emplace_back();
        buckets[it->second].push_back(member);
    }
    std::erase_if(buckets, [](const auto& bucket) { return bucket.size() < 2; });
    return buckets;
}

}  // namespace

std::vector<Candidate> list(const std::vector<std::string>& roots, const std::vector<std::string>& excludedPaths,
                            std::int64_t floor, const CancelCheck& isCancelled,
                            const std::function<void(std::int64_t)>& counted) {
    std::vector<std::string> excluded;
    excluded.reserve(excludedPaths.size());
    for (const auto& path : excludedPaths) excluded.push_back(trimmedExclusion(path));

    std::vector<Candidate> candidates;
    std::unordered_set<DevIno, DevInoHash> seen;
    std::int64_t count = 0;
    bool cancelled = false;
    for (const auto& root : roots) {
        if (isExcluded(trimmedExclusion(root), excluded)) continue;
        const auto result = platform::walkVisibleTree(root, [&](const platform::VisibleItem& item) {
            if (isCancelled && isCancelled()) {
                cancelled = true;
                return platform::VisitStep::stop;
            }
            const struct stat& st = item.status;
            if (S_ISDIR(st.st_mode)) {
                return isExcluded(item.path, excluded) ? platform::VisitStep::skipFolder : platform::VisitStep::next;
            }
            if (!S_ISREG(st.st_mode) || st.st_size < floor || isExcluded(item.path, excluded)) {
                return platform::VisitStep::next;
            }
            ++count;
            if (count % listingProgressEvery == 0 && counted) counted(count);
            if (!seen.insert(DevIno{st.st_dev, st.st_ino}).second) return platform::VisitStep::next;
            Candidate c;
            c.path = std::string(item.path);
            c.bytes = st.st_size;
            c.dev = st.st_dev;
            c.inode = st.st_ino;
            c.modified = Date::fromTimespec(st.st_mtim);
            c.created = c.modified;
            c.changed = Date::fromTimespec(st.st_ctim);
            candidates.push_back(std::move(c));
            return platform::VisitStep::next;
        });
        if (cancelled) return {};
        if (result == platform::VisibleTreeResult::remote) {
            qCInfo(logStorage, "Duplicate search skipped %s: it is on a network or FUSE file system", root.c_str());
        }
    }
    if (counted) counted(count);
    return candidates;
}

std::optional<std::string> edgeHash(const std::string& path, std::int64_t bytes) {
    struct stat st {};
    const platform::Fd fd = platform::openQuiet(path, &st);
    if (!fd.valid() || st.st_size != bytes) return std::nullopt;
    Worker worker;
    const auto digest = edgeDigest(fd.get(), bytes, worker);
    return digest ? std::optional(hexOf(*digest)) : std::nullopt;
}

std::vector<DuplicateGroup> search(const SearchOptions& options, const ProgressCallback& progress,
                                   const CancelCheck& isCancelled) {
    Progress shown;
    const auto report = [&] {
        if (progress) progress(shown);
    };
    auto candidates = list(options.roots, options.excluded, options.minBytes, isCancelled, [&](std::int64_t count) {
        shown.files = count;
        report();
    });
    if (isCancelled && isCancelled()) return {};

    // Size groups, in the order of their first member.
    std::vector<std::vector<std::uint32_t>> sizeGroups;
    {
        std::unordered_map<std::int64_t, std::size_t> bySize;
        std::vector<std::vector<std::uint32_t>> all;
        for (std::uint32_t i = 0; i < candidates.size(); ++i) {
            const auto [it, added] = bySize.try_emplace(candidates[i].bytes, all.size());
            if (added) all.emplace_back();
            all[it->second].push_back(i);
        }
        for (auto& members : all) {
            if (members.size() >= 2) sizeGroups.push_back(std::move(members));
        }
    }
    for (const auto& members : sizeGroups) shown.comparing += static_cast<std::int64_t>(members.size());
    report();

    const int threads = hashingThreads(options, candidates);
    std::atomic<bool> stop{false};
    std::vector<char> groupDone(sizeGroups.size(), 0);
    const auto finishGroup = [&](std::size_t g) {
        if (groupDone[g]) return;
        groupDone[g] = 1;
        shown.compared += static_cast<std::int64_t>(sizeGroups[g].size());
    };
    std::int64_t lastReported = shown.compared;
    std::function<void()> noteFinished = [] {};
    const auto poll = [&] {
        if (isCancelled && isCancelled()) return false;
        noteFinished();
        if (shown.compared != lastReported) {
            lastReported = shown.compared;
            report();
        }
        return true;
    };
    std::atomic<std::int64_t> unreadable{0};

    // Round 1: the first and last 4 KiB, and the birth time of every file that shares its size.
    std::vector<std::uint32_t> round1;
    for (const auto& members : sizeGroups) round1.insert(round1.end(), members.begin(), members.end());
    std::vector<std::optional<std::size_t>> precheck(candidates.size());
    const bool round1Done = runParallel(
        round1.size(), threads, stop,
        [&](std::size_t k, Worker& worker) {
            Candidate& c = candidates[round1[k]];
            struct stat st {};
            const platform::Fd fd = openListed(c, &st);
            if (!fd.valid()) {
                unreadable.fetch_add(1, std::memory_order_relaxed);
                return;
            }
            c.created = Date::fromTimespec(platform::birthTime(fd.get(), st));
            const EdgeSpans spans = edgeSpans(c.bytes, precheckBytes);
            char* data = worker.room(static_cast<std::size_t>(spans.first + spans.second));
            if (!readEdges(fd.get(), spans, data) || !unchangedSince(fd.get(), c)) {
                unreadable.fetch_add(1, std::memory_order_relaxed);
                return;
            }
            precheck[round1[k]] = std::hash<std::string_view>{}(
                std::string_view(data, static_cast<std::size_t>(spans.first + spans.second)));
        },
        poll);
    if (!round1Done) return {};

    // Round 2: the 64 KiB edges, among files whose first and last 4 KiB matched another's.
    std::vector<std::vector<std::vector<std::uint32_t>>> buckets(sizeGroups.size());
    std::vector<std::uint32_t> round2;
    for (std::size_t g = 0; g < sizeGroups.size(); ++g) {
        buckets[g] = bucketsOf<std::size_t>(sizeGroups[g], [&](std::uint32_t i) { return precheck[i]; });
        for (const auto& bucket : buckets[g]) round2.insert(round2.end(), bucket.begin(), bucket.end());
        if (buckets[g].empty()) finishGroup(g);
    }
    std::vector<std::optional<Digest>> edge(candidates.size());
    const bool round2Done = runParallel(
        round2.size(), threads, stop,
        [&](std::size_t k, Worker& worker) {
            const Candidate& c = candidates[round2[k]];
            const platform::Fd fd = openListed(c);
            auto digest = fd.valid() ? edgeDigest(fd.get(), c.bytes, worker) : std::nullopt;
            if (digest && unchangedSince(fd.get(), c)) {
                edge[round2[k]] = digest;
            } else {
                unreadable.fetch_add(1, std::memory_order_relaxed);
            }
        },
        poll);
    if (!round2Done) return {};

    // Round 3: whole files above 128 KiB whose edges matched; up to 128 KiB the edges are the content.
    struct Set {
        Digest id;
        std::vector<std::uint32_t> members;
    };
    std::vector<Set> sets;
    std::vector<std::uint32_t> round3;
    std::unique_ptr<std::atomic<int>[]> pending(new std::atomic<int>[sizeGroups.size()]);
    std::vector<char> hashedWhole(sizeGroups.size(), 0);
    std::vector<std::uint32_t> groupOf(candidates.size(), 0);
    for (std::size_t g = 0; g < sizeGroups.size(); ++g) {
        pending[g].store(0);
        if (groupDone[g]) continue;
        std::vector<std::uint32_t> survivors;
        for (const auto& bucket : buckets[g]) survivors.insert(survivors.end(), bucket.begin(), bucket.end());
        std::sort(survivors.begin(), survivors.end());
        auto edgeBuckets = bucketsOf<Digest>(survivors, [&](std::uint32_t i) { return edge[i]; });
        if (candidates[sizeGroups[g].front()].bytes <= wholeContentLimit) {
            for (auto& bucket : edgeBuckets) sets.push_back(Set{*edge[bucket.front()], std::move(bucket)});
            finishGroup(g);
            continue;
        }
        int count = 0;
        for (const auto& bucket : edgeBuckets) {
            for (const auto i : bucket) {
                round3.push_back(i);
                groupOf[i] = static_cast<std::uint32_t>(g);
                ++count;
            }
        }
        buckets[g] = std::move(edgeBuckets);
        hashedWhole[g] = count > 0;
        pending[g].store(count);
        if (count == 0) finishGroup(g);
    }
    // Largest files first keeps the threads busy to the end.
    std::stable_sort(round3.begin(), round3.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return candidates[a].bytes > candidates[b].bytes; });
    noteFinished = [&] {
        for (std::size_t g = 0; g < sizeGroups.size(); ++g) {
            if (!groupDone[g] && pending[g].load(std::memory_order_acquire) == 0) finishGroup(g);
        }
    };
    std::vector<std::optional<Digest>> full(candidates.size());
    const bool round3Done = runParallel(
        round3.size(), threads, stop,
        [&](std::size_t k, Worker& worker) {
            const std::uint32_t i = round3[k];
            const Candidate& c = candidates[i];
            const platform::Fd fd = openListed(c);
            auto digest = fd.valid() ? fullDigest(fd.get(), c.bytes, worker, stop) : std::nullopt;
            if (digest && unchangedSince(fd.get(), c)) {
                full[i] = digest;
            } else {
                unreadable.fetch_add(1, std::memory_order_relaxed);
            }
            pending[groupOf[i]].fetch_sub(1, std::memory_order_release);
        },
        poll);
    if (!round3Done) return {};
    noteFinished = [] {};
    for (std::size_t g = 0; g < sizeGroups.size(); ++g) {
        if (!hashedWhole[g]) continue;
        for (const auto& edgeBucket : buckets[g]) {
            for (auto& bucket : bucketsOf<Digest>(edgeBucket, [&](std::uint32_t i) { return full[i]; })) {
                sets.push_back(Set{*full[bucket.front()], std::move(bucket)});
            }
        }
        finishGroup(g);
    }
    if (shown.compared != lastReported) report();

    // The sets, with their reclaimable bytes and kept copies.
    std::vector<DuplicateGroup> groups(sets.size());
    const bool grouped = runParallel(
        sets.size(), threads, stop,
        [&](std::size_t k, Worker&) {
            std::vector<Candidate> members;
            members.reserve(sets[k].members.size());
            for (const auto i : sets[k].members) members.push_back(candidates[i]);
            groups[k] = group(hexOf(sets[k].id), members, options.places);
        },
        [&] { return !(isCancelled && isCancelled()); });
    if (!grouped) return {};

    if (const auto left = unreadable.load(); left > 0) {
        qCInfo(logStorage, "Duplicate search left out %lld files that changed or could not be read",
               static_cast<long long>(left));
    }
    std::stable_sort(groups.begin(), groups.end(), [](const DuplicateGroup& a, const DuplicateGroup& b) {
        const auto ra = a.reclaimable(), rb = b.reclaimable();
        return ra != rb ? ra > rb : a.id < b.id;
    });
    return groups;
}

std::vector<DuplicateGroup> find(const std::string& home, const std::vector<std::string>& excluded,
                                 std::int64_t minimum, const ProgressCallback& progress,
                                 const CancelCheck& isCancelled) {
    SearchOptions options;
    options.places = places(home, platform::readUserDirs(home));
    for (const auto& place : options.places) {
        if (std::find(options.roots.begin(), options.roots.end(), place.path) == options.roots.end()) {
            options.roots.push_back(place.path);
        }
    }
    options.excluded = excluded;
    options.minBytes = minimum;
    return search(options, progress, isCancelled);
}

}  // namespace quillmoor::Duplicates
