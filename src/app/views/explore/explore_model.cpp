// SPDX-License-Identifier: GPL-3.0-or-later
#include "explore_model.h"

#include <sys/stat.h>

#include <QTimer>
#include <climits>
#include <unordered_map>

#include "app/app_context.h"
#include "app/components/tasks/session_link.h"
#include "app/components/text/formatters.h"
#include "core/findings/pick.h"
#include "core/scan/size_tree_loader.h"
#include "platform/folder_listing.h"
#include "support/byte_math.h"
#include "support/log.h"
#include "support/off_main.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {
constexpr int hueCount = 6;
constexpr int homeKnown = 6;  // levels of the scan's tree below home; a walked subtree holds as many
constexpr int walkDepth = 6;

}  // namespace

ExploreModel::ExploreModel(QObject* parent)
    : QObject(parent),
      rows_(ExploreRows::Texts{
          [this](std::string_view path) { return ExploreRules::name(path, homePath(), diskRoots()); },
          [this](std::string_view path) -> std::optional<std::string> {
              if (!session_) return std::nullopt;
              return Explore::note(path, homePath(), session_->rules());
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
        rows_.notifyRolesChanged(-1, {ExploreRows::problem});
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
    hovered_.reset();
    hoveredRow_.reset();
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
        // The last hold on a replaced tree frees its 100,000 nodes: on a worker, not before the map.
        if (tree_ && session_) session_->pickQueue().async([old = std::move(tree_)] {});
    }
    tree_ = std::move(extras);
    if (!tree_ || !walked_) {
        node_ = nullptr;
        shades_.clear();
        shadesFor_.reset();
        chart_.set({}, {}, {});
        rows_.setRows({});
        rowsPath_.reset();
        crumbs_.setRows({});
        emit mapChanged();
        return;
    }
    const SizeNode& home = tree_->tree;
    const auto& loaded = walked_->loaded();
    const auto roots = diskRoots();
    const SizeNode* root = &home;
    if (wholeDisk_) {
        if (diskRootStale_) diskRoot_ = ExploreRules::wholeDiskRoot(home, roots, loaded);
        diskRootStale_ = false;
        root = &diskRoot_;
    }
    rootPath_ = root->path;
    rootsLoading_ = wholeDisk_ && (!walked_->diskRoots() || std::any_of(roots.begin(), roots.end(), [&](const auto& r) {
                        return !loaded.contains(r);
                    }));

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
    // The list's "Other" is the chart's: the same items, the same figure, the same words.
    const ExploreRules::Other other = ExploreRules::other(shown, segments, shownFiles_, contents);
    rest_ = other.bytes;
    restText_ = formatBytes(rest_);
    restLabel_ = ExploreRules::otherRowText(other);
    otherHolds_ = ExploreRules::otherHolds(other);
    for (const auto& s : segments) {
        colors.push_back(colorOf(s));
        labels.push_back(ExploreRules::label(s, home.path, roots, rules, restLabel_));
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
        rows.push_back({path, c.bytes, at == ringZero.end() ? grey : colors[at->second],
                        !checked_.empty() && checked_.contains(path), coveredAll});
    }
    chart_.set(std::move(segments), std::move(colors), labels);
    if (rowsPath_ == node_->path)
        rows_.setRows(rows);
    else
        rows_.replaceRows(rows);
    rowsPath_ = node_->path;

    // The breadcrumb.
    QList<KeyedListModel::Row> crumbs;
    for (std::size_t i = 0; i < chain_.size(); ++i) {
        const bool first = i == 0;
        const bool last = i + 1 == chain_.size();
        const QString title =
            first && wholeDisk_ ? QStringLiteral("Whole disk") : ExploreRules::name(chain_[i], home.path, roots);
        const QString back = first && wholeDisk_ ? QStringLiteral("the whole disk") : title;
        crumbs.append(
            {ExploreRules::rowKey(chain_[i]),
             {title, first ? (wholeDisk_ ? QStringLiteral("internaldrive") : QStringLiteral("house")) : QString(),
              last ? QString() : QStringLiteral("Go back to ") + back, last}});
    }
    crumbs_.setRows(std::move(crumbs));

    // The centre.
    mapKey_ = ExploreRules::rowKey(node_->path);
    centreSize_ = formatBytes(shown.root.bytes);
    centreCaption_ = atRoot_ ? (wholeDisk_ ? QStringLiteral("mapped on this disk") : QStringLiteral("your home folder"))
                             : ExploreRules::name(node_->path, home.path, roots);

    // The zoomed folder's walk, keyed by its path: a new key cancels the old walk.
    const bool needsWalk = resolved.known <= 1 && !node_->path.empty();
    if (nodeWalk_ && (!needsWalk || nodeWalkPath_ != node_->path)) {
        nodeWalk_->request_stop();
        nodeWalk_.reset();
        nodeWalkPath_.clear();
    }
    if (needsWalk && !nodeWalk_) startWalk(node_->path);
    loading_ = loadingPaths_.contains(node_->path) || needsWalk || (rootsLoading_ && atRoot_);

    emit mapChanged();
    refreshHover();
    refreshSelection();
}

void ExploreModel::startWalk(std::string path) {
    nodeWalk_.emplace();
    nodeWalkPath_ = path;
    walk(std::move(path), nodeWalk_->get_token());
}

QCoro::Task<> ExploreModel::walk(std::string path, std::stop_token stop) {
    const QPointer guard(this);
    if (!session_) co_return;  // the walks run on the session's queues
    std::string home = homePath();
    // The home folder's real path is never walked as part of another root ("/home" may be a link).
    // Resolving it can block on a slow mount: off the GUI thread, once per home.
    if (!realHome_ || realHome_->first != home) {
        auto resolving = offMain(session_->pickQueue(), [home] {
            std::string resolved;
            if (char* real = ::realpath(home.c_str(), nullptr)) {
                resolved = real;
                std::free(real);
            }
            return resolved;
        });
        std::string resolved = co_await resolving;
        if (!guard || !session_ || stop.stop_requested()) co_return;
        realHome_.emplace(home, std::move(resolved));
    }
    loadingPaths_.insert(path);
    std::vector<std::string> excluded{home};
    if (!realHome_->second.empty()) excluded.push_back(realHome_->second);
    std::int64_t held = node_ && node_->path == path ? node_->bytes : 0;
    auto walking = SizeTreeLoader::subtree(session_->scanQueues(), path, walkDepth, home,
                                           QualityOfService::userInitiated, stop, excluded);
    SizeNode tree = co_await walking;
    if (!guard) co_return;
    loadingPaths_.erase(path);
    if (stop.stop_requested()) {
        scheduleRefresh();
        co_return;
    }
    // A file, or a folder the walker refuses, answers an empty node: keep the size the scan saw.
    if (tree.bytes == 0 && tree.children.empty() && held > 0) tree.bytes = held;
    diskRootStale_ = true;
    walked_->store(std::move(tree));
    scheduleRefresh();
}

QCoro::Task<> ExploreModel::readContents(std::string path) {
    const QPointer guard(this);
    if (!session_) co_return;
    contentsReading_ = path;
    // One listing of the folder, off the GUI thread: a slow mount never holds the window.
    auto reading = offMain(session_->pickQueue(), [path] { return platform::folderEntries(path); });
    auto entries = co_await reading;
    if (!guard || contentsReading_ != path) co_return;
    contentsReading_.clear();
    std::optional<ExploreRules::FolderContents> contents;
    if (entries) {
        contents.emplace();
        contents->folders.insert(entries->folders.begin(), entries->folders.end());
        contents->others = entries->others;
    } else {
        qCInfo(logApp) << "explore: the folder in view could not be listed; its Other says what it may hold";
    }
    contents_.emplace(std::move(path), std::move(contents));
    scheduleRefresh();
}

QCoro::Task<> ExploreModel::loadDiskRoots(std::stop_token stop) {
    const QPointer guard(this);
    const std::string home = homePath();
    if (!walked_->diskRoots()) {
        if (!session_) co_return;
        auto listing = offMain(session_->pickQueue(), [home, base = diskBase_, users = usersFolder_]() {
            return ExploreRules::rootsOutsideHome(Explore::wholeDiskRoots(base, users, home), home);
        });
        auto roots = co_await listing;
        if (!guard || stop.stop_requested()) co_return;
        walked_->setDiskRoots(std::move(roots));
        diskRootStale_ = true;
        scheduleRefresh();
    }
    const auto roots = *walked_->diskRoots();
    for (const auto& root : roots) {
        if (walked_->loaded().contains(root)) continue;
        // One root at a time, never all at once.
        auto walking = walk(root, stop);
        co_await walking;
        if (!guard || stop.stop_requested()) co_return;
    }
}

// ---- hover, focus and keys

int ExploreModel::chartHovered() const {
    const auto& segments = chart_.segments();
    if (hovered_) return *hovered_;
    if (hoveredRow_) return ExploreRules::ringZeroIndex(segments, *hoveredRow_).value_or(-1);
    return -1;
}

QString ExploreModel::litKey() const {
    const auto lit = ExploreRules::lit(hovered_, chart_.segments());
    return lit ? ExploreRules::rowKey(*lit) : QString();
}

void ExploreModel::refreshHover() {
    const auto& segments = chart_.segments();
    std::optional<std::pair<std::optional<std::string>, std::int64_t>> item;
    std::string otherIn;
    if (hovered_ && *hovered_ >= 0 && *hovered_ < int(segments.size())) {
        const auto& s = segments[std::size_t(*hovered_)];
        item.emplace(s.path, s.bytes);
        if (!s.path && s.parent) otherIn = *s.parent;
    } else if (hoveredRow_) {
        const bool hinted =
            hoveredRowAt_ >= 0 && hoveredRowAt_ < rows_.count() && rows_.path(hoveredRowAt_) == *hoveredRow_;
        const int i = hinted ? hoveredRowAt_ : rows_.indexOfPath(*hoveredRow_);
        if (i >= 0) item.emplace(std::string(rows_.path(i)), rows_.row(i).bytes);
    }
    hoverLine_ = ExploreRules::hoverLine(item, rootPath_, atRoot_, node_ ? std::string_view(node_->path) : rootPath_,
                                         otherIn, otherHolds_);
    emit hoverChanged();
}

void ExploreModel::setHovered(std::optional<int> hovered, std::optional<std::string> hoveredRow) {
    hovered_ = hovered;
    hoveredRow_ = std::move(hoveredRow);
    refreshHover();
}

void ExploreModel::pointChart(int index) {
    const std::optional<int> next = index >= 0 ? std::optional(index) : std::nullopt;
    if (next == hovered_) return;
    setHovered(next, hoveredRow_);
}

void ExploreModel::hoverRow(const QString& key, int at) {
    std::optional<std::string> next;
    if (!key.isEmpty()) next = ExploreRules::rowPath(key);
    if (next == hoveredRow_) return;
    hoveredRowAt_ = at;
    setHovered(hovered_, std::move(next));
}

void ExploreModel::setMapFocused(bool focused) {
    if (mapFocused_ == focused) return;
    mapFocused_ = focused;
    emit hoverChanged();
}

void ExploreModel::tapChart(bool centre, int index) {
    if (centre) {
        zoomOut();
        return;
    }
    activate(index);
}

void ExploreModel::activate(int index) {
    const auto& segments = chart_.segments();
    if (index < 0 || index >= int(segments.size()) || !segments[std::size_t(index)].path) return;
    zoom(*segments[std::size_t(index)].path, true);
}

void ExploreModel::chartKey(int key) {
    static const std::map<int, ExploreRules::Key> keys{
        {KeyLeft, ExploreRules::Key::left},    {KeyRight, ExploreRules::Key::right},
        {KeyUp, ExploreRules::Key::up},        {KeyDown, ExploreRules::Key::down},
        {KeyReturn, ExploreRules::Key::enter}, {KeyEscape, ExploreRules::Key::escape}};
    const auto it = keys.find(key);
    if (it == keys.end()) return;
    const auto outcome = ExploreRules::key(it->second, focused_, chart_.segments());
    if (outcome.zoomOut) zoomOut();
    if (outcome.zoom) zoom(*outcome.zoom, true);
    if (outcome.clearFocus) {
        focused_.reset();
        setHovered(std::nullopt, hoveredRow_);
    }
    if (outcome.focus) {
        focused_ = outcome.focus;
        setHovered(outcome.focus, hoveredRow_);
    }
}

void ExploreModel::zoom(std::string target, bool inward) {
    if (shownFiles_.contains(target)) return;  // a file has nothing inside to map
    zoomingIn_ = inward;
    hovered_.reset();
    hoveredRow_.reset();
    refreshHover();
    // The folder changes after the event that asked for it; a model gone by then does nothing.
    QTimer::singleShot(0, this, [this, target = std::move(target)] {
        if (target == rootPath_ && !wholeDisk_)
            path_.reset();
        else
            path_ = target;
        focused_ = mapFocused_ ? std::optional(0) : std::nullopt;
        refresh();
    });
}

void ExploreModel::zoomOut() {
    if (chain_.size() >= 2) zoom(chain_[chain_.size() - 2], false);
}

void ExploreModel::openCrumb(const QString& key) {
    const std::string path = ExploreRules::rowPath(key);
    if (!chain_.empty() && path == chain_.back()) return;
    zoom(path, false);
}

// ---- the list

void ExploreModel::zoomInto(const QString& key) {
    zoom(ExploreRules::rowPath(key), true);
}

void ExploreModel::setCursor(const QString& key) {
    std::optional<QString> next;
    if (!key.isEmpty()) next = key;
    if (next == cursor_) return;
    cursor_ = next;
    emit cursorChanged();
}

bool ExploreModel::listKey(int key) {
    if (key == KeyUp || key == KeyDown) {
        // By index: a list of 100,000 rows makes no key but the one it moves to.
        const auto next =
            ExploreRules::stepCursor(cursor_ ? rows_.indexOf(*cursor_) : -1, rows_.count(), key == KeyDown);
        if (!next) return false;
        const QString nextKey = rows_.key(*next);
        setCursor(nextKey);
        hoverRow(nextKey, *next);
        emit cursorMoved(nextKey);
        return true;
    }
    if (key != KeySpace && key != KeyReturn) return false;
    if (!cursor_) return false;
    const int i = rows_.indexOf(*cursor_);
    if (i < 0) return false;
    if (key == KeyReturn) {
        zoomInto(*cursor_);
        return true;
    }
    const auto row = rows_.row(i);
    if (!refusalOf(std::string(row.path)) && !row.covered) toggle(rows_.key(i));
    return true;
}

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
    if (paths.empty() && node_ && !node_->path.empty()) paths.push_back(node_->path);
    revealNotice_.reveal(files_.data(), std::move(paths));  // one window for them all
}

