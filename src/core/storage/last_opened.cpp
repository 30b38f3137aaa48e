// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/storage/last_opened.h"

#include <sys/stat.h>

#include <memory>
#include <optional>

#include "core/apps/apps_model.h"
#include "platform/last_used.h"
#include "support/off_main.h"

namespace quillmoor {

// Tells when files were last opened, from a cache where possible and otherwise by a blocking
// lookup on a serial queue. `date` asks the cache before it queues anything, while `dates` asks it
// on the queue, path by path. Both store only `opened` answers. Work in flight holds its own
// references to what it needs, and `sync` empties the cache when the scan date changes.
LargeFiles::LastUse LastOpened::lookup(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return LargeFiles::LastUse::gone();
    // Directories skip the access-time check and go straight to the date lookup.
    if (!S_ISDIR(st.st_mode) && !platform::recordsAccessTimes(path)) return LargeFiles::LastUse::notRecorded();
    const auto date = AppsModel::lastOpened(path);
    return date ? LargeFiles::LastUse::openedAt(*date) : LargeFiles::LastUse::neverOpened();
}

LastOpened::LastOpened(Lookup lookup)
    : lookup_(std::move(lookup)),
      queue_(std::make_shared<DispatchQueue>("quillmoor.lastOpened", DispatchQueue::Kind::serial,
                                             QualityOfService::utility, 0, DispatchQueue::ownedLimit)),
      cache_(std::make_shared<Locked<std::unordered_map<std::string, LargeFiles::LastUse>>>()) {}

QCoro::Task<LargeFiles::LastUse> LastOpened::date(std::string path) {
    // Held by value: the cache outlives this object if the caller drops it while the lookup runs.
    const auto cache = cache_;
    const auto cached = cache->withLock([&](const auto& map) -> std::optional<LargeFiles::LastUse> {
        const auto it = map.find(path);
        return it == map.end() ? std::nullopt : std::optional(it->second);
    });
    if (cached) co_return *cached;
    // The lookup function and the path are copied in, so the work doesn't refer to this object
    // while it waits its turn.
    auto work = [lookup = lookup_, path] { return lookup(path); };
    const auto queue = queue_;
    const LargeFiles::LastUse use = co_await offMain(*queue, work);
    if (use.type == LargeFiles::LastUse::Type::opened) {
        cache->withLock([&](auto& map) { map[path] = use; });
    }
    co_return use;
}

QCoro::Task<std::vector<LargeFiles::LastUse>> LastOpened::dates(std::vector<std::string> paths) {
    // Held by value, as in `date`.
    const auto cache = cache_;
    auto work = [lookup = lookup_, cache, paths = std::move(paths)] {
        std::vector<LargeFiles::LastUse> out;
        out.reserve(paths.size());
        for (const auto& path : paths) {
            // Checked at each path's turn, so a path listed twice, or stored by earlier work,
            // needs no second lookup once its date is found. The lock is released before `lookup`
            // blocks.
            const auto cached = cache->withLock([&](const auto& map) -> std::optional<LargeFiles::LastUse> {
                const auto it = map.find(path);
                return it == map.end() ? std::nullopt : std::optional(it->second);
            });
            const LargeFiles::LastUse use = cached ? *cached : lookup(path);
            if (!cached && use.type == LargeFiles::LastUse::Type::opened)
                cache->withLock([&](auto& map) { map[path] = use; });
            out.push_back(use);
        }
        return out;
    };
    const auto queue = queue_;
    co_return co_await offMain(*queue, std::move(work));
}

void LastOpened::sync(std::optional<Date> scanned) {
    // Any difference clears the cache, not only a later date: going from a date to none does too.
    if (scanned == scanned_) return;
    clear();
    scanned_ = scanned;
}

void LastOpened::clear() {
    cache_->withLock([](auto& map) { map.clear(); });
}

}  // namespace quillmoor
