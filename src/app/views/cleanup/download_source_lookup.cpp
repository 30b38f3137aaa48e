// SPDX-License-Identifier: GPL-3.0-or-later
#include "download_source_lookup.h"

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "app/app_context.h"
#include "app/components/tasks/guarded_task.h"
#include "cleanup_model.h"
#include "core/findings/download_source.h"
#include "platform/support_folder.h"
#include "platform/user_dirs.h"
#include "support/dispatch_queue.h"
#include "support/off_main.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

// Shared by every row and owned by the app context: a read blocked in the kernel (a hung mount)
// must not hold up a row's destruction, and concurrent so that it does not hold up the other rows
// either.
const WorkQueues::Spec lookupWork{"quillmoor.downloadSource", DispatchQueue::Kind::concurrent,
                                  QualityOfService::utility, 4};

// The desktop's own Desktop and Downloads folders (full paths), read once, off the GUI thread, by
// the first lookup that needs them.
struct KnownFolders {
    std::once_flag once;
    std::atomic<std::shared_ptr<const std::vector<std::string>>> paths;
};

KnownFolders& knownFolders() {
    static KnownFolders shared;
    return shared;
}

std::shared_ptr<const std::vector<std::string>> loadKnownFolders() {
    KnownFolders& shared = knownFolders();
    std::call_once(shared.once, [&shared] {
        const std::string home = platform::homeFolder();
        shared.paths.store(std::make_shared<const std::vector<std::string>>(
            DownloadSourceLookup::sourceFolders(platform::userFolders(home), home)));
    });
    return shared.paths.load();
}

std::optional<std::string> readSource(const std::string& path) {
    return DownloadSource::name(DownloadSource::whereFroms(path));
}

QCoro::Task<std::optional<std::string>> readOffMain(std::shared_ptr<DispatchQueue> queue,
                                                    std::shared_ptr<const std::atomic<std::uint64_t>> latest,
                                                    std::uint64_t run, std::string path,
                                                    DownloadSourceLookup::Reader reader) {
    auto reading = offMain(*queue, [latest, run, path, reader]() -> std::optional<std::string> {
        // Superseded while queued (the row moved on, or went): its answer would be dropped anyway.
        if (latest->load(std::memory_order_relaxed) != run) return std::nullopt;
        if (!DownloadSourceLookup::isInSourceFolder(path, *loadKnownFolders())) return std::nullopt;
        return reader(path);
    });
    co_return co_await reading;
}

}  // namespace

DownloadSourceLookup::DownloadSourceLookup(QObject* parent) : QObject(parent), reader_(readSource) {}

DownloadSourceLookup::~DownloadSourceLookup() {
    latest_->store(0, std::memory_order_relaxed);
}

void DownloadSourceLookup::setItemKey(const QString& key) {
    if (key == itemKey_) return;
    itemKey_ = key;
    path_ = CleanupModel::itemPath(key).value_or(std::string());
    emit itemKeyChanged();
    start();
}

void DownloadSourceLookup::setIsDirectory(bool isDirectory) {
    if (isDirectory == isDirectory_) return;
    isDirectory_ = isDirectory;
    emit isDirectoryChanged();
    start();
}

void DownloadSourceLookup::componentComplete() {
    complete_ = true;
    start();
}

std::vector<std::string> DownloadSourceLookup::sourceFolders(const std::vector<platform::UserFolder>& folders,
                                                             const std::string& home) {
    const std::string ownHome = standardizedPath(home);
    std::vector<std::string> paths;
    for (const auto& folder : folders) {
        if (folder.key != "DESKTOP" && folder.key != "DOWNLOAD") continue;
        const std::string path = standardizedPath(folder.path);
        // "$HOME" is how a desktop says it has no such folder; a folder holding the home is none either.
        if (!path.starts_with('/') || path == "/" || isWithin(ownHome, path)) continue;
        if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
    }
    return paths;
}

bool DownloadSourceLookup::isInSourceFolder(const std::string& path, const std::vector<std::string>& folders) {
    static constexpr std::string_view englishNames[] = {"/Desktop/", "/Downloads/"};
    const bool named = std::any_of(std::begin(englishNames), std::end(englishNames),
                                   [&](std::string_view name) { return path.find(name) != std::string::npos; });
    return named || std::any_of(folders.begin(), folders.end(), [&](const std::string& folder) {
               return path.size() > folder.size() && isWithin(path, folder);
           });
}

bool DownloadSourceLookup::mayHaveSource(const std::string& path, bool isDirectory) {
    if (isDirectory || path.empty()) return false;
    // Until the desktop's folders are read, the run itself tells.
    const auto folders = knownFolders().paths.load();
    return !folders || isInSourceFolder(path, *folders);
}

void DownloadSourceLookup::start() {
    // Set up from QML: one run once every input is in.
    if (!complete_) return;
    const std::uint64_t run = latest_->load(std::memory_order_relaxed) + 1;
    latest_->store(run, std::memory_order_relaxed);
    if (!mayHaveSource(path_, isDirectory_)) {
        setSource({});
        return;
    }
    WorkQueues* queues = queues_ ? queues_ : AppContext::queuesFor(this);
    if (!queues) {
        setSource({});
        return;
    }
    ++runsStarted_;
    whenAlive(this, readOffMain(queues->get(lookupWork), latest_, run, path_, reader_),
              [this, run](std::optional<std::string> name) {
                  if (latest_->load(std::memory_order_relaxed) != run) return;
                  setSource(name ? displayText(*name) : QString());
              });
}

void DownloadSourceLookup::setSource(const QString& source) {
    if (source == source_) return;
    source_ = source;
    emit sourceChanged();
}

}  // namespace quillmoor
