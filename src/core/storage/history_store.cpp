// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/storage/history_store.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/support_folder.h"
#include "support/atomic_file.h"
#include "support/byte_math.h"
#include "support/error_text.h"
#include "support/json_dom.h"
#include "support/log.h"
#include "support/off_main.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

// About 61 entries of at most 200 folders each stay far below this; a larger file is not ours.
constexpr std::int64_t maxFileBytes = 64 << 20;

// Adds up the categories of one entry, leaving out free space: with 70 bytes in one category, 20
// in another and 500 in `free` the result is 90. `growth` takes the difference of two such sums,
// so a change in free space alone never counts as growth.
std::int64_t usedOf(const HistoryEntry& entry) {
    std::int64_t used = 0;
    for (const auto& [id, value] : entry.categories) {
        if (id != CategoryID::free) used = bytes::addCount(used, value);
    }
    return used;
}

// Whether two positive deltas lie within 10 % of each other (ten times their difference is at most
// the larger one), without overflowing.
bool withinTenPercent(std::int64_t a, std::int64_t b) {
    // With 100 and 90 the difference is 10, ten times that is 100, and the two count as close.
    // With 100 and 89 the product is 110 and they don't.
    const std::int64_t larger = std::max(a, b);
    const std::int64_t difference = bytes::subtract(larger, std::min(a, b));
    std::int64_t tenTimes = 0;
    // A product that overflows is larger than any 64-bit value, `larger` included, so false is the
    // exact answer here and not a fallback.
    if (__builtin_mul_overflow(difference, 10, &tenTimes)) return false;
    return tenTimes <= larger;
}

// Loading runs at every start, so the file is read with simdjson, as strictly as the shared JSON
// decoders read one entry: exactly typed members, integers that fit, known category names.
namespace dom = simdjson::dom;

const json::StrictReader reader("history");

// Serves both `perRule` and `folders`, so rule names go through `pathOf` as well. A key that
// occurs twice keeps its last value, because each assignment replaces the one before.
std::map<std::string, std::int64_t> bytesByPath(dom::object o, const char* what) {
    std::map<std::string, std::int64_t> out;
    for (const auto field : o) out[reader.pathOf(field.key, what)] = reader.int64Of(field.value, what);
    return out;
}

HistoryEntry entryFrom(dom::element element) {
    const dom::object o = reader.objectOf(element, "entry");
    HistoryEntry entry;
    entry.date = Date::fromReference(reader.doubleOf(reader.member(o, "date"), "date"));
    for (const auto field : reader.objectAt(o, "categories")) {
        // A category name the enum doesn't know throws instead of being skipped. `decode` catches
        // outside its loop, so one such name makes the whole file unreadable.
        const auto id = enumFromString<CategoryID>(field.key);
        if (!id)
            throw DecodingError("Cannot initialize CategoryID from invalid value \"" + std::string(field.key) + "\".");
        entry.categories[*id] = reader.int64Of(field.value, "categories");
    }
    entry.perRule = bytesByPath(reader.objectAt(o, "perRule"), "perRule");
    entry.folders = bytesByPath(reader.objectAt(o, "folders"), "folders");
    return entry;
}

// `path` points at a key of `current.folders`. Map keys stay where they are, so the pointer holds
// as long as that map is neither destroyed nor loses the key.
struct Grown {
    const std::string* path;
    std::int64_t delta;
};

}  // namespace

