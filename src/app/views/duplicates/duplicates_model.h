// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The duplicates search and its result, kept for the life of the app (one on the app context's store shelf): a search
// goes on while another section is shown, and a result with the user's choices is still there on
// coming back. Nothing of it is saved.
//
//   state      idle → searching(progress) → found(sets); cancel returns a search to idle
//   keep       set id → the copy the user keeps
//   selected   copies ticked for the Trash (paths, as bytes)
//   gone       copies moved to the Trash since the search ended
//   leftOut    folders the finished search could not look through, with the reason
//   groups     the found sets without gone copies, with the kept copy chosen; a set with fewer
//              than 2 copies left is not shown. Also a keyed list (key: set id) for the screen.
//
// The finder runs on a worker of a never-destroyed queue. Its progress is thinned there (at most
// one report per 0.15 s reaches the GUI thread). Every search has its own cancel flag and number
// (generation); a report or result is applied only for the current search, while it is still
// searching and its flag is not set. Post-backs hold a guard, never the model; destroying the
// model sets the flag and never waits for the finder.
//
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QDateTime>
#include <QObject>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/components/lists/keyed_list_model.h"
#include "core/clean/trash_change.h"
#include "core/storage/duplicates.h"
#include "support/dispatch_queue.h"

namespace quillmoor {

class DuplicatesModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app context holds the one duplicates model")

public:
    enum class Phase { idle, searching, found };
    // Duplicates::find's shape; tests script their own.
    using Finder = std::function<Duplicates::Found(const std::string& home, const std::vector<std::string>& excluded,
                                                   std::int64_t minBytes, const Duplicates::ProgressCallback& progress,
                                                   const Duplicates::CancelCheck& isCancelled)>;
    using Clock = std::function<QDateTime()>;

    explicit DuplicatesModel(Finder finder = Duplicates::find, QObject* parent = nullptr);
    ~DuplicatesModel() override;

    Phase phase() const { return phase_; }
    const Duplicates::Progress& progress() const { return progress_; }
    const std::vector<DuplicateGroup>& groups() const { return groups_; }
    // The folders the latest finished search could not look through.
    const std::vector<Duplicates::LeftOut>& leftOut() const { return leftOut_; }
    const std::map<std::string, std::string>& keep() const { return keep_; }
    const std::set<std::string>& selected() const { return selected_; }
    const std::set<std::string>& gone() const { return gone_; }
    const std::optional<QDateTime>& searchedAt() const { return searchedAt_; }
    std::int64_t generation() const { return generation_; }
    // The shown set with this id, or nullptr.
    const DuplicateGroup* group(const std::string& id) const;

    // Roles: name (of the kept copy), kind (a FileKind name), count (copies), each (bytes of one
    // copy), reclaimable (bytes), copiesRevision (new whenever the set's copies or kept copy
    // change: a card reads its texts and its opened `copies` again), shares, folder (of the kept
    // copy).
    KeyedListModel* sets() { return &sets_; }
    // A shown set's card texts, made only for the cards on screen, so a move that changes every
    // set makes no text: copies ("3 copies · 1.2 MB each"), amount (the bytes moving the other
    // copies frees, or "Shares its space"), accessibleName (what a screen reader says of the
    // card). Empty for a set not shown.
    QVariantMap cardTexts(const std::string& id) const;
    // The copies of a shown set as {key, path, modified, kept}, key being the copy's exact path as
    // a row key; made only for the cards opened on screen, so a change to every set remakes no
    // copy list. Empty for a set not shown.
    QVariantList copies(const std::string& id);

    void search(const std::string& home, const std::vector<std::string>& excluded);
    void cancel();
    void toggle(const std::string& path, const DuplicateGroup& group);
    void keepCopy(const std::string& path, const DuplicateGroup& group);
    void moved(const std::set<std::string>& paths);
    void restored(const std::vector<std::string>& paths);
    // A move or undo of the session, from any screen: its copies leave the sets or come back.
    void follow(const TrashChange& change);

    void setClock(Clock now) { now_ = std::move(now); }
    // The finder of later searches (tests script theirs).
    void setFinder(Finder finder) { finder_ = std::move(finder); }

signals:
    void stateChanged();     // phase or found sets
    void progressChanged();  // the searching progress
    void groupsChanged();    // the shown sets (moved, restored, kept copy)
    void selectionChanged();
    void searchedChanged();

private:
    struct Link;
    void found(Duplicates::Found result);
    void applyProgress(std::int64_t generation, const Duplicates::Progress& progress);
    // Makes `foundAt_` and `setOf_` for `found_`.
    void indexFound();
    // Every shown set and row made again: a search began or ended.
    void rebuild();
    // The shown sets and rows of these found sets (indexes, increasing) brought up to date in
    // place; the others, and their rows, are left as they are.
    void update(const std::vector<std::size_t>& sets);
    // The found sets holding these copies, increasing.
    template <typename Paths>
    std::vector<std::size_t> setsHolding(const Paths& paths) const;
    const std::string& keepOf(std::size_t set) const;
    QList<QVariant> rowValues(const DuplicateGroup& group);
    // Makes found set `set`'s shown group and row and appends them, noting its place in
    // `shownAt`; nothing when none of its copies is left to show.
    void appendShown(std::size_t set, std::vector<DuplicateGroup>& groups, std::vector<int>& shownAt,
                     QList<KeyedListModel::Row>& rows);

    Finder finder_;
    Clock now_ = [] { return QDateTime::currentDateTime(); };
    Phase phase_ = Phase::idle;
    Duplicates::Progress progress_;
    std::vector<DuplicateGroup> found_;
    std::vector<Duplicates::LeftOut> leftOut_;
    std::map<std::string, std::string> keep_;
    std::set<std::string> selected_;
    std::set<std::string> gone_;
    std::optional<QDateTime> searchedAt_;
    std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
    std::int64_t generation_ = 0;
    std::shared_ptr<Link> link_;
    std::string home_;  // of the latest search: copies under it show as "~/..."

    // Views into `found_`, made with it: set id → its index, copy path → its set's index.
    std::unordered_map<std::string_view, std::size_t> foundAt_;
    std::unordered_multimap<std::string_view, std::size_t> setOf_;
    std::vector<DuplicateGroup> groups_;  // the shown sets, in found order; row i of `sets_` is groups_[i]
    std::vector<int> shownAt_;            // per found set, its index in groups_, or -1
    qint64 revision_ = 0;                 // the last copiesRevision given
    struct CachedCopy {
        QVariant kept;
        QVariant other;
    };
    std::unordered_map<std::string, CachedCopy> copyCache_;  // by path, for the latest result
    KeyedListModel sets_;
    // Searches run here, never on the GUI thread. Unbounded, so a finder stuck in the kernel never
    // holds up the next; its items hold nothing of this object, so going waits at most ownedLimit
    // for a finder reading a slow disk (logged past it).
    DispatchQueue searches_{"quillmoor.duplicates", DispatchQueue::Kind::concurrent, QualityOfService::userInitiated,
                            DispatchQueue::unboundedWidth, DispatchQueue::ownedLimit};
};

}  // namespace quillmoor
