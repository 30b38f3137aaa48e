// SPDX-License-Identifier: GPL-3.0-or-later
#include "duplicates_model.h"

#include <QPointer>
#include <algorithm>
#include <mutex>

#include "app/components/formatters.h"
#include "app/components/strips/trash_confirm.h"
#include "app/views/explore/explore_rules.h"
#include "core/scan/scan_extras.h"
#include "duplicates_rules.h"
#include "support/dispatch_queue.h"
#include "support/log.h"
#include "support/path_text.h"
#include "support/queued_call.h"

namespace quillmoor {

namespace {

// Searches run here, never on the GUI thread. Never destroyed: quitting must not wait for a
// finder reading a slow disk. Unbounded, so a finder stuck in the kernel never holds up the next.
DispatchQueue& searchQueue() {
    static auto* queue = new DispatchQueue("quillmoor.duplicates", DispatchQueue::Kind::concurrent,
                                           QualityOfService::userInitiated, DispatchQueue::unboundedWidth);
    return *queue;
}

QDateTime dateTime(Date date) {
    return QDateTime::fromMSecsSinceEpoch(qint64(date.unix() * 1000.0));
}

}  // namespace

// What a search's worker reaches the model through: the model clears `target` as it goes, under
// the lock, so a post-back is queued only while the model is alive (and Qt drops it if the model
// goes before it runs).
struct DuplicatesModel::Link {
    std::mutex mutex;
    DuplicatesModel* target = nullptr;

