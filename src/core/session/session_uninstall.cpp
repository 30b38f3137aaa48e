// SPDX-License-Identifier: GPL-3.0-or-later
// Uninstalling an app (bundle first, then its data, as one undoable batch) and its undo.

#include <QPointer>

#include "core/findings/pick.h"
#include "core/session/last_batches.h"
#include "core/session/quillmoor_session.h"
#include "platform/desktop_apps.h"
#include "platform/tree_size.h"
#include "support/byte_math.h"
#include "support/log.h"
#include "support/off_main.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

constexpr double recentSeconds = 120;
constexpr const char* notOurs = "Not something Quillmoor cleans";
constexpr const char* changedSinceScan = "Changed since the scan \u2014 skipped";

struct Paired {
    UninstallItem row;
    std::optional<FindingItem> item;  // absent when the path can no longer be examined
};

// The bundle alone, and only once it is gone the data rows; the progress counts the whole run.
// Parameters by value: the caller may be gone before this ends.
QCoro::Task<CleanReport> moveApp(std::shared_ptr<const Cleaner> cleaner, std::optional<PickedItem> bundle,
                                 std::vector<PickedItem> data, QUuid batch, int total, Cleaner::Progress progress) {
    CleanReport result(batch);
    CleanProgress before(total);
    if (bundle) {
        const std::string path = bundle->item.path;
        std::vector<PickedItem> one{std::move(*bundle)};
        auto moving = cleaner->trashPicks(std::move(one), batch, [progress, total](const CleanProgress& p) {
            CleanProgress value = p;
            value.total = total;
            if (progress) progress(value);
        });
        result = co_await moving;
        if (!result.cleanedIDs.contains(path)) co_return result;
        before.done = 1;
        before.bytesCleaned = result.trashedBytes;
    }
    if (data.empty()) co_return result;
    auto moving = cleaner->trashPicks(std::move(data), batch, [progress, before](const CleanProgress& p) {
        CleanProgress value = p;
        value.total = before.total;
        value.done += before.done;
        value.bytesCleaned = bytes::add(value.bytesCleaned, before.bytesCleaned);
        if (progress) progress(value);
    });
    const CleanReport rest = co_await moving;
    result.add(rest);
    co_return result;
}

// How the uninstall moves a row: an AppImage or a user's own app folder is a file of the user's,
// not an app bundle; data rows are the user's files.
PickKind moveKind(const UninstallPlan& plan, const UninstallItem& row) {
    if (!row.isBundle) return PickKind::userFile;
    return plan.app.bundle.desktop ? PickKind::userFile : PickKind::appBundle;
}

bool isAppImage(const AppInfo& app) {
    return app.bundle.desktop && app.bundle.desktop->source == AppSource::appImage;
}

}  // namespace

QuillmoorSession::RunningCheck QuillmoorSession::appRunningCheck() const {
    return [registry = deps_.tagContext.isAppRunning, install = deps_.isInstallRunning](const std::string& bundleID,
                                                                                        const std::string& runsFrom) {
        return (registry && !bundleID.empty() && registry(bundleID)) ||
               (install && !runsFrom.empty() && install(runsFrom));
    };
}

QCoro::Task<std::vector<std::string>> QuillmoorSession::copiesOf(AppInfo app) {
    if (!isAppImage(app)) co_return std::vector<std::string>{};
    auto looking = offMain(pickQueue(), [program = app.bundle.path, home = deps_.home, gone = deps_.goneApps] {
        return platform::appImageCopies(program, home, gone ? gone->scannedFolders() : std::vector<std::string>{});
    });
    co_return co_await looking;
}

QCoro::Task<std::map<std::string, std::string>> QuillmoorSession::heldRows(std::vector<std::string> paths) {
    auto walking = offMain(pickQueue(), [paths = std::move(paths)] {
        std::map<std::string, std::string> held;
        for (const auto& path : paths) {
            const platform::TreeSize measured = platform::measuredTree(path, nullptr, {}, true);
            if (measured.hold.cause != platform::HoldCause::none)
                held[path] = "can't be moved: " + platform::holdReason(measured.hold);
        }
        return held;
    });
    co_return co_await walking;
}

