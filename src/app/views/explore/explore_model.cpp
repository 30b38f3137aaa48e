// SPDX-License-Identifier: GPL-3.0-or-later
// The explore model's frame: its stores and session, the scope, and the structure worked out from
// them (chart, rows, breadcrumb, centre). Loading, pointer and zoom, and selection and moves each
// have a file of their own (explore_model_*.cpp).
#include "explore_model.h"

#include <unordered_map>

#include "app/app_context.h"
#include "app/components/tasks/session_link.h"
#include "app/components/text/formatters.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {
constexpr int hueCount = 6;
constexpr int homeKnown = 6;  // levels of the scan's tree below home; a walked subtree holds as many
}  // namespace

ExploreModel::ExploreModel(QObject* parent)
    : QObject(parent),
      rows_(ExploreRows::Texts{
          [this](std::string_view path) { return ExploreRules::name(path, homePath(), diskRoots()); },
          [this](std::string_view path) -> std::optional<std::string> {
              if (!session_) return std::nullopt;
              return ExploreRules::note(path, homePath(), session_->rules(), holdsNow());
          },
          [this](std::string_view path) { return refusalOf(std::string(path)); },
          [this](std::string_view path) -> std::optional<std::string> {
              auto it = problems_.find(std::string(path));
              return it == problems_.end() ? std::nullopt : std::optional(it->second);
          },
          [this](std::string_view path) { return !shownFiles_.contains(path); }}),
      crumbs_({"title", "icon", "help", "current"}) {
    connect(&pick_, &PickFlow::busyChanged, this, &ExploreModel::selectionChanged);
    connect(&pick_, &PickFlow::moveEnded, this, &ExploreModel::moveEnded);
}

ExploreModel::~ExploreModel() {
    life_.request_stop();
    if (nodeWalk_) nodeWalk_->request_stop();
    if (rootsWalk_) rootsWalk_->request_stop();
}

void ExploreModel::classBegin() {
    attachStores();
}

void ExploreModel::attachStores() {
    if (walked_) return;  // set by a test (setStores)
    AppContext& context = AppContext::ofViewModel(this);
    walked_ = context.store<WalkedTrees>();
    moved_ = context.recentlyMoved();
    pick_.setSound(context.trashSound());
    pick_.setClock(context.steadyClock());
    if (!files_) files_ = context.fileManager();
    dark_ = context.palette()->dark();
    connect(context.palette(), &Palette::darkChanged, this,
            [this, palette = context.palette()] { setDark(palette->dark()); });
    connect(moved_, &RecentlyMoved::changed, this, &ExploreModel::onMoved);
}

void ExploreModel::setStores(WalkedTrees* walked, RecentlyMoved* moved) {
    if (walked_ || !walked || !moved) return;
    walked_ = walked;
    moved_ = moved;
    connect(moved_, &RecentlyMoved::changed, this, &ExploreModel::onMoved);
}

void ExploreModel::onMoved() {
    contents_.reset();
    notesStale_ = true;
    scheduleRefresh();
}

void ExploreModel::setDiskFolders(std::vector<std::string> base, std::string users) {
    diskBase_ = std::move(base);
    usersFolder_ = std::move(users);
}

void ExploreModel::setDark(bool dark) {
    if (dark_ == dark) return;
    dark_ = dark;
    scheduleRefresh();
}

void ExploreModel::setSession(QObject* object) {
    if (!takeSession(object, session_, sessionConnections_)) return;
    attachStores();
    if (session_) {
        moved_->follow(session_);
        sessionConnections_
            << connect(session_, &QuillmoorSession::extrasChanged, this, &ExploreModel::scheduleRefresh)
            << connect(session_, &QuillmoorSession::lastScannedChanged, this, &ExploreModel::onScanResult)
            << connect(session_, &QuillmoorSession::lastScanGenerationChanged, this,
                       [this] { moved_->sync(session_->lastScanGeneration(), session_->inventoryGeneration()); })
            << connect(session_, &QuillmoorSession::lastScanStartedChanged, this, [this] {
                   // The rule book is replaced as a scan starts.
                   refusals_.clear();
                   rows_.notifyRolesChanged(-1, {ExploreRows::refusal, ExploreRows::canTick, ExploreRows::help});
               });
        const bool dropped = walked_->sync(homePath(), session_->lastScanned());
        if (dropped) diskRootStale_ = true;
        moved_->sync(session_->lastScanGeneration(), session_->inventoryGeneration());
    }
    pick_.setSession(session_);
    emit sessionChanged();
    refresh();
}

