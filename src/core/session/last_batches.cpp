// SPDX-License-Identifier: GPL-3.0-or-later
// The last undoable batch of each kind: how a move ends, how its record is read back, and how
// its undo puts it back. The moves themselves are the cleaner's (core/clean/cleaner.cpp).

#include "core/session/last_batches.h"

#include <algorithm>

#include "support/byte_math.h"
#include "support/log.h"

namespace quillmoor {

namespace {

// `QUuid::fromString` answers text it can't read with the null id, so malformed text and a stored
// null id both come back as nullopt, which the callers treat like a record that was never stored.
std::optional<QUuid> parseUuid(const std::string& text) {
    const QUuid id = QUuid::fromString(QString::fromStdString(text));
    if (id.isNull()) return std::nullopt;
    return id;
}

}  // namespace

QuillmoorSession::LastBatches::LastBatches(QuillmoorSession& session) : session_(session) {}

// The flags are compared as optionals, so an absent flag equals neither false nor true and one
// unknown entry makes the noun "item": {false, false} gives "file", {true, true} "folder", {true,
// false} and {true, nullopt} "item". `all_of` holds for an empty list, hence the emptiness tests,
// without which no entries would read as "file".
std::string QuillmoorSession::PickBatch::nounFor(const std::vector<std::optional<bool>>& isDirectory) {
    const bool allFiles = !isDirectory.empty() && std::all_of(isDirectory.begin(), isDirectory.end(),
                                                              [](const auto& flag) { return flag == false; });
    const bool allFolders = !isDirectory.empty() && std::all_of(isDirectory.begin(), isDirectory.end(),
                                                                [](const auto& flag) { return flag == true; });
    return allFiles ? "file" : allFolders ? "folder" : "item";
}

// ---- The records read back ---------------------------------------------------------------------

QCoro::Task<void> QuillmoorSession::LastBatches::readBack() {
    QPointer<QuillmoorSession> self(&session_);
    auto picks = refreshPick();
    co_await picks;
    // `refreshUninstall` is a member of an object the session owns, so the session must still
    // exist before it is called.
    if (!self) co_return;
    auto uninstall = refreshUninstall();
    co_await uninstall;
}

// The stored id says which batch was last and the ledger says what is left of it. With no id, an
// unreadable one or no ledger, the pick is cleared but the stored value is left alone.
QCoro::Task<void> QuillmoorSession::LastBatches::refreshPick() {
    QPointer<QuillmoorSession> self(&session_);
    const auto& deps = session_.deps_;
    const auto stored = deps.defaults ? deps.defaults->stringValue(lastPickBatchKey) : std::nullopt;
    const auto id = stored ? parseUuid(*stored) : std::nullopt;
    if (!id || !deps.ledger) {
        session_.put(pick_, std::optional<PickBatch>(), &QuillmoorSession::lastPickChanged);
        co_return;
    }
    auto reading = deps.ledger->entries(*id);
    const std::vector<LedgerEntry> entries = co_await reading;
    if (!self) co_return;
    // A newer batch was stored meanwhile: its own refresh decides.
    if (deps.defaults->stringValue(lastPickBatchKey) != stored) co_return;
    // The ledger lists nothing for this id, so there is nothing to undo; the key goes too, or the
    // next start would look the batch up again.
    if (entries.empty()) {
        deps.defaults->remove(lastPickBatchKey);
        session_.put(pick_, std::optional<PickBatch>(), &QuillmoorSession::lastPickChanged);
        co_return;
    }
    // Count and bytes come from the ledger's entries, not from the report of the move: two files
    // of 300 and 200 bytes give 2 entries, 500 bytes and the noun "file".
    PickBatch batch{*id, static_cast<std::int64_t>(entries.size()), 0, {}};
    std::vector<std::optional<bool>> flags;
    for (const auto& entry : entries) {
        batch.bytes += entry.bytes;
        flags.push_back(entry.isDirectory);
    }
    batch.noun = PickBatch::nounFor(flags);
    session_.put(pick_, std::optional<PickBatch>(std::move(batch)), &QuillmoorSession::lastPickChanged);
}

// Works like `refreshPick`, but the stored record is a dictionary. "batch" and "app" must both be
// strings for the uninstall to be offered; "program" may be missing and then stays empty.
QCoro::Task<void> QuillmoorSession::LastBatches::refreshUninstall() {
    QPointer<QuillmoorSession> self(&session_);
    const auto& deps = session_.deps_;
    struct Stored {
        std::string batch;
        std::optional<std::string> app;
        std::string program;
    };
    // A lambda because the record is read twice, before and after the ledger answers. It refers to
    // the session's own `deps_`, so the second call must come after the check that the session
    // still exists.
    const auto read = [&deps]() -> std::optional<Stored> {
        if (!deps.defaults) return std::nullopt;
        const auto stored = deps.defaults->dictionaryValue(lastUninstallKey);
        if (!stored) return std::nullopt;
        const auto batch = stored->find("batch");
        if (batch == stored->end() || !batch->second.get<std::string>()) return std::nullopt;
        Stored out{*batch->second.get<std::string>(), std::nullopt, {}};
        if (const auto name = stored->find("app"); name != stored->end() && name->second.get<std::string>())
            out.app = *name->second.get<std::string>();
        if (const auto program = stored->find("program");
            program != stored->end() && program->second.get<std::string>())
            out.program = *program->second.get<std::string>();
        return out;
    };
    const auto first = read();
    const auto id = first ? parseUuid(first->batch) : std::nullopt;
    if (!id || !first->app || !deps.ledger) {
        session_.put(uninstall_, std::optional<UninstallBatch>(), &QuillmoorSession::lastUninstallChanged);
        co_return;
    }
    auto reading = deps.ledger->entries(*id);
    const std::vector<LedgerEntry> entries = co_await reading;
    if (!self) co_return;
    const auto again = read();
    // A record that vanished or names another batch during the wait leaves `uninstall_` as it is,
    // so a slow answer can't overwrite a newer uninstall.
    if (!again || again->batch != first->batch) co_return;
    if (entries.empty()) {
        deps.defaults->remove(lastUninstallKey);
        session_.put(uninstall_, std::optional<UninstallBatch>(), &QuillmoorSession::lastUninstallChanged);
        co_return;
    }
    session_.put(uninstall_, std::optional<UninstallBatch>(UninstallBatch{*id, *first->app, first->program}),
                 &QuillmoorSession::lastUninstallChanged);
}

// ---- The end of a move -------------------------------------------------------------------------

void QuillmoorSession::LastBatches::tellMoved(const std::vector<FindingItem>& items, const CleanReport& report) {
    // Items are matched to the report by path, and the change maps path to bytes; a path listed
    // twice counts once, with the bytes of its last item. No signal is sent when none of the items
    // went.
    TrashChange change{TrashChange::Kind::moved, session_.scanGeneration_, {}, {}};
    for (const auto& item : items)
        if (report.cleanedIDs.contains(item.path)) change.moved.insert_or_assign(item.path, item.bytes);
    if (!change.moved.empty()) emit session_.trashChanged(change);
}

QCoro::Task<void> QuillmoorSession::LastBatches::endClean(const CleanReport& report) {
    QPointer<QuillmoorSession> self(&session_);
    // Copied because `report` refers to the caller's object, which may be gone after the
    // suspension below; nothing reads `report` from there on.
    const QUuid batch = report.batch;
    {
        // Holds back the signals of these writes until the block ends, so observers see the new
        // batch together with its freed bytes. The block closes before the await, so they need not
        // wait for the ledger.
        Batch group(session_);
        session_.put(clean_, std::optional<QUuid>(batch), &QuillmoorSession::lastBatchChanged);
        session_.put(cleanFreedBytes_, qint64{report.freedBytes()}, &QuillmoorSession::lastCleanFreedBytesChanged);
        session_.addFreed(report.freedBytes());
    }
    auto counting = trashedBytes(batch);
    const std::int64_t trashed = co_await counting;
    if (!self) co_return;
    // A later batch may have ended meanwhile; its figures stand.
    if (clean_ == batch)
        session_.put(cleanTrashedBytes_, qint64{trashed}, &QuillmoorSession::lastBatchTrashedBytesChanged);
}

void QuillmoorSession::LastBatches::endLeftovers(QUuid batch) {
    session_.put(leftovers_, std::optional<QUuid>(batch), &QuillmoorSession::lastLeftoversBatchChanged);
}

QCoro::Task<void> QuillmoorSession::LastBatches::endPick(CleanReport report) {
    // The id is turned into text before the report is moved into `endBatch`.
    const std::string record = uuidText(report.batch);
    auto ending = endBatch(std::move(report), lastPickBatchKey, record, &LastBatches::refreshPick);
    co_await ending;
}

QCoro::Task<void> QuillmoorSession::LastBatches::endUninstall(CleanReport report, platform::DefaultsValue record) {
    auto ending = endBatch(std::move(report), lastUninstallKey, std::move(record), &LastBatches::refreshUninstall);
    co_await ending;
}

// The order matters: `refresh` reads the record from the defaults, so it must be stored first.
// When nothing moved, or there are no defaults, the previous last batch stands and no record is
// written.
QCoro::Task<void> QuillmoorSession::LastBatches::endBatch(CleanReport report, const char* key,
                                                          platform::DefaultsValue record, Refresh refresh) {
    QPointer<QuillmoorSession> self(&session_);
    if (!report.cleanedIDs.empty() && session_.deps_.defaults) {
        session_.deps_.defaults->set(key, std::move(record));
        auto refreshing = (this->*refresh)();
        co_await refreshing;
        if (!self) co_return;
    }
    // Reached whether or not a record was kept: a move without defaults still has to update the
    // findings and the disk totals.
    auto finishing = finishClean(std::move(report));
    co_await finishing;
}

QCoro::Task<void> QuillmoorSession::LastBatches::finishClean(CleanReport report) {
    if (report.cleanedIDs.empty()) co_return;
    QPointer<QuillmoorSession> self(&session_);
    // The moved paths leave the findings before the first suspension, so the list doesn't show
    // them while the volume totals are read.
    session_.drop(report.cleanedIDs);
    auto refreshing = session_.refreshDisk();
    co_await refreshing;
    if (!self) co_return;
    session_.startRescan(QualityOfService::userInitiated);
}

// ---- Undo --------------------------------------------------------------------------------------

QCoro::Task<RestoreReport> QuillmoorSession::LastBatches::undoPick() {
    // With nothing to undo the answer is an empty report. Otherwise the id is passed by value,
    // since the refresh inside `restoreBatch` may replace or clear `pick_` while the undo is still
    // running.
    if (!pick_) co_return RestoreReport{};
    auto restoring = restoreBatch(pick_->id, &LastBatches::refreshPick);
    co_return co_await restoring;
}

QCoro::Task<RestoreReport> QuillmoorSession::LastBatches::undoUninstall() {
    if (!uninstall_) co_return RestoreReport{};
    auto restoring = restoreBatch(uninstall_->id, &LastBatches::refreshUninstall);
    co_return co_await restoring;
}

// Reads the stored record, not `uninstall_`. The refresh at the end of an undo removes that record
// once the ledger lists nothing for the batch, so a caller that needs these names must fetch them
// before `undoUninstall`. A missing record, key or list gives an empty set.
std::set<std::string> QuillmoorSession::LastBatches::uninstallGone() const {
    std::set<std::string> recorded;
    if (const auto& defaults = session_.deps_.defaults)
        if (const auto stored = defaults->dictionaryValue(lastUninstallKey))
            if (const auto gone = stored->find("gone"); gone != stored->end())
                if (const auto keys = gone->second.stringList()) recorded.insert(keys->begin(), keys->end());
    return recorded;
}

QCoro::Task<RestoreReport> QuillmoorSession::LastBatches::restoreBatch(QUuid batch, Refresh refresh) {
    QPointer<QuillmoorSession> self(&session_);
    // Lives in the coroutine's frame, so the session counts as busy until the undo has ended, its
    // refresh included.
    ActionScope action(session_);
    if (!session_.deps_.ledger) co_return RestoreReport{};
    auto restoring = session_.deps_.ledger->restore(batch);
    RestoreReport report = co_await restoring;
    // Logged before the session check: the report is this coroutine's own, and the warning matters
    // even if the session went meanwhile.
    if (report.saveError)
        qCWarning(logSession) << "Put the items back, but the undo list was not saved:" << report.saveError->c_str();
    if (!self) co_return report;
    tellPutBack(report);
    // The ledger decides what remains on offer: entries it still lists keep the batch as the last
    // of its kind, with new figures for a pick, and none clears it.
    auto refreshing = (this->*refresh)();
    co_await refreshing;
    if (!self) co_return report;
    if (!report.restored.empty()) session_.startRescan(QualityOfService::userInitiated);
    co_return report;
}

void QuillmoorSession::LastBatches::tellPutBack(const RestoreReport& report) {
    if (report.restored.empty()) return;
    emit session_.trashChanged(TrashChange{TrashChange::Kind::putBack, session_.scanGeneration_, {}, report.restored});
}

bool QuillmoorSession::LastBatches::mayUndoClean() const {
    return !restoringClean_ && clean_ && session_.deps_.ledger;
}

// Needs a ledger, which is not tested here; `mayUndoClean` tests it and should be asked first.
// Unlike `restoreBatch`, this starts a rescan even when nothing came back.
QCoro::Task<RestoreReport> QuillmoorSession::LastBatches::undoClean(QUuid batch) {
    QPointer<QuillmoorSession> self(&session_);
    // Makes `mayUndoClean` false while the ledger works, so the same clean isn't restored twice at
    // once.
    restoringClean_ = true;
    auto restoring = session_.deps_.ledger->restore(batch);
    RestoreReport report = co_await restoring;
    if (!self) co_return report;
    restoringClean_ = false;
    tellPutBack(report);
    // Summed again after the restore, since what the ledger still lists is what another undo could
    // put back.
    auto counting = trashedBytes(batch);
    const std::int64_t trashed = co_await counting;
    if (!self) co_return report;
    {
        // Groups the remaining trashed bytes with the returning findings, so no observer sees one
        // without the other.
        Batch group(session_);
        if (clean_ == batch)
            session_.put(cleanTrashedBytes_, qint64{trashed}, &QuillmoorSession::lastBatchTrashedBytesChanged);
        session_.bringBack(report);
    }
    session_.startRescan(QualityOfService::userInitiated);
    co_return report;
}

QCoro::Task<EmptyReport> QuillmoorSession::LastBatches::emptyClean() {
    if (!clean_ || !session_.deps_.ledger) co_return EmptyReport{};
    QPointer<QuillmoorSession> self(&session_);
    // Busy while it runs, so an automatic clean cannot slip in and take these figures.
    ActionScope action(session_);
    // A copy, because `clean_` may name a later batch by the time the ledger answers; the
    // comparisons below rely on it.
    const QUuid batch = *clean_;
    auto emptying = session_.deps_.ledger->emptyFromTrash(batch);
    const EmptyReport report = co_await emptying;
    const std::int64_t emptied = report.bytes;
    if (report.saveError)
        qCWarning(logSession) << "Emptied the trashed items, but the undo list was not saved:"
                              << report.saveError->c_str();
    if (!self) co_return report;
    // The bytes join the last clean's figure only while that clean is still the last, but count as
    // freed in either case. A clean that freed 100 bytes and then has 400 emptied shows 500, while
    // `addFreed` gets just the 400, the first 100 having been counted by `endClean`.
    if (clean_ == batch) {
        cleanFreedBytes_ = bytes::addCount(cleanFreedBytes_, emptied);
        session_.notify(&QuillmoorSession::lastCleanFreedBytesChanged);
    }
    session_.addFreed(emptied);
    auto counting = trashedBytes(batch);
    const std::int64_t trashed = co_await counting;
    if (!self) co_return report;
    if (clean_ == batch)
        session_.put(cleanTrashedBytes_, qint64{trashed}, &QuillmoorSession::lastBatchTrashedBytesChanged);
    auto refreshing = session_.refreshDisk();
    co_await refreshing;
    co_return report;
}

QCoro::Task<std::int64_t> QuillmoorSession::LastBatches::trashedBytes(QUuid batch) {
    if (!session_.deps_.ledger) co_return 0;
    auto reading = session_.deps_.ledger->entries(batch);
    // After this await only locals are used, so no check that the session still exists is needed.
    const std::vector<LedgerEntry> entries = co_await reading;
    std::int64_t sum = 0;
    for (const auto& entry : entries) sum += entry.bytes;
    co_return sum;
}

// ---- The session's records, read through it ---------------------------------------------------

const std::optional<QUuid>& QuillmoorSession::lastLeftoversBatch() const {
    // This getter and those below are defined here because the session's header only declares
    // `LastBatches`, so inline bodies there could not call into it. The references point into that
    // object and show the next batch once one is written; copy the value to keep it.
    return batches_->leftovers();
}

qint64 QuillmoorSession::lastBatchTrashedBytes() const {
    return batches_->cleanTrashedBytes();
}

qint64 QuillmoorSession::lastCleanFreedBytes() const {
    return batches_->cleanFreedBytes();
}

const std::optional<QUuid>& QuillmoorSession::lastBatch() const {
    return batches_->clean();
}

const std::optional<QuillmoorSession::PickBatch>& QuillmoorSession::lastPick() const {
    return batches_->pick();
}

const std::optional<QuillmoorSession::UninstallBatch>& QuillmoorSession::lastUninstall() const {
    return batches_->uninstall();
}

}  // namespace quillmoor