QCoro::Task<QuillmoorSession::UninstallResult> QuillmoorSession::uninstall(UninstallPlan plan, QUuid actionId) {
    QPointer<QuillmoorSession> self(this);
    ActionScope action(*this);
    if (plan.app.isApple) co_return UninstallError::appleApp;

    CleanReport report(QUuid::createUuid());
    // Copies are looked for again now: one that came since the sheet looked keeps the data.
    auto looking = copiesOf(plan.app);
    const std::vector<std::string> copies = co_await looking;
    if (!self) co_return report;
    if (!copies.empty()) {
        qCInfo(logApps) << "Uninstall keeps the data another copy of the app uses:" << copies.size() << "copies";
        for (const auto& path : plan.keepForCopies()) report.failures[path] = UninstallPlan::copyNote(plan.app);
    }

    std::vector<UninstallItem> ticked;
    for (const auto& row : plan.items)
        if (row.selected && row.measured) ticked.push_back(row);

    // An app we do not remove ourselves (a package, a snap, a Flatpak app) has no app row: only
    // its data moves, and never a row that claims to be the app.
    if (plan.refusal) {
        qCInfo(logApps) << "Uninstall of the app itself refused:" << plan.refusal->c_str();
        std::erase_if(ticked, [&](const UninstallItem& row) {
            if (!row.isBundle && row.path != plan.app.bundle.path) return false;
            report.failures[row.path] = *plan.refusal;
            return true;
        });
    }
    const auto& bundleID = plan.app.bundle.bundleID;
    if (!bundleID) {
        for (const auto& row : ticked) report.failures[row.path] = notOurs;
        co_return report;
    }
    std::string runsFrom = UninstallPlan::runsFrom(plan.app);
    // A ticked install folder is checked whole: any of its programs running keeps it.
    if (plan.app.bundle.desktop && !plan.refusal)
        for (const auto& row : ticked)
            if (row.isBundle) runsFrom = row.path;
    if (appRunningCheck()(*bundleID, runsFrom)) co_return UninstallError::running;
    if (ticked.empty()) co_return report;
    if (!deps_.cleaner) co_return report;

    auto pairing = offMain(pickQueue(), [ticked, name = plan.app.bundle.name] {
        std::vector<Paired> paired;
        for (const auto& row : ticked) {
            auto item = pickItem(row.path, row.bytes);
            if (item) {
                item->name = name;
                item->tag.reset();
                item->locked = false;
                item->defaultSelected = false;
            }
            paired.push_back(Paired{row, std::move(item)});
        }
        return paired;
    });
    const std::vector<Paired> paired = co_await pairing;
    if (!self) co_return report;

    int total = 0;
    for (const auto& pair : paired) {
        if (pair.item) {
            ++total;
        } else {
            report.failures[pair.row.path] = changedSinceScan;
        }
    }
    const auto bundleRow = std::find_if(paired.begin(), paired.end(), [](const Paired& p) { return p.row.isBundle; });
    if (bundleRow != paired.end() && !bundleRow->item) co_return report;  // the app is gone already
    // A plan made after the app went (the user trashed it) has no row for it: what it left goes.
    const bool appGone = plan.gone;

    std::optional<PickedItem> bundle;
    std::vector<PickedItem> data;
    for (auto at = paired.begin(); at != paired.end(); ++at) {
        const Paired& pair = *at;
        if (!pair.item) continue;
        if (at == bundleRow) {
            bundle = PickedItem{*pair.item, moveKind(plan, pair.row)};
        } else if (!pair.row.isBundle) {
            data.push_back(PickedItem{*pair.item, moveKind(plan, pair.row)});
        }
    }

    // Remembered before the move, so that the Trash watcher never mistakes our own uninstall for
    // the user's; put back as it was when the bundle stays.
    std::optional<Date> previous;
    if (bundle) {
        const Date now = deps_.now();
        std::erase_if(uninstalledAt_, [&](const auto& entry) { return now.since(entry.second) >= recentSeconds; });
        if (const auto at = uninstalledAt_.find(*bundleID); at != uninstalledAt_.end()) previous = at->second;
        uninstalledAt_[*bundleID] = now;
    }
    const std::string bundlePath = bundle ? bundle->item.path : std::string();
    auto moving = withProgress(
        [cleaner = deps_.cleaner, bundle, data = std::move(data), batch = report.batch, total](
            Cleaner::Progress progress) { return moveApp(cleaner, bundle, data, batch, total, std::move(progress)); },
        actionId);
    const CleanReport moved = co_await moving;
    if (!self) co_return moved;
    std::vector<FindingItem> movedItems;
    for (const auto& pair : paired)
        if (pair.item) movedItems.push_back(*pair.item);
    batches_->tellMoved(movedItems, moved);

    if (bundle && !moved.cleanedIDs.contains(bundlePath)) {
        if (previous) {
            uninstalledAt_[*bundleID] = *previous;
        } else {
            uninstalledAt_.erase(*bundleID);
        }
        if (!moved.permissionDenied.empty()) co_return UninstallError::needsPermission;
    }
    report.add(moved);

    // The app is gone: its data left behind (the settings kept by default) is a leftover from now
    // on, shown by the scan that follows; Undo forgets this record.
    std::set<std::string> recorded;
    if (!plan.refusal && (appGone || (bundle && moved.cleanedIDs.contains(bundlePath)))) {
        Batch group(*this);
        recorded = Leftovers::namesOf(plan.app);
        recordTrashed(recorded, plan.app.bundle.name, Leftovers::homeProgram(plan.app), Leftovers::homeIcons(plan.app));
        uninstalledHere_.insert(asciiLower(*bundleID));
        rememberGoneApps();
        refilter();
    }

    platform::DefaultsValue::Dictionary stored{{"batch", uuidText(report.batch)},
                                               {"app", plan.refusal ? plan.app.bundle.name + "'s data"
                                                       : appGone    ? plan.app.bundle.name + "'s leftovers"
                                                                    : plan.app.bundle.name},
                                               {"gone", std::vector<std::string>(recorded.begin(), recorded.end())}};
    // Where the app itself was: an undo that finds something else there says so.
    if (moved.cleanedIDs.contains(bundlePath) && !bundlePath.empty()) stored.emplace("program", bundlePath);
    auto ending = batches_->endUninstall(report, std::move(stored));
    co_await ending;
    co_return report;
}

