// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/clean/undo_ledger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>
#include <mutex>
#include <set>

#include "platform/support_folder.h"
#include "support/atomic_file.h"
#include "support/byte_math.h"
#include "support/error_text.h"
#include "support/folder_set.h"
#include "support/log.h"
#include "support/off_main.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

constexpr std::int64_t maxLedgerBytes = std::int64_t{256} << 20;
// How long the ledger's destruction waits for a turn in flight before leaving it to its worker.
constexpr auto destroyLimit = std::chrono::seconds(2);

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

struct UndoLedger::Core {
    Core(std::string f, double w, Clock n, platform::Trash t, std::string h)
        : file(std::move(f)),
          journal(file + ".journal"),
          window(w),
          now(std::move(n)),
          trash(std::move(t)),
          home(std::move(h)) {}

    const std::string file;
    const std::string journal;
    const double window;
    const Clock now;
    const platform::Trash trash;
    const std::string home;
    bool loaded = false;
    std::vector<LedgerEntry> all;

    // Appends to the journal (any thread) and folds it (the ledger's turns) one at a time.
    std::mutex journalMutex;
    // Journaled as moving by this process, with no outcome yet (under journalMutex).
    std::set<QUuid> inFlight;

    std::optional<std::string> load();
    std::optional<std::string> save();
    std::optional<std::string> append(const std::string& line);
    std::string foldJournal();
    // Adds or replaces the entry with `entry`'s id; `indexOf` maps each id of `all` to its place.
    void put(const LedgerEntry& entry, std::map<QUuid, std::size_t>& indexOf);
    std::vector<LedgerEntry> entriesNow(const QUuid& batch) const;
    RestoreReport restoreNow(const QUuid& batch);
    EmptyReport emptyNow(const QUuid& batch);
    // The one place the empty deletes an item: what may not be taken stays, and the error says
    // why; `removed` is told the bytes deleted as they go.
    std::optional<platform::FileError> deleteItem(const LedgerEntry& e, const platform::RemovedBytes& removed) const;
    // After a delete that took part of `e`: it keeps what is left, as the item is now.
    void keepRest(LedgerEntry& e, std::int64_t removed) const;
    bool isStillTrashed(const LedgerEntry& entry) const;
};

std::string UndoLedger::defaultFile() {
    return platform::supportFolder() + "/ledger.json";
}
std::string UndoLedger::defaultHome() {
    return platform::homeFolder();
}

UndoLedger::UndoLedger(std::string file, double window, Clock now, platform::Trash trash, std::string home)
    : file_(file),
      core_(std::make_shared<Core>(std::move(file), window, std::move(now), std::move(trash), std::move(home))),
      queue_(std::make_unique<DispatchQueue>("quillmoor.ledger", DispatchQueue::Kind::serial,
                                             QualityOfService::userInitiated, 0, destroyLimit)) {}

std::optional<std::string> UndoLedger::Core::load() {
    if (loaded) return std::nullopt;
    const auto seconds = static_cast<std::int64_t>(std::trunc(now().unix()));
    int readError = 0;
    const auto data = readSmallFile(file, maxLedgerBytes, FollowLinks::no, &readError);
    // Only a file read whole can be judged corrupt; anything else may pass (a descriptor limit, a
    // permission being fixed) and the file must be there, untouched, when it does.
    const bool missing = readError == ENOENT || readError == ENOTDIR;
    if (!data && !missing && readError != EFBIG && readError != EINVAL && readError != ELOOP) {
        const std::string sentence = "The undo ledger could not be read: " + errorText(readError) + ".";
        qCWarning(logClean) << "Undo ledger not read, left in place and tried again later:"
                            << errorText(readError).c_str();
        return sentence;
    }
    loaded = true;
    if (!missing) {
        try {
            if (!data) throw DecodingError("The file is not a regular file of a ledger's size.");
            LedgerDocument document = decodeLedger(*data);
            all = std::move(document.entries);
            if (document.dropped > 0) {
                const auto copy = copyAside(file, *data, seconds);
                qCWarning(logClean).nospace() << "Undo ledger: " << document.dropped
                                              << " entries could not be read and were dropped; a copy of the file is "
                                              << (copy ? copy->c_str() : "not kept (the copy failed)");
            }
        } catch (const DecodingError& error) {
            const auto aside = moveAside(file, seconds);
            qCWarning(logClean).nospace()
                << "Undo ledger unreadable (" << error.what() << "), "
                << (aside ? "moved aside to " + *aside : std::string("and could not be moved aside")).c_str();
            all.clear();
        }
    }
    // Moves journaled by a run that ended before saving them.
    if (exists(journal)) {
        if (auto error = save())
            qCWarning(logClean) << "Undo journal not folded into the ledger yet:" << error->c_str();
    }
    return std::nullopt;
}

