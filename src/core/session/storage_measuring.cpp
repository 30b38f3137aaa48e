// SPDX-License-Identifier: GPL-3.0-or-later
// The production post-scan measuring: bundles, probe, snapshot, history entry, growth, inventory.

#include "core/session/storage_measuring.h"

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <set>
#include <stop_token>

#include "core/apps/apps_model.h"
#include "core/storage/app_bundle_scanner.h"
#include "core/storage/history_store.h"
#include "platform/system_info.h"
#include "support/byte_math.h"
#include "support/log.h"

namespace quillmoor {

namespace {

// Turns a finished scan into the session's storage figures. measure() gathers the app bundles,
// runs the probe it is handed, feeds both through inputs() into the storage snapshot, then fills a
// history entry with the help of perRule() and topFolders() and asks the stored history for the
// growth. record() appends such an entry and has to come after measure(), or the growth would be
// taken against a history that already holds it. inventory() is a separate pass over the bundles
// named in its request. Both passes return nullopt once their request is superseded, so a caller
// never gets half a result.
void collect(const SizeNode& node, std::vector<const SizeNode*>& out) {
    for (const auto& child : node.children) {
        out.push_back(&child);
        collect(child, out);
    }
}

}  // namespace

StorageInputs StorageMeasuring::inputs(const DiskInfo& disk, const StorageProbe& probe,
                                       const std::vector<AppBundle>& apps, std::int64_t homeBytes,
                                       const FolderSizes& folders) {
    StorageInputs in;
    in.volumeTotal = disk.total;
    // Clamped at zero: a reading with more available than total, say 120 of 100, gives 0 used
    // instead of -20.
    in.volumeUsed = std::max<std::int64_t>(0, bytes::subtract(disk.total, disk.available));
    in.system = probe.system;
    std::int64_t applications = 0;
    // A package or snap listed by several desktop entries counts once.
    std::set<std::pair<int, std::string>> counted;
    for (const auto& app : apps) {
        const auto& facts = app.desktop;
        // Source and owner together are the key, so a package and a snap of the same name stay
        // apart. Two entries of one package with 300 bytes each add 300, the size of whichever
        // comes first. Apps from other sources, and bundles without desktop facts, are always
        // added.
        if (facts && (facts->source == AppSource::package || facts->source == AppSource::snap) &&
            !counted.emplace(static_cast<int>(facts->source), facts->owner).second)
            continue;
        applications = bytes::add(applications, app.bytes);
    }
    in.applications = applications;
    in.appData = probe.measured.appData;
    in.documents = StorageModel::documents(homeBytes, folders);
    in.developer = StorageModel::developer(folders);
    in.pieceSizes = probe.measured.pieces;
    // Written after the probe's pieces are copied in, so the probe's reserved figure replaces
    // whatever those pieces held under this key.
    in.pieceSizes[PieceID::reserved] = probe.reserved;
    in.localSnapshots = probe.localSnapshots;
    return in;
}

std::map<std::string, std::int64_t> StorageMeasuring::perRule(const QuillmoorSession::Findings& findings) {
    std::map<std::string, std::int64_t> sums;
    for (const auto& finding : findings) {
        // The lookup creates the sum at zero, so a rule whose findings hold no items still appears
        // with 0. Several findings of one rule share the sum.
        std::int64_t& sum = sums[finding.rule.name];
        for (const auto& item : finding.items) sum = bytes::add(sum, item.bytes);
    }
    return sums;
}

std::map<std::string, std::int64_t> StorageMeasuring::topFolders(const SizeNode& tree, std::size_t limit) {
    // The pointers lead into the caller's tree, which has to stay unchanged until the result is
    // built.
    std::vector<const SizeNode*> nodes;
    collect(tree, nodes);
    std::stable_sort(nodes.begin(), nodes.end(), [](const SizeNode* a, const SizeNode* b) {
        // The path decides between equal sizes, so the same tree gives the same folders at the cut
        // below.
        if (a->bytes != b->bytes) return a->bytes > b->bytes;
        return a->path < b->path;
    });
    // A folder and its own subfolder can both stay: /a with 10 bytes and /a/b with 8 fill two
    // places, so the values must not be added up as a total.
    if (nodes.size() > limit) nodes.resize(limit);
    std::map<std::string, std::int64_t> folders;
    for (const SizeNode* node : nodes) {
        auto [at, inserted] = folders.emplace(node->path, node->bytes);
        // Nodes with the same path become one entry with the larger size, which can leave fewer
        // than `limit` folders.
        if (!inserted) at->second = std::max(at->second, node->bytes);
    }
    return folders;
}

std::optional<QuillmoorSession::Measured> StorageMeasuring::measure(
    const QuillmoorSession::MeasureRequest& request, const Probe& probe, HistoryStore& history,
    const std::vector<std::string>& flatpakRoots, const std::optional<platform::DesktopPlaces>& desktop) {
    // A request without the callback counts as never superseded.
    const auto superseded = [&] { return request.superseded && request.superseded(); };
    if (superseded()) return std::nullopt;
    // Static, so the reference below stays valid when the request brings no extras. The scan then
    // counts as one with an empty tree.
    static const ScanExtras noExtras;
    const ScanExtras& extras = request.extras ? *request.extras : noExtras;
    // Copies of an AppImage are looked for in the folders this scan saw AppImages in too.
    std::optional<platform::DesktopPlaces> places = desktop;
    // Set on a local copy, replacing the list the caller's places came with.
    if (places) places->appImageFolders = extras.appImageFolders;
    std::vector<AppBundle> apps = QCoro::waitFor(
        AppBundleScanner::scan(request.queues, request.appRoots, request.priority, flatpakRoots, std::move(places)));

    if (superseded()) return std::nullopt;
    const SizeNode& tree = extras.tree;
    // The probe gets the same check and may give up midway. Its nullopt ends the run just like a
    // check that fails here.
    std::optional<StorageProbe> probed = probe(extras, superseded);
    if (!probed || superseded()) return std::nullopt;

    QuillmoorSession::Measured measured;
    // inputs() reads the apps, so this has to come before they are moved into the result on the
    // next statement.
    measured.storage = StorageModel::build(inputs(request.disk, *probed, apps, request.summary.bytes, extras));
    measured.apps = std::move(apps);

    HistoryEntry& entry = measured.entry;
    entry.date = request.now;
    for (const auto& category : measured.storage.categories) entry.categories[category.id] = category.bytes;
    // Without findings the entry's perRule stays empty, which differs from rules that were found
    // with 0 bytes.
    if (request.findings) entry.perRule = perRule(*request.findings);
    entry.folders = topFolders(tree);
    // Against the history as stored: the day's entry is appended only after this.
    measured.growth = QCoro::waitFor(history.growth(entry));
    return measured;
}

void StorageMeasuring::record(HistoryStore& history, const HistoryEntry& entry) {
    if (const auto error = QCoro::waitFor(history.append(entry)))
        qCWarning(logStorage) << "Could not record the storage history:" << error->c_str();
}

std::optional<std::vector<AppInfo>> StorageMeasuring::inventory(const QuillmoorSession::InventoryRequest& request) {
    const auto superseded = [&] { return request.superseded && request.superseded(); };
    if (superseded()) return std::nullopt;
    // A newer scan stops the pass at its next app: the rest would be dropped anyway.
    auto stop = std::make_shared<std::stop_source>();
    // The stop source is shared with the callback, so it lives as long as the last copy of it. The
    // app at hand still gets its answer after a stop is requested.
    const AppsModel::LastOpened lastOpened = [stop, superseded = request.superseded](const std::string& path) {
        if (superseded && superseded()) stop->request_stop();
        return AppsModel::lastOpened(path);
    };
    // The scan's tree itself, kept alive by its extras: never a copy.
    std::shared_ptr<const SizeNode> tree;
    // Points at the tree but shares ownership of the extras, so the whole extras object lives
    // until the inventory lets go. Null when the request has none.
    if (request.extras) tree = std::shared_ptr<const SizeNode>(request.extras, &request.extras->tree);
    std::vector<AppInfo> apps =
        QCoro::waitFor(AppsModel::inventory(request.queues, request.bundles, request.home, std::move(tree),
                                            request.priority, lastOpened, stop->get_token()));
    // A stopped pass may come back with only part of the apps; this check drops that list.
    if (superseded()) return std::nullopt;
    return apps;
}

StorageMeasuring::Probe StorageMeasuring::liveProbe(std::string home) {
    // The path is moved into the closure, so the probe can outlive the call that made it.
    return [home = std::move(home)](const ScanExtras& extras,
                                    const Superseded& superseded) -> std::optional<StorageProbe> {
        StorageProbe probe;
        probe.measured = StorageModel::measurePieces(home, extras, platform::fullDiskAccessGranted(home));
        // When the volume's capacity can't be read, the reserved size stays 0.
        if (const auto capacity = platform::volumeCapacity(home)) probe.reserved = capacity->reserved;
        // The system walk is the slow stage (once per boot): skip it for an outdated run.
        if (superseded()) return std::nullopt;
        probe.system = StorageModel::systemBytes(home);
        probe.localSnapshots = StorageModel::localSnapshotCount();
        return probe;
    };
}

}  // namespace quillmoor