std::string ExploreModel::homePath() const {
    if (auto extras = session_ ? session_->extras() : nullptr) return extras->tree.path;
    return session_ ? session_->home() : std::string();
}

std::vector<std::string> ExploreModel::diskRoots() const {
    return walked_ && walked_->diskRoots() ? *walked_->diskRoots() : std::vector<std::string>{};
}

void ExploreModel::onScanResult() {
    if (!session_) return;
    if (walked_->sync(homePath(), session_->lastScanned())) diskRootStale_ = true;
    moved_->sync(session_->lastScanGeneration(), session_->inventoryGeneration());
    contents_.reset();
    if (!problems_.empty()) {
        problems_.clear();
        rows_.notifyRolesChanged(-1, {ExploreRows::problem, ExploreRows::help});
        refreshHover();
    }
    scheduleRefresh();
}

// ---- scope

void ExploreModel::setHasAccess(bool granted) {
    if (hasAccess_ == granted) return;
    hasAccess_ = granted;
    emit scopeChanged();
    if (!granted) setWholeDisk(false);
}

QString ExploreModel::wholeDiskHelp() const {
    return hasAccess_ ? QStringLiteral("Map everything on this disk Quillmoor can read")
                      : QStringLiteral("Needs Full Disk Access");
}

void ExploreModel::setWholeDisk(bool wholeDisk) {
    if (wholeDisk && !hasAccess_) {
        emit scopeChanged();  // the control snaps back
        return;
    }
    if (wholeDisk_ == wholeDisk) return;
    wholeDisk_ = wholeDisk;
    path_.reset();
    trail_.clear();
    focused_.reset();
    diskRootStale_ = true;
    if (rootsWalk_) {
        rootsWalk_->request_stop();
        rootsWalk_.reset();
    }
    if (wholeDisk_) {
        rootsWalk_.emplace();
        loadDiskRoots(rootsWalk_->get_token());
    }
    emit scopeChanged();
    scheduleRefresh();
}

// ---- structure

void ExploreModel::scheduleRefresh() {
    refreshCall_.schedule();
}

void ExploreModel::applyPendingRefresh() {
    refreshCall_.flush();
}

QColor ExploreModel::colorOf(const Explore::Segment& segment) const {
    const auto t = ExploreRules::tint(segment, hueMap_, !atRoot_, shades_);
    return ExplorePalette::color(t.hue, t.shade, dark_);
}

QColor ExploreModel::restSwatch() const {
    return ExplorePalette::color(std::nullopt, 0, dark_);
}