    template <typename F>
    void post(const QPointer<DuplicatesModel>& guard, F fn) {
        const std::lock_guard lock(mutex);
        if (!target) return;
        postQueued(target, [guard, fn = std::move(fn)]() mutable {
            if (guard) fn(*guard);
        });
    }
};

DuplicatesModel::DuplicatesModel(Finder finder, QObject* parent)
    : QObject(parent),
      finder_(std::move(finder)),
      link_(std::make_shared<Link>()),
      sets_({"name", "kind", "count", "each", "reclaimable", "copies"}) {
    link_->target = this;
}

DuplicatesModel::~DuplicatesModel() {
    cancelled_->store(true);
    const std::lock_guard lock(link_->mutex);
    link_->target = nullptr;
}

void DuplicatesModel::search(const std::string& home, const std::vector<std::string>& excluded) {
    cancel();
    cancelled_ = std::make_shared<std::atomic<bool>>(false);
    const std::int64_t generation = ++generation_;
    home_ = home;
    phase_ = Phase::searching;
    progress_ = {};
    rebuild();
    emit stateChanged();
    emit progressChanged();

    const QPointer<DuplicatesModel> guard(this);
    searchQueue().async([finder = finder_, link = link_, flag = cancelled_, guard, generation, home, excluded] {
        DuplicatesRules::ProgressThinner thinner;
        const auto progress = [&](const Duplicates::Progress& report) {
            if (!thinner.pass(DuplicatesRules::ProgressThinner::Clock::now())) return;
            link->post(guard,
                       [generation, report](DuplicatesModel& model) { model.applyProgress(generation, report); });
        };
        const auto isCancelled = [flag] { return flag->load(); };
        auto groups = finder(home, excluded, Duplicates::minBytes, progress, isCancelled);
        link->post(guard, [flag, generation, groups = std::move(groups)](DuplicatesModel& model) mutable {
            // A cancelled search's result is never stored, even one that was already complete.
            if (flag->load() || generation != model.generation_ || model.phase_ != Phase::searching) return;
            model.found(std::move(groups));
        });
    });
}

void DuplicatesModel::applyProgress(std::int64_t generation, const Duplicates::Progress& progress) {
    if (generation != generation_ || phase_ != Phase::searching || progress == progress_) return;
    progress_ = progress;
    emit progressChanged();
}

void DuplicatesModel::cancel() {
    cancelled_->store(true);
    if (phase_ != Phase::searching) return;
    phase_ = Phase::idle;
    progress_ = {};
    emit stateChanged();
}

void DuplicatesModel::found(std::vector<DuplicateGroup> groups) {
    keep_.clear();
    for (const auto& group : groups) keep_[group.id] = group.keep;
    selected_ = DuplicatesRules::initialSelection(groups);
    gone_.clear();
    searchedAt_ = now_();
    found_ = std::move(groups);
    copyCache_.clear();
    phase_ = Phase::found;
    qCInfo(logApp) << "duplicates: found" << found_.size() << "sets";
    rebuild();
    emit stateChanged();
    emit selectionChanged();
    emit searchedChanged();
}

const DuplicateGroup* DuplicatesModel::group(const std::string& id) const {
    const auto it = groupIndex_.find(id);
    return it == groupIndex_.end() ? nullptr : &groups_[it->second];
}

void DuplicatesModel::toggle(const std::string& path, const DuplicateGroup& group) {
    if (path == group.keep) return;  // the kept copy is never ticked
    if (!selected_.erase(path)) selected_.insert(path);
    emit selectionChanged();
}

void DuplicatesModel::keepCopy(const std::string& path, const DuplicateGroup& group) {
    if (path == group.keep) return;
    if (std::none_of(group.files.begin(), group.files.end(), [&](const auto& f) { return f.path == path; })) return;
    keep_[group.id] = path;
    selected_.erase(path);
    selected_.insert(group.keep);
    rebuild();
    emit groupsChanged();
    emit selectionChanged();
}

void DuplicatesModel::moved(const std::set<std::string>& paths) {
    if (paths.empty()) return;
    for (const auto& path : paths) {
        gone_.insert(path);
        selected_.erase(path);
    }
    rebuild();
    emit groupsChanged();
    emit selectionChanged();
}

void DuplicatesModel::restored(const std::vector<std::string>& paths) {
    bool any = false;
    for (const auto& path : paths) any = gone_.erase(path) > 0 || any;
    if (!any) return;
    rebuild();
    emit groupsChanged();
}

void DuplicatesModel::rebuild() {
    if (phase_ == Phase::found)
        groups_ = DuplicatesRules::shownGroups(found_, keep_, gone_);
    else
        groups_.clear();
    groupIndex_.clear();
    QList<KeyedListModel::Row> rows;
    rows.reserve(qsizetype(groups_.size()));
    std::unordered_map<std::string, CachedRow> cache;
    cache.reserve(groups_.size());
    for (std::size_t i = 0; i < groups_.size(); ++i) {
        const auto& group = groups_[i];
        groupIndex_.emplace(group.id, i);
        std::vector<std::string> paths;
        paths.reserve(group.files.size());
        for (const auto& file : group.files) paths.push_back(file.path);
        // A set's row is made again only when its copies or its kept copy changed.
        if (auto it = rowCache_.find(group.id);
            it != rowCache_.end() && it->second.keep == group.keep && it->second.paths == paths) {
            rows.push_back(it->second.row);
            cache.emplace(group.id, std::move(it->second));
            continue;
        }
        QVariantList copies;
        copies.reserve(qsizetype(group.files.size()));
        for (const auto& file : group.files) {
            // A copy's texts are made once per search: a move of 5,000 copies remakes every set's
            // row, not every copy's dates and paths.
            auto& made = copyCache_[file.path];
            const bool kept = file.path == group.keep;
            QVariant& copy = kept ? made.kept : made.other;
            if (!copy.isValid())
                copy = QVariantMap{{QStringLiteral("key"), ExploreRules::rowKey(file.path)},
                                   {QStringLiteral("path"), DuplicatesRules::displayPath(file.path, home_)},
                                   {QStringLiteral("modified"), DuplicatesRules::modifiedText(dateTime(file.modified))},
                                   {QStringLiteral("kept"), kept}};
            copies.push_back(copy);
        }
        // Sizes stay numbers here and become texts only in the rows on screen.
        QVariant name, kind;
        if (auto it = rowCache_.find(group.id); it != rowCache_.end() && it->second.keep == group.keep) {
            name = it->second.row.values[0];
            kind = it->second.row.values[1];
        } else {
            const std::string_view keptName = lastComponent(group.keep);
            name = displayText(keptName);
            kind = TrashConfirmSheet::kindName(fileKindOf(keptName));
        }
        KeyedListModel::Row row{
            QString::fromStdString(group.id),
            {name, kind, qint64(group.files.size()), qint64(group.bytes()), qint64(group.reclaimable()), copies}};
        rows.push_back(row);
        cache.emplace(group.id, CachedRow{group.keep, std::move(paths), std::move(row)});
    }
    rowCache_ = std::move(cache);
    sets_.setRows(std::move(rows));
}

}  // namespace quillmoor