void UndoLedger::Core::put(const LedgerEntry& entry, std::map<QUuid, std::size_t>& indexOf) {
    const auto [at, added] = indexOf.try_emplace(entry.id, all.size());
    if (added) {
        all.push_back(entry);
    } else {
        all[at->second] = entry;
    }
}

// Takes the journal's outcomes into `all`; returns the lines still to keep: moves this process is
// making right now. Called with journalMutex held.
std::string UndoLedger::Core::foldJournal() {
    int readError = 0;
    const auto text = readSmallFile(journal, maxLedgerBytes, FollowLinks::no, &readError);
    if (!text) {
        if (readError != ENOENT) qCWarning(logClean) << "Undo journal not read:" << errorText(readError).c_str();
        return {};
    }
    // The last line of each id tells where its move ended.
    std::vector<QUuid> order;
    std::map<QUuid, JournalLine> last;
    std::size_t bad = 0;
    for (std::size_t start = 0; start < text->size();) {
        std::size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        const std::string_view line = std::string_view(*text).substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        try {
            JournalLine decoded = journalLineFromText(line);
            if (!last.contains(decoded.entry.id)) order.push_back(decoded.entry.id);
            last[decoded.entry.id] = std::move(decoded);
        } catch (const DecodingError&) {
            ++bad;  // a line cut short when the process died while writing it
        }
    }
    if (bad > 0) qCWarning(logClean) << "Undo journal:" << bad << "lines could not be read";
    // A batch of thousands of moves puts thousands of entries: each found by its id at once.
    std::map<QUuid, std::size_t> indexOf;
    for (std::size_t i = 0; i < all.size(); ++i) indexOf.emplace(all[i].id, i);
    std::string keep;
    for (const QUuid& id : order) {
        const JournalLine& line = last.at(id);
        switch (line.kind) {
            case JournalKind::moved:
                put(line.entry, indexOf);
                break;
            case JournalKind::failed:
                break;
            case JournalKind::moving: {
                // Moved or not? The item in the Trash is ours only if it kept the device and inode
                // it had and its info file has the date we wrote.
                const LedgerEntry found = LedgerEntry::identityAt(line.entry.trashed);
                if (found.inode && found.inode == line.entry.inode && found.device == line.entry.device &&
                    line.entry.deletionDate && found.deletionDate == line.entry.deletionDate) {
                    LedgerEntry entry = line.entry;
                    entry.setIdentity(found);
                    put(entry, indexOf);
                } else if (inFlight.contains(id)) {
                    keep += journalLine(JournalKind::moving, line.entry);
                } else {
                    qCInfo(logClean) << "Undo journal: a move that never happened was dropped";
                }
                break;
            }
        }
    }
    return keep;
}

std::optional<std::string> UndoLedger::Core::save() {
    const std::string folder(parentPath(file));
    if (!ensureFolder(folder)) return "Couldn't create the folder for the undo ledger.";
    std::lock_guard lock(journalMutex);
    const std::string keep = foldJournal();
    Json document = Json::array();
    for (const auto& e : all) document.push_back(toJson(e));
    std::string error;
    if (!writeFileAtomically(file, json::dump(document), &error)) {
        // The journal keeps every move it holds until a save succeeds.
        qCWarning(logClean) << "Undo ledger not saved:" << error.c_str();
        return error;
    }
    const bool cleared =
        keep.empty() ? (::unlink(journal.c_str()) == 0 || errno == ENOENT) : writeFileAtomically(journal, keep, &error);
    if (!cleared) qCWarning(logClean) << "Undo journal not cleared (its moves are in the ledger already)";
    return std::nullopt;
}

