// SPDX-License-Identifier: GPL-3.0-or-later
#include "duplicates_model.h"

#include <QPointer>
#include <algorithm>
#include <mutex>

#include "app/components/strips/trash_confirm.h"
#include "app/components/text/formatters.h"
#include "app/components/text/key_text.h"
#include "app/components/text/row_key.h"
#include "core/scan/scan_extras.h"
#include "duplicates_rules.h"
#include "support/dispatch_queue.h"
#include "support/log.h"
#include "support/path_text.h"
#include "support/queued_call.h"

namespace quillmoor {

namespace {

QDateTime dateTime(Date date) {
    return QDateTime::fromMSecsSinceEpoch(qint64(date.unix() * 1000.0));
}

// The values of a set's row, in role order.
namespace setRow {
enum Value : int { name, kind, count, each, reclaimable, copiesRevision, shares, folder };
}

// A card is named after its kept copy.
QVariant nameOf(const std::string& keep) {
    return displayText(lastComponent(keep));
}
QVariant kindOf(const std::string& keep) {
    return TrashConfirmSheet::kindName(fileKindOf(lastComponent(keep)));
}

QVariant folderOf(const std::string& keep, const std::string& home) {
    return DuplicatesRules::displayPath(parentPath(keep), home);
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
      sets_({"name", "kind", "count", "each", "reclaimable", "copiesRevision", "shares", "folder"}) {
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
    searches_.async([finder = finder_, link = link_, flag = cancelled_, guard, generation, home, excluded] {
        DuplicatesRules::ProgressThinner thinner;
        const auto progress = [&](const Duplicates::Progress& report) {
            if (!thinner.pass(DuplicatesRules::ProgressThinner::Clock::now())) return;
            link->post(guard,
                       [generation, report](DuplicatesModel& model) { model.applyProgress(generation, report); });
        };
        const auto isCancelled = [flag] { return flag->load(); };
        auto result = finder(home, excluded, Duplicates::minBytes, progress, isCancelled);
        link->post(guard, [flag, generation, result = std::move(result)](DuplicatesModel& model) mutable {
            // A cancelled search's result is never stored, even one that was already complete.
            if (flag->load() || generation != model.generation_ || model.phase_ != Phase::searching) return;
            model.found(std::move(result));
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

void DuplicatesModel::found(Duplicates::Found result) {
    found_ = std::move(result.groups);
    leftOut_ = std::move(result.leftOut);
    indexFound();
    keep_.clear();
    for (const auto& group : found_) keep_[group.id] = group.keep;
    selected_ = DuplicatesRules::initialSelection(found_);
    gone_.clear();
    searchedAt_ = now_();
    copyCache_.clear();
    phase_ = Phase::found;
    qCInfo(logApp) << "duplicates: found" << found_.size() << "sets";
    rebuild();
    emit stateChanged();
    emit selectionChanged();
    emit searchedChanged();
}

void DuplicatesModel::indexFound() {
    foundAt_.clear();
    foundAt_.reserve(found_.size());
    std::size_t repeated = 0;
    for (std::size_t i = 0; i < found_.size(); ++i) repeated += foundAt_.emplace(found_[i].id, i).second ? 0 : 1;
    if (repeated > 0) {
        // An id is the content's digest, so two sets never share one; rows are keyed by it, so
        // only the first set with an id is kept.
        qCWarning(logApp) << "duplicates: dropped" << repeated << "sets with an id already found";
        std::vector<bool> isFirst(found_.size());
        for (std::size_t i = 0; i < found_.size(); ++i) isFirst[i] = foundAt_.at(found_[i].id) == i;
        foundAt_.clear();  // before its keys' strings move
        std::vector<DuplicateGroup> first;
        first.reserve(found_.size() - repeated);
        for (std::size_t i = 0; i < found_.size(); ++i)
            if (isFirst[i]) first.push_back(std::move(found_[i]));
        found_ = std::move(first);
        for (std::size_t i = 0; i < found_.size(); ++i) foundAt_.emplace(found_[i].id, i);
    }
    setOf_.clear();
    setOf_.reserve(found_.size() * 3);
    for (std::size_t i = 0; i < found_.size(); ++i)
        for (const auto& file : found_[i].files) setOf_.emplace(file.path, i);
}

const DuplicateGroup* DuplicatesModel::group(const std::string& id) const {
    const auto it = foundAt_.find(id);
    if (it == foundAt_.end() || it->second >= shownAt_.size()) return nullptr;
    const int at = shownAt_[it->second];
    return at < 0 ? nullptr : &groups_[std::size_t(at)];
}

void DuplicatesModel::toggle(const std::string& path, const DuplicateGroup& group) {
    if (path == group.keep) return;  // the kept copy is never ticked
    if (!selected_.erase(path)) selected_.insert(path);
    emit selectionChanged();
}

void DuplicatesModel::keepCopy(const std::string& path, const DuplicateGroup& group) {
    if (path == group.keep) return;
    if (std::none_of(group.files.begin(), group.files.end(), [&](const auto& f) { return f.path == path; })) return;
    const auto set = foundAt_.find(group.id);
    if (set == foundAt_.end()) return;
    keep_[group.id] = path;
    selected_.erase(path);
    selected_.insert(group.keep);
    update({set->second});
    emit groupsChanged();
    emit selectionChanged();
}

void DuplicatesModel::moved(const std::set<std::string>& paths) {
    if (paths.empty()) return;
    for (const auto& path : paths) {
        gone_.insert(path);
        selected_.erase(path);
    }
    update(setsHolding(paths));
    emit groupsChanged();
    emit selectionChanged();
}

void DuplicatesModel::restored(const std::vector<std::string>& paths) {
    bool any = false;
    for (const auto& path : paths) any = gone_.erase(path) > 0 || any;
    if (!any) return;
    update(setsHolding(paths));
    emit groupsChanged();
}

void DuplicatesModel::follow(const TrashChange& change) {
    // A folder moved or put back takes the copies inside it along.
    const std::vector<std::string> changed = change.paths();
    std::set<std::string> copies;
    for (const auto& [copy, set] : setOf_)
        for (const auto& path : changed)
            if (copy == path || (copy.starts_with(path) && copy.size() > path.size() && copy[path.size()] == '/'))
                copies.emplace(copy);
    if (change.kind == TrashChange::Kind::moved)
        moved(copies);
    else
        restored({copies.begin(), copies.end()});
}

template <typename Paths>
std::vector<std::size_t> DuplicatesModel::setsHolding(const Paths& paths) const {
    std::vector<std::size_t> sets;
    for (const auto& path : paths) {
        const auto [first, last] = setOf_.equal_range(path);
        for (auto it = first; it != last; ++it) sets.push_back(it->second);
    }
    std::sort(sets.begin(), sets.end());
    sets.erase(std::unique(sets.begin(), sets.end()), sets.end());
    return sets;
}

const std::string& DuplicatesModel::keepOf(std::size_t set) const {
    const auto it = keep_.find(found_[set].id);
    return it == keep_.end() ? found_[set].keep : it->second;
}

void DuplicatesModel::rebuild() {
    groups_.clear();
    shownAt_.assign(found_.size(), -1);
    QList<KeyedListModel::Row> rows;
    if (phase_ == Phase::found) {
        groups_.reserve(found_.size());
        rows.reserve(qsizetype(found_.size()));
        for (std::size_t i = 0; i < found_.size(); ++i) appendShown(i, groups_, shownAt_, rows);
    }
    sets_.setRows(std::move(rows));
}

void DuplicatesModel::appendShown(std::size_t set, std::vector<DuplicateGroup>& groups, std::vector<int>& shownAt,
                                  QList<KeyedListModel::Row>& rows) {
    DuplicateGroup group;
    DuplicatesRules::syncShown(found_[set], keepOf(set), gone_, group);
    if (!DuplicatesRules::isShown(group)) return;
    shownAt[set] = int(groups.size());
    rows.push_back({keyText(group.id), rowValues(group)});
    groups.push_back(std::move(group));
}

void DuplicatesModel::update(const std::vector<std::size_t>& sets) {
    if (phase_ != Phase::found || sets.empty()) return;
    // A move changes a few copies of many sets, often of every set: the sets it touched change in
    // place, their rows only in the numbers that moved, told in one signal; other sets are never
    // looked at. No text is made here: a card on screen reads its texts on its copiesRevision.
    bool reshaped = false;  // a set comes or goes
    QList<KeyedListModel::Change> changes;
    changes.reserve(qsizetype(sets.size()) * 3);
    for (const std::size_t i : sets) {
        const int at = shownAt_[i];
        if (at < 0) {
            reshaped = true;  // it may be back
            continue;
        }
        DuplicateGroup& group = groups_[std::size_t(at)];
        const std::string& keep = keepOf(i);
        const bool keptSame = group.keep == keep;
        const auto count = qint64(group.files.size());
        const std::int64_t each = group.bytes(), reclaimable = group.reclaimable();
        if (!DuplicatesRules::syncShown(found_[i], keep, gone_, group)) continue;
        if (!DuplicatesRules::isShown(group)) {
            reshaped = true;
            continue;
        }
        if (const auto now = qint64(group.files.size()); now != count) changes.push_back({at, setRow::count, now});
        if (const std::int64_t now = group.bytes(); now != each) changes.push_back({at, setRow::each, qint64(now)});
        if (const std::int64_t now = group.reclaimable(); now != reclaimable) {
            changes.push_back({at, setRow::reclaimable, qint64(now)});
            if ((now < 1) != (reclaimable < 1)) changes.push_back({at, setRow::shares, now < 1});
        }
        changes.push_back({at, setRow::copiesRevision, ++revision_});
        if (!keptSame) {
            changes.push_back({at, setRow::name, nameOf(group.keep)});
            changes.push_back({at, setRow::kind, kindOf(group.keep)});
            changes.push_back({at, setRow::folder, folderOf(group.keep, home_)});
        }
    }
    if (!reshaped) {
        sets_.change(changes);
        return;
    }
    // Sets come or go: the list is put together again from the rows there and any set back.
    QList<KeyedListModel::Row> before = sets_.rows();
    for (const auto& c : changes) before[c.row].values[c.value] = c.to;
    std::vector<DuplicateGroup> groups;
    groups.reserve(found_.size());
    std::vector<int> shownAt(found_.size(), -1);
    QList<KeyedListModel::Row> rows;
    rows.reserve(qsizetype(found_.size()));
    for (std::size_t i = 0; i < found_.size(); ++i) {
        if (const int at = shownAt_[i]; at >= 0) {
            if (!DuplicatesRules::isShown(groups_[std::size_t(at)])) continue;
            shownAt[i] = int(groups.size());
            rows.push_back(std::move(before[at]));
            groups.push_back(std::move(groups_[std::size_t(at)]));
        } else if (std::binary_search(sets.begin(), sets.end(), i)) {
            appendShown(i, groups, shownAt, rows);
        }
    }
    groups_ = std::move(groups);
    shownAt_ = std::move(shownAt);
    sets_.setRows(std::move(rows));
}

QList<QVariant> DuplicatesModel::rowValues(const DuplicateGroup& group) {
    // Sizes stay numbers; their texts are made for the cards on screen (cardTexts).
    // The kept copy's folder tells apart sets whose files share a name.
    return {nameOf(group.keep),          kindOf(group.keep), qint64(group.files.size()), qint64(group.bytes()),
            qint64(group.reclaimable()), ++revision_,        group.reclaimable() < 1,    folderOf(group.keep, home_)};
}

QVariantMap DuplicatesModel::cardTexts(const std::string& id) const {
    const DuplicateGroup* shown = group(id);
    if (!shown) return {};
    // "3 copies · 1.2 MB each"; what moving the others frees, or that the copies share their space;
    // what a screen reader says of the header: "beach.jpg, 3 copies · 1.2 MB each, 2.4 MB".
    const QString copies = formatCount(qint64(shown->files.size())) + QStringLiteral(" copies \u00B7 ") +
                           formatBytes(shown->bytes()) + QStringLiteral(" each");
    const QString amount =
        shown->reclaimable() < 1 ? QStringLiteral("Shares its space") : formatBytes(shown->reclaimable());
    return {{QStringLiteral("copies"), copies},
            {QStringLiteral("amount"), amount},
            {QStringLiteral("accessibleName"),
             nameOf(shown->keep).toString() + QStringLiteral(", ") + copies + QStringLiteral(", ") + amount}};
}

QVariantList DuplicatesModel::copies(const std::string& id) {
    const DuplicateGroup* shown = group(id);
    if (!shown) return {};
    QVariantList copies;
    copies.reserve(qsizetype(shown->files.size()));
    for (const auto& file : shown->files) {
        // A copy's texts are made once per search, as its card first opens.
        auto& made = copyCache_[file.path];
        const bool kept = file.path == shown->keep;
        QVariant& copy = kept ? made.kept : made.other;
        if (!copy.isValid())
            copy = QVariantMap{{QStringLiteral("key"), rowKey(file.path)},
                               {QStringLiteral("path"), DuplicatesRules::displayPath(file.path, home_)},
                               {QStringLiteral("modified"), DuplicatesRules::modifiedText(dateTime(file.modified))},
                               {QStringLiteral("kept"), kept}};
        copies.push_back(copy);
    }
    return copies;
}

}  // namespace quillmoor