// Entries are filled in here without going through the queue, which is sound only because no item
// has been queued yet. Later access to them goes through `queue_`.
HistoryStore::HistoryStore(std::string file, Clock now, LocalCalendar calendar)
    : state_(std::make_shared<State>(State{std::move(file), std::move(now), calendar, {}})),
      queue_(std::make_unique<DispatchQueue>("quillmoor.history", DispatchQueue::Kind::serial,
                                             QualityOfService::utility, 0, DispatchQueue::ownedLimit)) {
    const std::string& path = state_->file;
    struct stat st {};
    // Only a file that doesn't exist counts as a normal empty start. Any other `lstat` failure
    // falls through to the read, and if that fails too the file is moved aside.
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) return;
    const auto text = readSmallFile(path, maxFileBytes);
    if (text) {
        if (auto decoded = decode(*text)) {
            state_->entries = std::move(*decoded);
            return;
        }
    }
    const double nowUnix = state_->now().unix();
    // Converting a NaN or out-of-range double to an integer is undefined, so a non-finite clock
    // gives 0 and the rest is clamped first: -5 becomes 0.
    const auto seconds = std::isfinite(nowUnix) ? static_cast<std::int64_t>(std::clamp(nowUnix, 0.0, 1e15)) : 0;
    // The move must happen before the first `append`, which replaces the file at this path and
    // would take the unreadable content with it.
    if (const auto aside = moveAside(path, seconds)) {
        qCWarning(logStorage) << "The storage history could not be read; it was moved to" << displayText(*aside);
    } else {
        qCWarning(logStorage) << "The storage history could not be read, nor moved aside; starting empty.";
    }
}

HistoryStore::~HistoryStore() = default;

std::string HistoryStore::defaultFile() {
    return joinPath(platform::supportFolder(), "history.json");
}

// All or nothing: an error in any entry drops those already decoded. The parser has to outlive
// `root`, whose elements refer to its buffers; the returned entries own their strings.
std::optional<std::vector<HistoryEntry>> HistoryStore::decode(std::string_view text) {
    try {
        dom::parser parser;
        const dom::element root = json::StrictReader::parse(parser, text);
        std::vector<HistoryEntry> out;
        for (const dom::element entry : reader.arrayOf(root, "history")) out.push_back(entryFrom(entry));
        return out;
    } catch (const DecodingError& error) {
        qCWarning(logStorage) << "Unreadable storage history:" << error.what();
        return std::nullopt;
    }
}

// Runs as a queue item. It builds the new list in a copy and touches `state.entries` only after
// the file is written, so each early return leaves the history unchanged.
std::optional<std::string> HistoryStore::appendNow(State& state, const HistoryEntry& entry) {
    const Date cutOff = state.now().adding(-retention);
    std::vector<HistoryEntry> next = state.entries;
    // Only the last entry is compared, so one entry per day depends on appends arriving in date
    // order.
    if (!next.empty() && state.calendar.sameDay(next.back().date, entry.date)) next.pop_back();
    next.push_back(entry);
    // This covers the new entry too: one dated more than 60 days before the clock is dropped at
    // once. An entry exactly at the cut-off stays.
    std::erase_if(next, [&](const HistoryEntry& e) { return e.date < cutOff; });

    const std::string folder(parentPath(state.file));
    if (!ensureFolder(folder)) {
        const std::string error = "Cannot create the folder of the storage history: " + errorText(errno);
        qCWarning(logStorage) << error.c_str();
        return error;
    }
    Json array = Json::array();
    for (const HistoryEntry& e : next) array.push_back(toJson(e));
    std::string error;
    if (!writeFileAtomically(state.file, json::dump(array), &error)) {
        qCWarning(logStorage) << "Cannot save the storage history:" << error.c_str();
        return error;
    }
    // Memory follows the disk: reached only once the write has succeeded.
    state.entries = std::move(next);
    return std::nullopt;
}

QCoro::Task<std::optional<std::string>> HistoryStore::append(HistoryEntry entry) {
    auto awaiter = offMain(*queue_, [state = state_, e = std::move(entry)] { return appendNow(*state, e); });
    auto result = co_await awaiter;
    co_return result;
}

// Shares the serial queue with `append`, so it sees the result of appends queued before it. The
// work itself is done by the static overload.
QCoro::Task<std::optional<Growth>> HistoryStore::growth(HistoryEntry current) {
    auto awaiter = offMain(*queue_, [state = state_, c = std::move(current)] { return growth(state->entries, c); });
    auto result = co_await awaiter;
    co_return result;
}

// The copy is made on the queue, so later appends don't change what the caller holds.
QCoro::Task<std::vector<HistoryEntry>> HistoryStore::entries() {
    auto awaiter = offMain(*queue_, [state = state_] { return state->entries; });
    auto result = co_await awaiter;
    co_return result;
}