std::optional<std::string> UndoLedger::Core::append(const std::string& line) {
    const auto fail = [&](int code) -> std::optional<std::string> {
        const std::string sentence = "The undo journal could not be written: " + errorText(code) + ".";
        qCWarning(logClean) << sentence.c_str();
        return sentence;
    };
    if (!ensureFolder(std::string(parentPath(journal)))) return fail(errno);
    const int fd = ::open(journal.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return fail(errno);
    // One write per line: a process killed in the middle leaves at worst one cut line, skipped.
    const bool written = writeAll(fd, line);
    const int code = errno;
    ::close(fd);
    if (!written) return fail(code);
    return std::nullopt;
}

std::optional<std::string> UndoLedger::journalMoving(const LedgerEntry& entry) const {
    std::lock_guard lock(core_->journalMutex);
    auto error = core_->append(journalLine(JournalKind::moving, entry));
    if (!error) core_->inFlight.insert(entry.id);
    return error;
}

void UndoLedger::journalMoved(const LedgerEntry& entry) const {
    std::lock_guard lock(core_->journalMutex);
    core_->append(journalLine(JournalKind::moved, entry));
    core_->inFlight.erase(entry.id);
}

void UndoLedger::journalFailed(const QUuid& id) const {
    LedgerEntry entry;
    entry.id = id;
    std::lock_guard lock(core_->journalMutex);
    core_->append(journalLine(JournalKind::failed, entry));
    core_->inFlight.erase(id);
}

std::vector<LedgerEntry> UndoLedger::Core::entriesNow(const QUuid& batch) const {
    std::vector<LedgerEntry> out;
    for (const auto& e : all) {
        if (e.batch == batch && now().since(e.date) <= window) out.push_back(e);
    }
    return out;
}

bool UndoLedger::Core::isStillTrashed(const LedgerEntry& e) const {
    if (!trash.isInTrash(e.trashed)) return false;
    if (e.sameItem(LedgerEntry::identityAt(e.trashed))) return true;
    qCInfo(logClean) << "Undo entry dropped: the item in the Trash is no longer the one that was moved";
    return false;
}

RestoreReport UndoLedger::Core::restoreNow(const QUuid& batch) {
    RestoreReport report;
    std::set<QUuid> done;
    const auto emptied = [&](const LedgerEntry& e) {
        report.skipped[e.original] = RestoreSkip::alreadyEmptied;
        report.reasons.erase(e.original);
        done.insert(e.id);
    };
    for (const auto& e : entriesNow(batch)) {
        if (!exists(e.trashed) || !isStillTrashed(e)) {
            emptied(e);
            continue;
        }
        if (exists(e.original)) {
            report.skipped[e.original] = RestoreSkip::originalExists;
            report.reasons.erase(e.original);
            continue;
        }
        if (const auto error = trash.restore(e.trashed, e.original, home, {e.device, e.inode})) {
            // The item may have gone or changed in the meantime; otherwise say what failed.
            if (!exists(e.trashed) || !isStillTrashed(e)) {
                emptied(e);
            } else if (error->code == EEXIST || error->code == ENOTEMPTY) {
                report.skipped[e.original] = RestoreSkip::originalExists;
                report.reasons.erase(e.original);
            } else {
                report.skipped[e.original] = RestoreSkip::moveFailed;
                report.reasons[e.original] = error->description;
                qCWarning(logClean) << "Not put back:" << error->description.c_str();
            }
            continue;
        }
        report.restored.push_back(e);
        done.insert(e.id);
    }
    std::erase_if(all, [&](const LedgerEntry& e) { return done.contains(e.id); });
    report.saveError = save();
    return report;
}

std::optional<platform::FileError> UndoLedger::Core::deleteItem(const LedgerEntry& e,
                                                                const platform::RemovedBytes& removed) const {
    return trash.deleteFromTrash(e.trashed, {e.device, e.inode}, removed);
}

void UndoLedger::Core::keepRest(LedgerEntry& e, std::int64_t removed) const {
    e.bytes -= std::clamp<std::int64_t>(removed, 0, std::max<std::int64_t>(e.bytes, 0));
    // Still the item moved (its device, inode and deletion date): what changed is ours.
    const LedgerEntry found = LedgerEntry::identityAt(e.trashed);
    if (found.inode == e.inode && found.device == e.device && found.deletionDate == e.deletionDate)
        e.setIdentity(found);
}

EmptyReport UndoLedger::Core::emptyNow(const QUuid& batch) {
    EmptyReport report;
    std::set<QUuid> done;
    for (auto& e : all) {
        if (e.batch != batch) continue;
        if (!exists(e.trashed)) {
            done.insert(e.id);
            continue;
        }
        if (!trash.isInTrash(e.trashed)) continue;
        // Another item in its place (emptied by another tool, a new one trashed under the name).
        if (!isStillTrashed(e)) {
            done.insert(e.id);
            continue;
        }
        std::int64_t removed = 0;
        const auto error = deleteItem(e, [&removed](std::int64_t amount) { removed = bytes::add(removed, amount); });
        // Gone or changed under us before the delete began: not ours to count.
        if (error && error->code == ESTALE) {
            done.insert(e.id);
            continue;
        }
        if (!error || !exists(e.trashed)) {
            report.bytes = bytes::add(report.bytes, e.bytes);
            done.insert(e.id);
            continue;
        }
        qCWarning(logClean) << "Not emptied from the Trash:" << error->description.c_str();
        // What went is free all the same; the entry keeps the rest, which Undo can put back.
        const std::int64_t before = e.bytes;
        keepRest(e, removed);
        report.bytes = bytes::add(report.bytes, before - e.bytes);
        report.stayedBytes = bytes::add(report.stayedBytes, e.bytes);
        report.stayed[e.original] = error->description;
    }
    std::erase_if(all, [&](const LedgerEntry& e) { return done.contains(e.id); });
    report.saveError = save();
    return report;
}

// Each operation takes its turn on the ledger's queue. The work and the awaiter are named
// locals: g++ 12 destroys some temporaries of a co_await expression twice.
template <typename F>
static auto onQueue(DispatchQueue& queue, F work) -> QCoro::Task<std::invoke_result_t<F>> {
    auto awaiter = offMain(queue, std::move(work));
    auto result = co_await awaiter;
    co_return result;
}

QCoro::Task<std::optional<std::string>> UndoLedger::record(std::vector<LedgerEntry> entries) {
    auto work = [core = core_, list = std::move(entries)]() -> std::optional<std::string> {
        if (auto error = core->load()) {
            // Kept in the journal until the ledger can be read again.
            std::lock_guard lock(core->journalMutex);
            for (const auto& e : list) core->append(journalLine(JournalKind::moved, e));
            return error;
        }
        // The batch in the order given, even where the journal was folded in mid-batch (in the
        // order its moves finished).
        std::set<QUuid> ids;
        for (const auto& e : list) ids.insert(e.id);
        std::erase_if(core->all, [&](const LedgerEntry& e) { return ids.contains(e.id); });
        core->all.insert(core->all.end(), list.begin(), list.end());
        return core->save();
    };
    return onQueue(*queue_, std::move(work));
}

QCoro::Task<std::vector<LedgerEntry>> UndoLedger::entries(QUuid batch) {
    return onQueue(*queue_, [core = core_, batch] {
        core->load();
        return core->entriesNow(batch);
    });
}

QCoro::Task<RestoreReport> UndoLedger::restore(QUuid batch) {
    return onQueue(*queue_, [core = core_, batch] {
        RestoreReport report;
        if (auto error = core->load()) {
            report.saveError = std::move(error);
            return report;
        }
        return core->restoreNow(batch);
    });
}

QCoro::Task<EmptyReport> UndoLedger::emptyFromTrash(QUuid batch) {
    return onQueue(*queue_, [core = core_, batch] {
        EmptyReport report;
        if (auto error = core->load()) {
            report.saveError = std::move(error);
            return report;
        }
        return core->emptyNow(batch);
    });
}

QCoro::Task<std::optional<std::string>> UndoLedger::forget(std::vector<std::string> trashed) {
    auto work = [core = core_, paths = std::move(trashed)]() -> std::optional<std::string> {
        if (auto error = core->load()) return error;
        const FolderSet forgotten(paths);
        const auto known = [&](const LedgerEntry& e) { return forgotten.covers(e.trashed); };
        if (std::erase_if(core->all, known) == 0) return std::nullopt;
        return core->save();
    };
    return onQueue(*queue_, std::move(work));
}

QCoro::Task<std::optional<std::string>> UndoLedger::pruneExpired() {
    return onQueue(*queue_, [core = core_]() -> std::optional<std::string> {
        if (auto error = core->load()) return error;
        std::erase_if(core->all, [&](const LedgerEntry& e) { return core->now().since(e.date) > core->window; });
        return core->save();
    });
}

QCoro::Task<std::vector<LedgerEntry>> UndoLedger::all() {
    return onQueue(*queue_, [core = core_] {
        core->load();
        return core->all;
    });
}

}  // namespace quillmoor