void ExploreModel::refresh() {
    refreshCall_.cancel();
    auto extras = session_ ? session_->extras() : nullptr;
    if (extras != tree_) {
        diskRootStale_ = true;
        notesStale_ = true;
        // The last hold on a replaced tree frees its 100,000 nodes: on a worker, not before the map.
        if (tree_ && session_) session_->pickQueue().async([old = std::move(tree_)] {});
    }
    tree_ = std::move(extras);
    if (!tree_ || !walked_) {
        clearMap();
        return;
    }
    const SizeNode& home = tree_->tree;
    const auto& loaded = walked_->loaded();
    const auto roots = diskRoots();
    const SizeNode* root = mappedRoot(roots);

    const auto resolved =
        Explore::resolve(path_.value_or(root->path), *root, wholeDisk_ ? homeKnown + 1 : homeKnown, loaded);
    node_ = resolved.node;
    chain_ = resolved.chain;
    atRoot_ = node_->path == root->path;
    const auto gone = moved_->paths();
    // Pointers into the held trees, used before this returns: nothing is copied but the arcs and rows.
    Explore::Cut shown = Explore::cut(*node_, gone);
    // The folder's own files the scan knows as large are listed beside its folders.
    const auto files = Explore::looseFiles(tree_->topFiles, node_->path, gone);
    Explore::addFiles(shown, files);
    shownFiles_.clear();
    for (const auto& file : files) shownFiles_.insert(file.path);

    // Hues belong to the top-level folders and stay with them while they are among the largest;
    // stored once the roots are all in.
    std::vector<std::string> topPaths;
    for (const auto& child : root->children)
        if (!gone.contains(child.path)) topPaths.push_back(child.path);
    hueMap_ = ExploreRules::rankedHues(topPaths, hues_[wholeDisk_], hueCount);
    if (!rootsLoading_) hues_[wholeDisk_] = hueMap_;

    refreshChartAndRows(shown, home.path, roots);
    refreshCrumbs(home.path, roots);

    // The centre.
    mapKey_ = ExploreRules::rowKey(node_->path);
    centreSize_ = formatBytes(shown.root.bytes);
    centreCaption_ = atRoot_ ? (wholeDisk_ ? QStringLiteral("mapped on this disk") : QStringLiteral("your home folder"))
                             : ExploreRules::name(node_->path, home.path, roots);

    followWalk(resolved.known);

    emit mapChanged();
    refreshHover();
    refreshSelection();
}

ExploreRules::Holds ExploreModel::holdsNow() const {
    return [this](std::string_view path, std::string_view name) {
        // The folder in view, or an item down from it, as held now (less what was moved away).
        const SizeNode* at = node_;
        if (!at || !moved_ || !ExploreRules::within(path, at->path)) return false;
        while (at && at->path != path) {
            const SizeNode* next = nullptr;
            for (const auto& child : at->children)
                if (ExploreRules::within(path, child.path)) {
                    next = &child;
                    break;
                }
            at = next;
        }
        if (!at) return false;
        const auto& gone = moved_->paths();
        return std::any_of(at->children.begin(), at->children.end(), [&](const SizeNode& child) {
            return asciiLower(lastComponent(child.path)) == name && !gone.contains(child.path);
        });
    };
}

void ExploreModel::clearMap() {
    node_ = nullptr;
    shades_.clear();
    shadesFor_.reset();
    chart_.set({}, {}, {});
    rows_.setRows({});
    rowsPath_.reset();
    crumbs_.setRows({});
    emit mapChanged();
}

const SizeNode* ExploreModel::mappedRoot(const std::vector<std::string>& roots) {
    const auto& loaded = walked_->loaded();
    const SizeNode* root = &tree_->tree;
    if (wholeDisk_) {
        if (diskRootStale_) diskRoot_ = ExploreRules::wholeDiskRoot(tree_->tree, roots, loaded);
        diskRootStale_ = false;
        root = &diskRoot_;
    }
    rootPath_ = root->path;
    rootsLoading_ = wholeDisk_ && (!walked_->diskRoots() || std::any_of(roots.begin(), roots.end(), [&](const auto& r) {
                        return !loaded.contains(r);
                    }));
    return root;
}

