// SPDX-License-Identifier: GPL-3.0-or-later
#include "download_source_lookup.h"

#include <qcoro/qcorotask.h>

#include "app/app_context.h"
#include "app/components/tasks/guarded_task.h"
#include "cleanup_model.h"
#include "core/findings/download_source.h"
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

bool DownloadSourceLookup::mayHaveSource(const std::string& path, bool isDirectory) {
    if (isDirectory) return false;
    return path.find("/Downloads/") != std::string::npos || path.find("/Desktop/") != std::string::npos;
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