// ---- ticks

void ExploreModel::tickRow(const std::string& path) {
    rows_.setTicks(rows_.indexOfPath(path), checked_.contains(path),
                   node_ && std::any_of(checked_.begin(), checked_.end(),
                                        [&](const std::string& q) { return ExploreRules::within(node_->path, q); }));
}

void ExploreModel::toggle(const QString& key) {
    const std::string path = ExploreRules::rowPath(key);
    const int i = rows_.indexOf(key);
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
    if (problems_.erase(path)) rows_.notifyRolesChanged(i, {ExploreRows::problem});
    const std::uint64_t token = ++nextToken_;
    const std::int64_t bytes = rows_.row(i).bytes;
    ticks_[path] = Tick{token, bytes};
    tickRow(path);
    refreshSelection();
    check(path, bytes, token);
}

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
        auto item = pickItem(path, bytes);
        if (!item) return std::nullopt;
        struct stat st {};
        const bool repository = item->isDirectory && ::lstat((path + "/.git").c_str(), &st) == 0;
        return Probe{std::move(*item), repository};
    });
    auto probe = co_await probing;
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
        problems_[path] = *refusal;
        qCInfo(logApp) << "explore: the gate refused a tick:" << refusal->c_str();
        const int i = rows_.indexOfPath(path);
        tickRow(path);
        rows_.notifyRolesChanged(i, {ExploreRows::problem});
    } else {
        picks_.insert_or_assign(path, Picked{std::move(probe->item), probe->repository});
    }
    refreshSelection();
}

void ExploreModel::refreshSelection() {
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
    const auto listed = [&](const std::string& p) {
        return std::any_of(submitted.begin(), submitted.end(),
                           [&](const auto& q) { return ExploreRules::within(p, q); });
    };
    std::erase_if(checked_, listed);
    std::erase_if(picks_, [&](const auto& entry) { return listed(entry.first); });
    std::erase_if(ticks_, [&](const auto& entry) { return listed(entry.first); });
    // The zoomed folder went with the move: show what held it.
    if (path_) {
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