std::optional<Growth> HistoryStore::growth(const std::vector<HistoryEntry>& history, const HistoryEntry& current) {
    const Date cutOff = current.date.adding(-baselineAge);
    const HistoryEntry* baseline = nullptr;
    for (const HistoryEntry& entry : history) {
        // The whole history is scanned, so its order doesn't matter. For a `current` on day 10 the
        // cut-off is day 4: of entries on days 1, 4 and 5, at the same time of day, day 4 is
        // chosen.
        if (entry.date <= cutOff && (!baseline || entry.date > baseline->date)) baseline = &entry;
    }
    if (!baseline) return std::nullopt;

    Growth out;
    out.total = bytes::subtract(usedOf(current), usedOf(*baseline));

    // Rules: std::map iterates by name, so equal deltas stay in name order under a stable sort.
    std::vector<GrowthItem> items;
    for (const auto& [name, value] : current.perRule) {
        const auto before = baseline->perRule.find(name);
        // A rule the baseline doesn't know counts from zero, so its whole size is growth. Shrunken
        // and unchanged rules are left out below, which also gives `withinTenPercent` the positive
        // values it needs.
        const std::int64_t delta = bytes::subtract(value, before == baseline->perRule.end() ? 0 : before->second);
        if (delta >= 1) items.push_back({name, delta});
    }
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.delta > b.delta; });

    // Folders: one outside the baseline's recorded set had at most the smallest recorded size.
    std::int64_t smallest = 0;
    // With no folders in the baseline this stays 0, and every current folder counts with its full
    // size.
    if (!baseline->folders.empty()) {
        smallest = std::numeric_limits<std::int64_t>::max();
        for (const auto& [path, value] : baseline->folders) smallest = std::min(smallest, value);
    }
    std::vector<Grown> grown;
    for (const auto& [path, value] : current.folders) {
        const auto before = baseline->folders.find(path);
        // If the smallest recorded folder had 40 bytes, an unrecorded one now at 100 grew by 60.
        // One now at 30 gets 30 as its base, so its delta is 0 and it is not listed.
        const std::int64_t base = before == baseline->folders.end() ? std::min(value, smallest) : before->second;
        const std::int64_t delta = bytes::subtract(value, base);
        if (delta >= 1) grown.push_back({&path, delta});
    }
    // A folder whose subfolder grew at least half as much is explained by that subfolder.
    std::vector<Grown> kept;
    // Each folder is checked against all growers, even ones that are dropped themselves. With /a
    // +10, /a/b +6 and /a/b/c +3, b explains a (12 >= 10) and c explains b (6 >= 6), so only c is
    // kept. The slash in the prefix keeps /ab from passing as a subfolder of /a.
    for (const Grown& p : grown) {
        const std::string prefix = *p.path + "/";
        const bool explained = std::any_of(grown.begin(), grown.end(), [&](const Grown& q) {
            return q.path->size() > prefix.size() && q.path->compare(0, prefix.size(), prefix) == 0 &&
                   bytes::add(q.delta, q.delta) >= p.delta;
        });
        if (!explained) kept.push_back(p);
    }
    // `current.folders` is a map, so `kept` is in path order already.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.delta > b.delta; });
    // `items` grows during the loop, so a folder is compared with the rules and with the larger
    // folders already added. With a rule at 100, a folder at 95 is dropped, one at 80 is added,
    // and one at 75 is then dropped for being close to 80.
    for (const Grown& folder : kept) {
        const bool close = std::any_of(items.begin(), items.end(), [&](const GrowthItem& item) {
            return withinTenPercent(item.delta, folder.delta);
        });
        if (!close) items.push_back({std::string(lastComponent(*folder.path)), folder.delta});
    }
    // Folders were appended behind the rules, so the merged list needs sorting again before it is
    // cut to `topItems`.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.delta > b.delta; });
    if (items.size() > topItems) items.resize(topItems);
    out.top = std::move(items);
    return out;
}

}  // namespace quillmoor