std::map<std::string, std::string> QuillmoorSession::uninstallRefusals(const UninstallPlan& plan) const {
    std::map<std::string, std::string> refused;
    if (!deps_.cleaner) return refused;
    const SafetyGate& gate = deps_.cleaner->gate();
    for (const auto& row : plan.items) {
        FindingItem item;
        item.path = row.path;
        item.name = plan.app.bundle.name;
        const auto error = gate.pickPlaceRefusal(item, moveKind(plan, row));
        if (!error || error->kind == GateError::Kind::changedSinceScan) continue;
        refused[row.path] = Cleaner::reason(*error, std::string(lastComponent(row.path)));
    }
    return refused;
}

QCoro::Task<RestoreReport> QuillmoorSession::undoUninstall() {
    if (!batches_->uninstall()) co_return RestoreReport{};
    QPointer<QuillmoorSession> self(this);
    // What the uninstall recorded as gone, read before the restore forgets the batch.
    const std::set<std::string> recorded = batches_->uninstallGone();
    auto restoring = batches_->undoUninstall();
    RestoreReport report = co_await restoring;
    // Back before the rescan the restore started walks: the app is installed again.
    if (!self || report.restored.empty() || recorded.empty()) co_return report;
    Batch group(*this);
    for (const auto& key : recorded) uninstalledHere_.erase(key);
    forgetTrashed(recorded);
    rememberGoneApps();
    refilter();
    co_return report;
}

}  // namespace quillmoor
