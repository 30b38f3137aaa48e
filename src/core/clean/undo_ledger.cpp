#include "core/clean/undo_ledger.h"

#include <sys/stat.h>

#include <cmath>
#include <set>

#include "support/atomic_file.h"
#include "support/off_main.h"
#include "support/path_text.h"
#include "platform/support_folder.h"

namespace quillmoor {

namespace {

constexpr std::int64_t maxLedgerBytes = std::int64_t{256} << 20;

QUuid uuidFromJson(const Json& value, const char* what) {
    const std::string text = json::asString(value, what);
    const QUuid id = QUuid::fromString(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    if (text.size() != 36 || id.isNull()) throw DecodingError(std::string("Invalid UUID for \"") + what + "\".");
    return id;
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

std::optional<std::uint64_t> LedgerEntry::inodeAt(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_ino);
}

Json toJson(const LedgerEntry& e) {
    Json out = Json::object();
    out["id"] = uuidText(e.id);
    out["batch"] = uuidText(e.batch);
    out["original"] = pathToJson(e.original);
    out["trashed"] = pathToJson(e.trashed);
    out["bytes"] = e.bytes;
    out["date"] = e.date.sinceReference();
    if (e.inode) out["inode"] = *e.inode;
    if (e.isDirectory) out["isDirectory"] = *e.isDirectory;
    return out;
}

LedgerEntry ledgerEntryFromJson(const Json& value) {
    if (!value.is_object()) throw DecodingError("A ledger entry is not an object.");
    LedgerEntry e;
    e.id = uuidFromJson(json::require(value, "id"), "id");
    e.batch = uuidFromJson(json::require(value, "batch"), "batch");
    e.original = pathAt(value, "original");
    e.trashed = pathAt(value, "trashed");
    e.bytes = json::int64At(value, "bytes");
    e.date = Date::fromReference(json::doubleAt(value, "date"));
    if (const Json* inode = json::optional(value, "inode")) e.inode = json::asUInt64(*inode, "inode");
    if (const Json* dir = json::optional(value, "isDirectory")) e.isDirectory = json::asBool(*dir, "isDirectory");
    return e;
}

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
                                             QualityOfService::userInitiated)) {
    if (!exists(file_)) return;
    try {
        const auto data = readSmallFile(file_, maxLedgerBytes);
        if (!data) throw DecodingError("The ledger could not be read.");
        const Json document = json::parse(*data);
        if (!document.is_array()) throw DecodingError("The ledger is not an array.");
        std::vector<LedgerEntry> read;
        read.reserve(document.size());
        for (const auto& value : document) read.push_back(ledgerEntryFromJson(value));
        all_ = std::move(read);
    } catch (const DecodingError&) {
        moveAside(file_, static_cast<std::int64_t>(std::trunc(now_().unix())));
        all_.clear();
    }
}

std::optional<std::string> UndoLedger::save() {
    const std::string folder(parentPath(file_));
    if (!ensureFolder(folder)) return "Couldn't create the folder for the undo ledger.";
    Json document = Json::array();
    for (const auto& e : all_) document.push_back(toJson(e));
    std::string error;
    if (!writeFileAtomically(file_, json::dump(document), &error)) return error;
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
    if (e.inode) {
        const auto inode = LedgerEntry::inodeAt(e.trashed);
        if (!inode || *inode != *e.inode) return false;
    }
    return true;
}

RestoreReport UndoLedger::restoreNow(const QUuid& batch) {
    RestoreReport report;
    std::set<QUuid> done;
    for (const auto& e : entriesNow(batch)) {
        if (!exists(e.trashed) || !isStillTrashed(e)) {
            report.skipped[e.original] = RestoreSkip::alreadyEmptied;
            done.insert(e.id);
            continue;
        }
        if (exists(e.original)) {
            report.skipped[e.original] = RestoreSkip::originalExists;
            continue;
        }
        if (trash_.restore(e.trashed, e.original, home_, {std::nullopt, e.inode})) {
            report.skipped[e.original] = RestoreSkip::originalExists;
            continue;
        }
        report.restored.push_back(e);
        done.insert(e.id);
    }
    std::erase_if(all_, [&](const LedgerEntry& e) { return done.contains(e.id); });
    save();
    return report;
}

std::int64_t UndoLedger::emptyNow(const QUuid& batch) {
    std::int64_t total = 0;
    std::set<QUuid> done;
    for (const auto& e : all_) {
        if (e.batch != batch) continue;
        if (!exists(e.trashed)) {
            done.insert(e.id);
            continue;
        }
        if (!isStillTrashed(e)) continue;
        if (!trash_.deleteFromTrash(e.trashed, {std::nullopt, e.inode})) {
            total += e.bytes;
            done.insert(e.id);
        }
    }
    std::erase_if(all_, [&](const LedgerEntry& e) { return done.contains(e.id); });
    save();
    return total;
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
        all_.insert(all_.end(), list.begin(), list.end());
        return save();
    };
    return onQueue(*queue_, std::move(work));
}

QCoro::Task<std::vector<LedgerEntry>> UndoLedger::entries(QUuid batch) {
    return onQueue(*queue_, [this, batch] { return entriesNow(batch); });
}

QCoro::Task<RestoreReport> UndoLedger::restore(QUuid batch) {
    return onQueue(*queue_, [this, batch] { return restoreNow(batch); });
}

QCoro::Task<std::int64_t> UndoLedger::emptyFromTrash(QUuid batch) {
    return onQueue(*queue_, [this, batch] { return emptyNow(batch); });
}

QCoro::Task<std::optional<std::string>> UndoLedger::pruneExpired() {
    return onQueue(*queue_, [this] {
        std::erase_if(all_, [&](const LedgerEntry& e) { return now_().since(e.date) > window_; });
        return save();
    });
}

QCoro::Task<std::vector<LedgerEntry>> UndoLedger::all() {
    return onQueue(*queue_, [this] { return all_; });
}

}  // namespace quillmoor
