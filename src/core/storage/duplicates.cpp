// SPDX-License-Identifier: GPL-3.0-or-later
// The duplicate search: listing on the calling thread, then rounds of reading in a pool of threads
// while the calling thread polls the cancel check and reports progress.
#include "core/storage/duplicates.h"

#include <openssl/evp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "platform/page_cache.h"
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
    // Continues from where `other` stands (the digest of the bytes both have seen so far).
    bool copyFrom(const Sha256& other) { return context_ && EVP_MD_CTX_copy_ex(context_, other.context_) == 1; }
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

// Large read buffers are whole huge pages: a 1 MiB buffer of small pages costs 256 page faults on
// its first use, and in a virtual machine each fault is an exit to the hypervisor (about 6 ms for
// the 256 here, against 1 ms for one huge page).
constexpr std::size_t hugePageBytes = 2 * 1024 * 1024;

struct FreeBuffer {
    void operator()(char* buffer) const { std::free(buffer); }
};

// What one hashing thread owns: a digest context and one read buffer for every file it reads.
struct Worker {
    Sha256 sha;
    std::unique_ptr<char[], FreeBuffer> buffer;
    std::size_t capacity = 0;
    std::mutex* readTurn = nullptr;  // shared by all threads when only one may read at a time

    // Held while reading from a file: one reader at a time when the plan says so.
    std::unique_lock<std::mutex> turn() const {
        return readTurn ? std::unique_lock<std::mutex>(*readTurn) : std::unique_lock<std::mutex>();
    }
    char* room(std::size_t bytes) {
        if (capacity < bytes) {
            const bool huge = bytes >= hugePageBytes / 2;
            const std::size_t size = huge ? (bytes + hugePageBytes - 1) / hugePageBytes * hugePageBytes : bytes;
            buffer.reset(static_cast<char*>(huge ? std::aligned_alloc(hugePageBytes, size) : std::malloc(size)));
            if (!buffer) throw std::bad_alloc();
            if (huge) (void)::madvise(buffer.get(), size, MADV_HUGEPAGE);  // a hint: small pages still work
            capacity = size;
        }
        return buffer.get();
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

bool readEdges(int fd, const EdgeSpans& spans, char* into, const Worker& worker) {
    const auto turn = worker.turn();
    return readExactly(fd, into, spans.first, 0) &&
           (spans.second == 0 || readExactly(fd, into + spans.first, spans.second, spans.secondStart));
}

// The SHA-256 of a file's edges; with `bucketOnly` (a file above 128 KiB, whose edges only decide
// which copies are compared further) a cheaper hash of them, which can only group more copies
// together, never split copies with equal edges.
std::optional<Digest> edgeDigest(int fd, std::int64_t length, Worker& worker, bool bucketOnly = false) {
    const EdgeSpans spans = edgeSpans(length, edgeBytes);
    const auto size = static_cast<std::size_t>(spans.first + spans.second);
    char* data = worker.room(size);
    if (!readEdges(fd, spans, data, worker)) return std::nullopt;
    if (bucketOnly) {
        Digest key{};
        const std::size_t hash = std::hash<std::string_view>{}(std::string_view(data, size));
        std::memcpy(key.data(), &hash, sizeof hash);
        return key;
    }
    if (!worker.sha.begin() || !worker.sha.add(data, size)) return std::nullopt;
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
        if (n < 0) {
            const auto turn = worker.turn();
            n = static_cast<long>(::pread(fd, data, static_cast<std::size_t>(chunkBytes), static_cast<off_t>(offset)));
        }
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

// A set of identical copies found by the content rounds: its content hash and its members (indices
// into the candidates, in listing order).
struct Set {
    Digest id;
    std::vector<std::uint32_t> members;
};

// Copies read side by side in one content round share one read buffer of this many bytes per thread.
constexpr std::int64_t sideBySideBytes = 512 * 1024;
// Above this many copies of one edge bucket, each copy is hashed on its own.
constexpr std::size_t maxSideBySide = 64;

// The whole-content round for one bucket of copies with equal edges, read side by side, chunk by
// chunk: of every class of copies still equal so far only the first is hashed, the others are
// compared with it byte for byte, and a copy that matches no other any more is not read further.
// This gives the classes and ids that hashing every copy would, while hashing each content once.
// Copies that cannot be read in full, grow, or change are counted in `unreadable` and left out.
std::vector<Set> compareSideBySide(const std::vector<std::uint32_t>& members, const std::vector<Candidate>& candidates,
                                   Worker& worker, const std::atomic<bool>& stop,
                                   std::atomic<std::int64_t>& unreadable) {
    struct Open {
        std::uint32_t index;
        platform::Fd fd;
        bool cached = false;
    };
    std::vector<Open> files;
    for (const auto index : members) {
        platform::Fd fd = openListed(candidates[index]);
        if (!fd.valid()) {
            unreadable.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        platform::adviseSequential(fd.get());
        files.push_back(Open{index, std::move(fd)});
    }
    if (files.size() < 2) return {};
    const std::int64_t length = candidates[members.front()].bytes;
    const std::int64_t chunk = std::min(chunkBytes, sideBySideBytes / static_cast<std::int64_t>(files.size()));
    char* buffer = worker.room(static_cast<std::size_t>(chunk) * files.size());
    const auto slot = [&](std::size_t f) { return buffer + static_cast<std::size_t>(chunk) * f; };

    struct Class {
        std::vector<std::size_t> files;
        std::unique_ptr<Sha256> sha;
    };
    std::vector<Class> classes(1);
    for (std::size_t f = 0; f < files.size(); ++f) classes[0].files.push_back(f);
    classes[0].sha = std::make_unique<Sha256>();
    if (!classes[0].sha->begin()) return {};

    std::int64_t offset = 0;
    while (offset < length && !classes.empty()) {
        if (stop.load(std::memory_order_relaxed)) return {};
        const std::int64_t n = std::min(chunk, length - offset);
        const auto readChunk = [&](int fd, char* into) {
            const auto turn = worker.turn();
            return readExactly(fd, into, n, offset);
        };
        std::vector<Class> next;
        for (auto& current : classes) {
            std::vector<std::vector<std::size_t>> parts;
            for (const auto f : current.files) {
                char* data = slot(f);
                if (offset == 0) {
                    files[f].cached =
                        platform::readIfCached(files[f].fd.get(), data, static_cast<std::size_t>(n), 0) == n;
                }
                if (!(offset == 0 && files[f].cached) && !readChunk(files[f].fd.get(), data)) {
                    unreadable.fetch_add(1, std::memory_order_relaxed);
                    continue;
                }
                auto part = std::find_if(parts.begin(), parts.end(), [&](const auto& p) {
                    return std::memcmp(slot(p.front()), data, static_cast<std::size_t>(n)) == 0;
                });
                if (part == parts.end()) {
                    parts.push_back({f});
                } else {
                    part->push_back(f);
                }
            }
            std::erase_if(parts, [](const auto& p) { return p.size() < 2; });
            // Every part but the first continues from a copy of the digest so far.
            for (std::size_t k = 0; k < parts.size(); ++k) {
                Class split;
                split.files = std::move(parts[k]);
                if (k + 1 == parts.size()) {
                    split.sha = std::move(current.sha);
                } else {
                    split.sha = std::make_unique<Sha256>();
                    if (!split.sha->copyFrom(*current.sha)) return {};
                }
                if (!split.sha->add(slot(split.files.front()), static_cast<std::size_t>(n))) return {};
                next.push_back(std::move(split));
            }
        }
        classes = std::move(next);
        offset += n;
    }

    std::vector<Set> sets;
    for (auto& done : classes) {
        Set set;
        for (const auto f : done.files) {
            char probe = 0;
            // Nothing may follow the listed length, and the file must still be the version listed.
            if (::pread(files[f].fd.get(), &probe, 1, static_cast<off_t>(length)) == 0 &&
                unchangedSince(files[f].fd.get(), candidates[files[f].index])) {
                set.members.push_back(files[f].index);
            } else {
                unreadable.fetch_add(1, std::memory_order_relaxed);
            }
        }
        const auto digest = done.sha->finish();
        if (digest && set.members.size() >= 2) {
            set.id = *digest;
            sets.push_back(std::move(set));
        }
    }
    for (const auto& file : files) {
        if (!file.cached) platform::adviseDone(file.fd.get());
    }
    return sets;
}

// The hashing threads of one search. They start with the first round and stay for every later
// one, each with its own buffer, so a search maps and unmaps memory only a few times: in a virtual
// machine every unmap in a process with many threads costs an interrupt on each of their cores.
class HashingPool {
public:
    HashingPool(const ReadPlan& plan, std::atomic<bool>& stop)
        : size_(std::max(plan.threads, 1)), oneReader_(plan.oneReader), stop_(stop) {}
    ~HashingPool() {
        {
            const std::lock_guard lock(mutex_);
            exit_ = true;
        }
        wake_.notify_all();
    }
    HashingPool(const HashingPool&) = delete;
    HashingPool& operator=(const HashingPool&) = delete;

    // Runs fn(i, worker) for every i below `count`. The calling thread waits and calls `poll` every
    // few milliseconds and once at the end; when poll answers false, `stop` is raised and the
    // threads leave the round after the item in hand. False when stopped.
    bool run(std::size_t count, const std::function<void(std::size_t, Worker&)>& fn,
             const std::function<bool()>& poll) {
        if (stop_.load()) return false;
        if (count > 0) {
            if (threads_.empty()) start();
            std::unique_lock lock(mutex_);
            fn_ = &fn;
            count_ = count;
            next_.store(0);
            busy_ = size_;
            ++round_;
            wake_.notify_all();
            while (busy_ > 0) {
                done_.wait_for(lock, pollInterval);
                lock.unlock();
                if (!poll()) stop_.store(true);
                lock.lock();
            }
            fn_ = nullptr;
        }
        if (!poll()) stop_.store(true);
        return !stop_.load();
    }

private:
    void start() {
        workers_ = std::make_unique<Worker[]>(static_cast<std::size_t>(size_));
        for (int t = 0; t < size_; ++t)
            workers_[static_cast<std::size_t>(t)].readTurn = oneReader_ ? &readTurn_ : nullptr;
        for (int t = 0; t < size_; ++t)
            threads_.emplace_back([this, t] { loop(workers_[static_cast<std::size_t>(t)]); });
    }

    void loop(Worker& worker) {
        // The largest buffer any round needs, taken once: a buffer that grew later would be
        // unmapped and mapped again.
        worker.room(static_cast<std::size_t>(std::max(sideBySideBytes, chunkBytes)));
        std::uint64_t seen = 0;
        for (;;) {
            const std::function<void(std::size_t, Worker&)>* fn = nullptr;
            std::size_t count = 0;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return exit_ || round_ != seen; });
                if (exit_) return;
                seen = round_;
                fn = fn_;
                count = count_;
            }
            while (!stop_.load(std::memory_order_relaxed)) {
                const std::size_t i = next_.fetch_add(1);
                if (i >= count) break;
                (*fn)(i, worker);
            }
            const std::lock_guard lock(mutex_);
            if (--busy_ == 0) done_.notify_one();
        }
    }

    const int size_;
    const bool oneReader_;
    std::mutex readTurn_;
    std::atomic<bool>& stop_;
    std::unique_ptr<Worker[]> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void(std::size_t, Worker&)>* fn_ = nullptr;
    std::size_t count_ = 0;
    std::atomic<std::size_t> next_{0};
    std::uint64_t round_ = 0;
    int busy_ = 0;
    bool exit_ = false;
    std::vector<std::jthread> threads_;  // last: joined before the rest goes away
};

// Files sampled to tell whether a spinning disk's data is already in memory: a few are enough,
// and each costs one open on a disk that may have to seek for it.
constexpr std::size_t cacheSample = 32;

// How this search reads the members of its size groups.
ReadPlan readPlan(const SearchOptions& options, const std::vector<Candidate>& candidates,
                  const std::vector<std::vector<std::uint32_t>>& sizeGroups) {
    if (options.threads > 0) return ReadPlan{options.threads, options.oneReader};
    std::map<std::uint64_t, bool> spinning;
    std::vector<std::uint32_t> onSpinning;
    for (const auto& members : sizeGroups) {
        for (const auto i : members) {
            const auto [it, added] = spinning.try_emplace(candidates[i].dev, false);
            if (added) it->second = platform::isSpinningDisk(candidates[i].dev);
            if (it->second) onSpinning.push_back(i);
        }
    }
    std::int64_t cached = 0;
    std::int64_t sampled = 0;
    const std::size_t step = std::max<std::size_t>(1, onSpinning.size() / cacheSample);
    for (std::size_t k = 0; k < onSpinning.size(); k += step) {
        const Candidate& c = candidates[onSpinning[k]];
        const platform::Fd fd = openListed(c);
        const auto bytes = fd.valid() ? platform::cachedBytes(fd.get(), c.bytes) : std::nullopt;
        if (!bytes) continue;
        cached += *bytes;
        sampled += c.bytes;
    }
    const ReadPlan plan = planReads(platform::activeProcessorCount(), !onSpinning.empty(), cached, sampled);
    qCDebug(logStorage, "Duplicate search reads with %d threads%s (%lld of %lld sampled bytes cached)", plan.threads,
            plan.oneReader ? ", one reader" : "", static_cast<long long>(cached), static_cast<long long>(sampled));
    return plan;
}

// Physical order, as near as the listing tells it: by device, then inode, which file systems
// allocate near the data they were created with.
void sortByInode(std::vector<std::uint32_t>& members, const std::vector<Candidate>& candidates) {
    std::sort(members.begin(), members.end(), [&](std::uint32_t a, std::uint32_t b) {
        return std::pair(candidates[a].dev, candidates[a].inode) < std::pair(candidates[b].dev, candidates[b].inode);
    });
}

LeftOutReason leftOutReason(platform::ClosedFolder why) {
    switch (why) {
        case platform::ClosedFolder::noPermission:
            return LeftOutReason::noPermission;
        case platform::ClosedFolder::missing:
            return LeftOutReason::missing;
        case platform::ClosedFolder::notFolder:
            return LeftOutReason::notFolder;
        case platform::ClosedFolder::tooDeep:
            return LeftOutReason::tooDeep;
        case platform::ClosedFolder::unreadable:
            break;
    }
    return LeftOutReason::unreadable;
}

const char* closedText(platform::ClosedFolder why) {
    switch (why) {
        case platform::ClosedFolder::noPermission:
            return "permission denied";
        case platform::ClosedFolder::missing:
            return "not found";
        case platform::ClosedFolder::notFolder:
            return "not a folder";
        case platform::ClosedFolder::tooDeep:
            return "nested too deep";
        case platform::ClosedFolder::unreadable:
            break;
    }
    return "could not be read";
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
                            const std::function<void(std::int64_t)>& counted, std::vector<LeftOut>* leftOut) {
    std::vector<std::string> excluded;
    excluded.reserve(excludedPaths.size());
    for (const auto& path : excludedPaths) excluded.push_back(trimmedExclusion(path));

    std::vector<Candidate> candidates;
    std::unordered_set<DevIno, DevInoHash> seen;
    std::int64_t count = 0;
    bool cancelled = false;
    for (const auto& root : roots) {
        if (isExcluded(trimmedExclusion(root), excluded)) continue;
        const auto visit = [&](const platform::VisibleItem& item) {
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
        };
        const auto closed = [&](std::string_view path, platform::ClosedFolder why) {
            qCInfo(logStorage, "Duplicate search left out %.*s: %s", static_cast<int>(path.size()), path.data(),
                   closedText(why));
            if (leftOut) leftOut->push_back(LeftOut{std::string(path), leftOutReason(why)});
        };
        platform::walkVisibleTree(root, visit, closed);
        if (cancelled) return {};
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
                                   const CancelCheck& isCancelled, std::vector<LeftOut>* leftOut) {
    Progress shown;
    const auto report = [&] {
        if (progress) progress(shown);
    };
    auto candidates = list(
        options.roots, options.excluded, options.minBytes, isCancelled,
        [&](std::int64_t count) {
            shown.files = count;
            report();
        },
        leftOut);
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

    std::atomic<bool> stop{false};
    const ReadPlan plan = readPlan(options, candidates, sizeGroups);
    HashingPool pool(plan, stop);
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

    // Round 1: the first and last 64 KiB, and the birth time, of every file that shares its size:
    // one read at each end, which costs a disk what a smaller read there would, and one open.
    std::vector<std::uint32_t> round1;
    for (const auto& members : sizeGroups) round1.insert(round1.end(), members.begin(), members.end());
    if (plan.oneReader) sortByInode(round1, candidates);
    std::vector<std::optional<Digest>> edge(candidates.size());
    const bool round1Done = pool.run(
        round1.size(),
        [&](std::size_t k, Worker& worker) {
            Candidate& c = candidates[round1[k]];
            struct stat st {};
            const platform::Fd fd = openListed(c, &st);
            if (!fd.valid()) {
                unreadable.fetch_add(1, std::memory_order_relaxed);
                return;
            }
            c.created = Date::fromTimespec(platform::birthTime(fd.get(), st));
            auto digest = edgeDigest(fd.get(), c.bytes, worker, c.bytes > wholeContentLimit);
            if (digest && unchangedSince(fd.get(), c)) {
                edge[round1[k]] = digest;
            } else {
                unreadable.fetch_add(1, std::memory_order_relaxed);
            }
        },
        poll);
    if (!round1Done) return {};

    // Round 2: whole files above 128 KiB whose edges matched; up to 128 KiB the edges are the content.
    // One job per bucket read side by side, or per copy in a bucket too large for that.
    struct Job {
        std::uint32_t group;
        std::vector<std::uint32_t> members;
        bool sideBySide;
    };
    std::vector<Set> sets;
    std::vector<Job> jobs;
    std::unique_ptr<std::atomic<int>[]> pending(new std::atomic<int>[sizeGroups.size()]);
    for (std::size_t g = 0; g < sizeGroups.size(); ++g) {
        pending[g].store(0);
        auto edgeBuckets = bucketsOf<Digest>(sizeGroups[g], [&](std::uint32_t i) { return edge[i]; });
        if (edgeBuckets.empty()) {
            finishGroup(g);
            continue;
        }
        if (candidates[sizeGroups[g].front()].bytes <= wholeContentLimit) {
            for (auto& bucket : edgeBuckets) sets.push_back(Set{*edge[bucket.front()], std::move(bucket)});
            finishGroup(g);
            continue;
        }
        int count = 0;
        for (auto& bucket : edgeBuckets) {
            count += static_cast<int>(bucket.size());
            const auto group = static_cast<std::uint32_t>(g);
            if (bucket.size() <= maxSideBySide) {
                jobs.push_back(Job{group, std::move(bucket), true});
            } else {
                for (const auto i : bucket) jobs.push_back(Job{group, {i}, false});
            }
        }
        pending[g].store(count);
        if (count == 0) finishGroup(g);
    }
    if (plan.oneReader) {
        // The disk's order: jobs by their first copy's inode (members stay in listing order).
        const auto firstInode = [&](const Job& job) {
            std::pair<std::uint64_t, std::uint64_t> first{UINT64_MAX, UINT64_MAX};
            for (const auto i : job.members) first = std::min(first, std::pair(candidates[i].dev, candidates[i].inode));
            return first;
        };
        std::stable_sort(jobs.begin(), jobs.end(),
                         [&](const Job& a, const Job& b) { return firstInode(a) < firstInode(b); });
    } else {
        // The most bytes first keeps the threads busy to the end.
        std::stable_sort(jobs.begin(), jobs.end(), [&](const Job& a, const Job& b) {
            return candidates[a.members.front()].bytes * static_cast<std::int64_t>(a.members.size()) >
                   candidates[b.members.front()].bytes * static_cast<std::int64_t>(b.members.size());
        });
    }
    noteFinished = [&] {
        for (std::size_t g = 0; g < sizeGroups.size(); ++g) {
            if (!groupDone[g] && pending[g].load(std::memory_order_acquire) == 0) finishGroup(g);
        }
    };
    // A set found side by side becomes its group (reclaimable bytes, kept copy) on the thread that
    // found it, while the other threads still read: no round of its own at the end.
    const auto groupOf = [&](const Set& set) {
        std::vector<Candidate> members;
        members.reserve(set.members.size());
        for (const auto i : set.members) members.push_back(candidates[i]);
        return group(hexOf(set.id), members, options.places);
    };
    std::vector<std::vector<DuplicateGroup>> found(jobs.size());
    std::vector<std::optional<Digest>> full(candidates.size());
    const bool round2Done = pool.run(
        jobs.size(),
        [&](std::size_t k, Worker& worker) {
            const Job& job = jobs[k];
            if (job.sideBySide) {
                for (const auto& set : compareSideBySide(job.members, candidates, worker, stop, unreadable))
                    found[k].push_back(groupOf(set));
            } else {
                const Candidate& c = candidates[job.members.front()];
                const platform::Fd fd = openListed(c);
                auto digest = fd.valid() ? fullDigest(fd.get(), c.bytes, worker, stop) : std::nullopt;
                if (digest && unchangedSince(fd.get(), c)) {
                    full[job.members.front()] = digest;
                } else {
                    unreadable.fetch_add(1, std::memory_order_relaxed);
                }
            }
            pending[job.group].fetch_sub(static_cast<int>(job.members.size()), std::memory_order_release);
        },
        poll);
    if (!round2Done) return {};
    noteFinished = [] {};
    // Copies hashed one by one form their sets by digest, bucket by bucket.
    std::map<std::pair<std::uint32_t, Digest>, std::vector<std::uint32_t>> hashedAlone;
    for (std::size_t k = 0; k < jobs.size(); ++k) {
        const std::uint32_t i = jobs[k].members.front();
        if (!jobs[k].sideBySide && full[i]) hashedAlone[{jobs[k].group, *full[i]}].push_back(i);
    }
    for (auto& [key, members] : hashedAlone) {
        if (members.size() < 2) continue;
        std::sort(members.begin(), members.end());
        sets.push_back(Set{key.second, std::move(members)});
    }
    for (std::size_t g = 0; g < sizeGroups.size(); ++g) finishGroup(g);
    if (shown.compared != lastReported) report();

    // The other sets (copies of up to 128 KiB, copies hashed one by one), with their reclaimable
    // bytes and kept copies.
    std::vector<DuplicateGroup> groups(sets.size());
    const bool grouped = pool.run(
        sets.size(), [&](std::size_t k, Worker&) { groups[k] = groupOf(sets[k]); },
        [&] { return !(isCancelled && isCancelled()); });
    if (!grouped) return {};
    for (auto& groupsOfJob : found) std::move(groupsOfJob.begin(), groupsOfJob.end(), std::back_inserter(groups));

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

ReadPlan planReads(int cores, bool spinning, std::int64_t cachedBytes, std::int64_t sampledBytes) {
    const int threads = std::clamp(cores, 1, maxThreads);
    const bool mostlyOnDisk = spinning && (sampledBytes - cachedBytes) * 8 > sampledBytes;
    return ReadPlan{threads, mostlyOnDisk && threads > 1};
}

Found find(const std::string& home, const std::vector<std::string>& excluded, std::int64_t minimum,
           const ProgressCallback& progress, const CancelCheck& isCancelled) {
    SearchOptions options;
    options.places = places(home, platform::readUserDirs(home));
    for (const auto& place : options.places) {
        if (std::find(options.roots.begin(), options.roots.end(), place.path) == options.roots.end()) {
            options.roots.push_back(place.path);
        }
    }
    options.excluded = excluded;
    options.minBytes = minimum;
    Found found;
    found.groups = search(options, progress, isCancelled, &found.leftOut);
    return found;
}

}  // namespace quillmoor::Duplicates
