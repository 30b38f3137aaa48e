// SPDX-License-Identifier: GPL-3.0-or-later
// The explore model's selection and moves: the gate's answers per path, ticks and their checks, the
// footer's texts, Reveal in Files, the move to the Trash and what follows it.
#include <sys/stat.h>

#include "app/components/text/formatters.h"
#include "core/findings/pick.h"
#include "explore_model.h"
#include "support/byte_math.h"
#include "support/log.h"
#include "support/off_main.h"
#include "support/path_text.h"

namespace quillmoor {

// Asks the session once per path and keeps the answer, an empty one (no refusal) included. Without
// a session nothing is stored, so the question is put again when there is one.
std::optional<std::string> ExploreModel::refusalOf(const std::string& path) const {
    if (!session_) return std::nullopt;
    auto it = refusals_.find(path);
    if (it == refusals_.end()) it = refusals_.emplace(path, session_->pickRefusal(path)).first;
    return it->second;
}

void ExploreModel::reveal(const QString& key) {
    if (!files_) return;
    revealNotice_.reveal(files_.data(), ExploreRules::rowPath(key));
}

void ExploreModel::revealSelection() {
    if (!files_) return;
    std::vector<std::string> paths = ticked_;
    // With nothing ticked, the folder in view is revealed instead, which is why canReveal()
    // accepts either.
    if (paths.empty() && node_ && !node_->path.empty()) paths.push_back(node_->path);
    revealNotice_.reveal(files_.data(), std::move(paths));  // one window for them all
}

// ---- ticks

void ExploreModel::tickRow(const std::string& path) {
    // The last argument tells whether the folder in view itself lies within a ticked path, which
    // takes in its rows. With /home/a ticked and /home/a/b in view it is true, although no row
    // there has its own tick.
    rows_.setTicks(rows_.indexOfPath(path), checked_.contains(path),
                   node_ && std::any_of(checked_.begin(), checked_.end(),
                                        [&](const std::string& q) { return ExploreRules::within(node_->path, q); }));
}

void ExploreModel::toggle(const QString& key) {
    const std::string path = ExploreRules::rowPath(key);
    const int i = rows_.indexOf(key);
    // Unticking comes before the tests for a row and a session, so it works for a path no longer
    // listed. Erasing the entry in ticks_ also makes a check still under way drop its answer.
    if (checked_.contains(path)) {
        checked_.erase(path);
        picks_.erase(path);
        ticks_.erase(path);
        tickRow(path);
        refreshSelection();
        return;
    }
    if (i < 0 || !session_) return;
    checked_.insert(path);
    if (problems_.erase(path)) {
        rows_.notifyRolesChanged(i, {ExploreRows::problem, ExploreRows::help});
        refreshHover();
    }
    // Tells this tick from earlier ones of the same path. Tick, untick and tick again may give
    // tokens 7 and 8; the answer for 7 then no longer matches ticks_ and is ignored.
    const std::uint64_t token = ++nextToken_;
    const std::int64_t bytes = rows_.row(i).bytes;
    ticks_[path] = Tick{token, bytes};
    tickRow(path);
    // Runs before the check starts, so the footer counts the row's size at once and shows that
    // checking is going on.
    refreshSelection();
    check(path, bytes, token);
}

// Takes its arguments by value, as it goes on after toggle() has returned. It has two stages, a
// probe of the disk off the GUI thread and then the gate's check, and after each wait it goes on
// only if the model and this very tick still exist.
QCoro::Task<> ExploreModel::check(std::string path, std::int64_t bytes, std::uint64_t token) {
    const QPointer guard(this);
    QPointer<QuillmoorSession> session = session_;
    const auto current = [&] {
        const auto it = ticks_.find(path);
        return it != ticks_.end() && it->second.token == token;
    };
    struct Probe {
        FindingItem item;
        bool repository = false;
    };
    if (!session) co_return;
    auto probing = offMain(session->pickQueue(), [path, bytes]() -> std::optional<Probe> {
        // Out of reach is not gone: such an item comes back for the gate to refuse.
        auto item = pickTicked(path, bytes);
        if (!item) return std::nullopt;
        struct stat st {};
        // lstat() doesn't follow links, so a .git entry of any kind marks the folder as a
        // repository: a folder, a file or a link, even one whose target is missing.
        const bool repository = item->isDirectory && ::lstat((path + "/.git").c_str(), &st) == 0;
        return Probe{std::move(*item), repository};
    });
    auto probe = co_await probing;
    // The guard has to be tested first: current() reads ticks_ through the model, which may be
    // gone after the wait.
    if (!guard || !session || !current()) co_return;
    if (!probe) {
        checked_.erase(path);
        picks_.erase(path);
        ticks_.erase(path);
        // Gone since the scan: the map leaves it out until a scan that starts now has ended.
        moved_->begin(session->scanGeneration());
        moved_->record(path, bytes);
        refreshSelection();
        co_return;
    }
    auto checking = session->checkPick(probe->item);
    auto refusal = co_await checking;
    if (!guard || !current()) co_return;
    if (refusal) {
        checked_.erase(path);
        picks_.erase(path);
        ticks_.erase(path);
        // Kept by path, so that refreshHover() can give the reason later; the next tick of the
        // path removes it and asks afresh.
        problems_[path] = *refusal;
        qCInfo(logApp) << "explore: the gate refused a tick:" << refusal->c_str();
        // Looked up only now, as the rows may have changed during the waits.
        const int i = rows_.indexOfPath(path);
        tickRow(path);
        rows_.notifyRolesChanged(i, {ExploreRows::problem, ExploreRows::help});
        refreshHover();
    } else {
        // This entry is what ready() waits for. From here on refreshSelection() counts the probed
        // item's size instead of the one the map showed.
        picks_.insert_or_assign(path, Picked{std::move(probe->item), probe->repository});
    }
    refreshSelection();
}

void ExploreModel::refreshSelection() {
    // Only the outermost ticks count, so nothing is added twice: a folder of 10 GB ticked together
    // with a 4 GB folder inside it makes one item of 10 GB, not two of 14.
    ticked_ = Explore::outermost({checked_.begin(), checked_.end()});
    tickedBytes_ = 0;
    checking_ = false;
    for (const auto& p : ticked_) {
        if (auto it = picks_.find(p); it != picks_.end()) {
            tickedBytes_ = bytes::add(tickedBytes_, it->second.item.bytes);
        } else if (auto tick = ticks_.find(p); tick != ticks_.end()) {
            // Counted at once, at the size the map shows, while the gate looks through it.
            tickedBytes_ = bytes::add(tickedBytes_, tick->second.bytes);
            checking_ = true;
        }
    }
    emit selectionChanged();
}

std::map<std::string, std::int64_t> ExploreModel::gone() const {
    return moved_ ? moved_->paths() : std::map<std::string, std::int64_t>{};
}

QString ExploreModel::statusText() const {
    const std::string home = homePath();
    const bool readOnly = node_ && !ExploreRules::within(node_->path, home);
    return ExploreRules::statusText(int(ticked_.size()), tickedBytes_, readOnly, checking_);
}

QString ExploreModel::moveText() const {
    return ExploreRules::moveText(int(ticked_.size()), tickedBytes_);
}

QString ExploreModel::widestMoveText() {
    return ExploreRules::moveText(1, widestBytes);
}

bool ExploreModel::ready() const {
    if (ticked_.empty() || busy()) return false;
    if (session_ && session_->actionsRunning() > 0) return false;
    // One unfinished check holds back the whole move: with three paths ticked and two in picks_,
    // this is false.
    return std::all_of(ticked_.begin(), ticked_.end(), [&](const auto& p) { return picks_.contains(p); });
}

bool ExploreModel::canReveal() const {
    return !ticked_.empty() || (node_ && !node_->path.empty());
}

// ---- move

void ExploreModel::requestMove() {
    if (!ready()) return;
    std::vector<PickFlow::Pick> picks;
    const std::string home = homePath();
    for (const auto& p : ticked_) {
        const auto it = picks_.find(p);
        if (it == picks_.end()) continue;
        const FindingItem& item = it->second.item;
        picks.push_back(
            {item, {p, item.bytes, item.isDirectory, std::nullopt, Explore::isHidden(p, home), it->second.repository}});
    }
    pick_.request(std::move(picks));
}

void ExploreModel::moveEnded(const std::vector<std::string>& submitted, const std::vector<std::string>& done) {
    // Goes by what was submitted, not by what was moved, so ticks are also cleared for items whose
    // move failed, and for anything ticked inside a submitted folder.
    const auto listed = [&](const std::string& p) {
        return std::any_of(submitted.begin(), submitted.end(),
                           [&](const auto& q) { return ExploreRules::within(p, q); });
    };
    std::erase_if(checked_, listed);
    std::erase_if(picks_, [&](const auto& entry) { return listed(entry.first); });
    std::erase_if(ticks_, [&](const auto& entry) { return listed(entry.first); });
    // The zoomed folder went with the move: show what held it.
    if (path_) {
        // Here only what really went counts, so a folder that could not be moved stays in view.
        // With /home/a/b/c in view and /home/a/b gone, the view goes to /home/a. The first match
        // is enough, as one zoom is wanted.
        for (const auto& gonePath : done)
            if (ExploreRules::within(*path_, gonePath)) {
                zoom(std::string(parentPath(gonePath)), false);
                break;
            }
    }
    refreshSelection();
    scheduleRefresh();
}

}  // namespace quillmoor
