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

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string UndoLedger::defaultFile() {
    return platform::supportFolder() + "/ledger.json";
}
std::string UndoLedger::defaultHome() {
    return platform::homeFolder();
}

UndoLedger::UndoLedger(std::string file, double window, Clock now, platform::Trash trash, std::string home)
    : file_(std::move(file)),
      window_(window),
      now_(std::move(now)),
      trash_(std::move(trash)),
      home_(std::move(home)),
      queue_(std::make_unique<DispatchQueue>("quillmoor.ledger", DispatchQueue::Kind::serial,
                                             QualityOfService::userInitiated)) {}

void UndoLedger::loadOnce() {
    if (loaded_) return;
    loaded_ = true;
    if (!exists(file_)) return;
    const auto seconds = static_cast<std::int64_t>(std::trunc(now_().unix()));
    const auto data = readSmallFile(file_, maxLedgerBytes);
    try {
        if (!data) throw DecodingError("The file could not be read.");
        LedgerDocument document = decodeLedger(*data);
        all_ = std::move(document.entries);
        if (document.dropped > 0) {
            const auto copy = copyAside(file_, *data, seconds);
            qCWarning(logClean).nospace() << "Undo ledger: " << document.dropped
                                          << " entries could not be read and were dropped; a copy of the file is "
                                          << (copy ? copy->c_str() : "not kept (the copy failed)");
        }
    } catch (const DecodingError& error) {
        const auto aside = moveAside(file_, seconds);
        qCWarning(logClean).nospace()
            << "Undo ledger unreadable (" << error.what() << "), "
            << (aside ? "moved aside to " + *aside : std::string("and could not be moved aside")).c_str();
        all_.clear();
    }
}

std::optional<std::string> UndoLedger::save() {
    const std::string folder(parentPath(file_));
    if (!ensureFolder(folder)) return "Couldn't create the folder for the undo ledger.";
    Json document = Json::array();
    for (const auto& e : all_) document.push_back(toJson(e));
    std::string error;
    if (!writeFileAtomically(file_, json::dump(document), &error)) {
        qCWarning(logClean) << "Undo ledger not saved:" << error.c_str();
        return error;
    }
    return std::nullopt;
}

std::vector<LedgerEntry> UndoLedger::entriesNow(const QUuid& batch) const {
    std::vector<LedgerEntry> out;
    for (const auto& e : all_) {
        if (e.batch == batch && now_().since(e.date) <= window_) out.push_back(e);
    }
    return out;
}

bool UndoLedger::isStillTrashed(const LedgerEntry& e) const {
    if (!trash_.isInTrash(e.trashed)) return false;
    if (e.sameItem(LedgerEntry::identityAt(e.trashed))) return true;
    qCInfo(logClean) << "Undo entry dropped: the item in the Trash is no longer the one that was moved";
    return false;
}

RestoreReport UndoLedger::restoreNow(const QUuid& batch) {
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
        if (const auto error = trash_.restore(e.trashed, e.original, home_, {e.device, e.inode})) {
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
    std::erase_if(all_, [&](const LedgerEntry& e) { return done.contains(e.id); });
    report.saveError = save();
    return report;
}

EmptyReport UndoLedger::emptyNow(const QUuid& batch) {
    EmptyReport report;
    std::set<QUuid> done;
    for (const auto& e : all_) {
        if (e.batch != batch) continue;
        if (!exists(e.trashed)) {
            done.insert(e.id);
            continue;
        }
        if (!trash_.isInTrash(e.trashed)) continue;
        // Another item in its place (emptied by another tool, a new one trashed under the name).
        if (!isStillTrashed(e)) {
            done.insert(e.id);
            continue;
        }
        if (const auto error = trash_.deleteFromTrash(e.trashed, {e.device, e.inode})) {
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
    std::erase_if(all_, [&](const LedgerEntry& e) { return done.contains(e.id); });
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
    auto work = [this, list = std::move(entries)] {
        loadOnce();
        all_.insert(all_.end(), list.begin(), list.end());
        return save();
    };
    return onQueue(*queue_, std::move(work));
}

QCoro::Task<std::vector<LedgerEntry>> UndoLedger::entries(QUuid batch) {
    return onQueue(*queue_, [this, batch] {
        loadOnce();
        return entriesNow(batch);
    });
}

QCoro::Task<RestoreReport> UndoLedger::restore(QUuid batch) {
    return onQueue(*queue_, [this, batch] {
        loadOnce();
        return restoreNow(batch);
    });
}

QCoro::Task<EmptyReport> UndoLedger::emptyFromTrash(QUuid batch) {
    return onQueue(*queue_, [this, batch] {
        loadOnce();
        return emptyNow(batch);
    });
}

QCoro::Task<std::optional<std::string>> UndoLedger::forget(std::vector<std::string> trashed) {
    auto work = [this, paths = std::move(trashed)]() -> std::optional<std::string> {
        loadOnce();
        const auto known = [&](const LedgerEntry& e) {
            return std::any_of(paths.begin(), paths.end(),
                               [&](const std::string& p) { return relativePath(e.trashed, p).has_value(); });
        };
        if (std::erase_if(all_, known) == 0) return std::nullopt;
        return save();
    };
    return onQueue(*queue_, std::move(work));
}

QCoro::Task<std::optional<std::string>> UndoLedger::pruneExpired() {
    return onQueue(*queue_, [this] {
        loadOnce();
        std::erase_if(all_, [&](const LedgerEntry& e) { return now_().since(e.date) > window_; });
        return save();
    });
}

QCoro::Task<std::vector<LedgerEntry>> UndoLedger::all() {
    return onQueue(*queue_, [this] {
        loadOnce();
        return all_;
    });
}

}  // namespace quillmoor