void ExploreModel::refreshChartAndRows(const Explore::Cut& shown, const std::string& home,
                                       const std::vector<std::string>& roots) {
    // What the folder holds beside its listed items, read once while it is shown.
    std::optional<ExploreRules::FolderContents> contents;
    if (contents_ && contents_->first == node_->path)
        contents = contents_->second;
    else if (!node_->path.empty() && contentsReading_ != node_->path)
        readContents(node_->path);

    // The chart.
    auto segments = Explore::layout(shown);
    // A folder keeps its colour while the same folder is shown: a move, an undo or a rescan that
    // changes the ranks around it leaves it as it was.
    std::pair<bool, std::string> shownView{wholeDisk_, node_->path};
    if (shadesFor_ != shownView) shades_.clear();
    shades_ = ExploreRules::keptShades(segments, shades_, !atRoot_);
    shadesFor_ = std::move(shownView);
    std::vector<QColor> colors;
    std::vector<QString> labels;
    colors.reserve(segments.size());
    labels.reserve(segments.size());
    const auto& rules = session_->rules();
    // The chart's "Other" holds the items too small for an arc, each with its row, and what has no
    // row; the list's last row holds only the latter, so the rows and it add up to the folder.
    const ExploreRules::Other other = ExploreRules::other(shown, segments, shownFiles_, contents);
    rest_ = other.unlisted;
    restText_ = formatBytes(rest_);
    restLabel_ = ExploreRules::restRowText(other);
    otherLabel_ = ExploreRules::otherRowText(other);
    otherHolds_ = ExploreRules::otherHolds(other);
    for (const auto& s : segments) {
        colors.push_back(colorOf(s));
        labels.push_back(ExploreRules::label(s, home, roots, rules, otherLabel_, holdsNow()));
    }
    std::unordered_map<std::string_view, std::size_t> ringZero;
    for (std::size_t i = 0; i < segments.size(); ++i)
        if (segments[i].ring == 0 && segments[i].path) ringZero.try_emplace(*segments[i].path, i);

    // The rows: every child of the zoomed folder, in the chart's order.
    const bool coveredAll = std::any_of(checked_.begin(), checked_.end(),
                                        [&](const std::string& q) { return ExploreRules::within(node_->path, q); });
    const QColor grey = restSwatch();
    std::vector<ExploreRows::Row> rows;
    rows.reserve(shown.children.size());
    for (const auto& child : shown.children) {
        const auto& c = child.item;
        const std::string& path = c.node->path;
        const auto at = ringZero.find(path);
        const bool inOther = at == ringZero.end();
        rows.push_back({path, c.bytes, inOther ? grey : colors[at->second],
                        !checked_.empty() && checked_.contains(path), coveredAll, inOther});
    }
    chart_.set(std::move(segments), std::move(colors), labels);
    if (rowsPath_ == node_->path) {
        rows_.setRows(rows);
        // A note says what an item holds now: a new tree or a move may change it on a kept row.
        if (notesStale_) rows_.notifyRolesChanged(-1, {ExploreRows::note});
    } else {
        rows_.replaceRows(rows);
    }
    notesStale_ = false;
    rowsPath_ = node_->path;
}

void ExploreModel::refreshCrumbs(const std::string& home, const std::vector<std::string>& roots) {
    QList<KeyedListModel::Row> crumbs;
    for (std::size_t i = 0; i < chain_.size(); ++i) {
        const bool first = i == 0;
        const bool last = i + 1 == chain_.size();
        const QString title =
            first && wholeDisk_ ? QStringLiteral("Whole disk") : ExploreRules::name(chain_[i], home, roots);
        const QString back = first && wholeDisk_ ? QStringLiteral("the whole disk") : title;
        crumbs.append(
            {ExploreRules::rowKey(chain_[i]),
             {title, first ? (wholeDisk_ ? QStringLiteral("internaldrive") : QStringLiteral("house")) : QString(),
              last ? QString() : QStringLiteral("Go back to ") + back, last}});
    }
    crumbs_.setRows(std::move(crumbs));
}

void ExploreModel::followWalk(int known) {
    // The zoomed folder's walk, keyed by its path: a new key cancels the old walk.
    const bool needsWalk = known <= 1 && !node_->path.empty();
    if (nodeWalk_ && (!needsWalk || nodeWalkPath_ != node_->path)) {
        nodeWalk_->request_stop();
        nodeWalk_.reset();
        nodeWalkPath_.clear();
    }
    if (needsWalk && !nodeWalk_) startWalk(node_->path);
    loading_ = loadingPaths_.contains(node_->path) || needsWalk || (rootsLoading_ && atRoot_);
}

}  // namespace quillmoor
