// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/clean/undo_ledger.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <set>

#include "platform/support_folder.h"
#include "support/atomic_file.h"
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
    const std::string file;
    const double window;
    const Clock now;
    const platform::Trash trash;
    const std::string home;
    bool loaded = false;
    std::vector<LedgerEntry> all;

    void loadOnce();
    std::optional<std::string> save();
    std::vector<LedgerEntry> entriesNow(const QUuid& batch) const;
    RestoreReport restoreNow(const QUuid& batch);
    EmptyReport emptyNow(const QUuid& batch);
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
      core_(std::make_shared<Core>(
          Core{std::move(file), window, std::move(now), std::move(trash), std::move(home), false, {}})),
      queue_(std::make_unique<DispatchQueue>("quillmoor.ledger", DispatchQueue::Kind::serial,
                                             QualityOfService::userInitiated, 0, destroyLimit)) {}

void UndoLedger::Core::loadOnce() {
    if (loaded) return;
    loaded = true;
    if (!exists(file)) return;
    const auto seconds = static_cast<std::int64_t>(std::trunc(now().unix()));
    const auto data = readSmallFile(file, maxLedgerBytes);
    try {
        if (!data) throw DecodingError("The file could not be read.");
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

std::optional<std::string> UndoLedger::Core::save() {
    const std::string folder(parentPath(file));
    if (!ensureFolder(folder)) return "Couldn't create the folder for the undo ledger.";
    Json document = Json::array();
    for (const auto& e : all) document.push_back(toJson(e));
    std::string error;
    if (!writeFileAtomically(file, json::dump(document), &error)) {
        qCWarning(logClean) << "Undo ledger not saved:" << error.c_str();
        return error;
    }
    return std::nullopt;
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

EmptyReport UndoLedger::Core::emptyNow(const QUuid& batch) {
    EmptyReport report;
    std::set<QUuid> done;
    for (const auto& e : all) {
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
        if (const auto error = trash.deleteFromTrash(e.trashed, {e.device, e.inode})) {
            if (error->code == ESTALE) {
                done.insert(e.id);
            } else {
                qCWarning(logClean) << "Not emptied from the Trash:" << error->description.c_str();
            }
            continue;
        }
        report.bytes += e.bytes;
        done.insert(e.id);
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
    auto work = [core = core_, list = std::move(entries)] {
        core->loadOnce();
        core->all.insert(core->all.end(), list.begin(), list.end());
        return core->save();
    };
    return onQueue(*queue_, std::move(work));
}

QCoro::Task<std::vector<LedgerEntry>> UndoLedger::entries(QUuid batch) {
    return onQueue(*queue_, [core = core_, batch] {
        core->loadOnce();
        return core->entriesNow(batch);
    });
}

QCoro::Task<RestoreReport> UndoLedger::restore(QUuid batch) {
    return onQueue(*queue_, [core = core_, batch] {
        core->loadOnce();
        return core->restoreNow(batch);
    });
}

QCoro::Task<EmptyReport> UndoLedger::emptyFromTrash(QUuid batch) {
    return onQueue(*queue_, [core = core_, batch] {
        core->loadOnce();
        return core->emptyNow(batch);
    });
}

QCoro::Task<std::optional<std::string>> UndoLedger::forget(std::vector<std::string> trashed) {
    auto work = [core = core_, paths = std::move(trashed)]() -> std::optional<std::string> {
        core->loadOnce();
        const auto known = [&](const LedgerEntry& e) {
            return std::any_of(paths.begin(), paths.end(),
                               [&](const std::string& p) { return relativePath(e.trashed, p).has_value(); });
        };
        if (std::erase_if(core->all, known) == 0) return std::nullopt;
        return core->save();
    };
    return onQueue(*queue_, std::move(work));
}

QCoro::Task<std::optional<std::string>> UndoLedger::pruneExpired() {
    return onQueue(*queue_, [core = core_] {
        core->loadOnce();
        std::erase_if(core->all, [&](const LedgerEntry& e) { return core->now().since(e.date) > core->window; });
        return core->save();
    });
}

QCoro::Task<std::vector<LedgerEntry>> UndoLedger::all() {
    return onQueue(*queue_, [core = core_] {
        core->loadOnce();
        return core->all;
    });
}

}  // namespace quillmoor
