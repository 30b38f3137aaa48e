// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/alerts/trashed_app_watcher.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "app/components/files/folder_watch.h"
#include "app/components/text/key_text.h"
#include "core/apps/background_policies.h"
#include "core/storage/app_bundle_scanner.h"
#include "platform/flatpak.h"
#include "platform/folder_listing.h"
#include "platform/trash_entries.h"
#include "support/path_text.h"
#include "support/queued_call.h"

namespace quillmoor {

namespace {

// The names ending in ".app" among the folder's entries (hidden ones included); none when the
// folder cannot be read.
std::set<std::string> apps(const std::string& folder) {
    std::set<std::string> out;
    // A name that is exactly ".app" has four characters and is left out: there is no app name in
    // front of the ending.
    for (auto& name : platform::entryNames(folder)) {
        if (name.size() > 4 && name.ends_with(".app")) out.insert(std::move(name));
    }
    return out;
}

bool isFolder(const std::string& path) {
    return platform::isRealFolder(path);
}

}  // namespace

// Every queued task holds this through a shared_ptr, so a pass can finish even if the watcher
// object goes meanwhile. The constructor fills in the first three fields before any task is
// queued; after that the serial queue orders all access, so there is no lock.
struct TrashedAppWatcher::State {
    struct Gone {
        Date at;
        std::string name;    // the Flatpak app's name when it was installed
        std::string folder;  // "<root>/<id>"
    };

    Places places;
    std::function<void(Trashed)> onTrashed;
    std::function<Date()> now;
    std::map<std::string, std::set<std::string>> present;                // app folder -> ".app" names
    std::map<std::string, Date> vanished;                                // ".app" name -> when it left
    std::map<std::string, std::map<std::string, std::string>> flatpaks;  // root -> id -> name
    std::map<std::string, Gone> flatpaksGone;                            // id -> when it left
    std::vector<Launcher> launchers;                                     // still in place
    std::map<std::string, std::pair<Date, Launcher>> launchersGone;      // path -> when it left

    // Only sets the baseline that the first pass is compared with. Nothing is noted as gone here,
    // so an app removed before the snapshot is not reported.
    void snapshot() {
        for (const auto& folder : places.folders) present[folder] = apps(folder);
        for (const auto& root : places.flatpakRoots) flatpaks[root] = installed(root);
    }

    // Whether the launcher's program is gone; if so, it is noted as having left at `at`.
    bool noteIfGone(const Launcher& launcher, Date at) {
        struct stat status {};
        // lstat does not follow links, so a launcher that is a symbolic link counts as present
        // even when its target is missing.
        if (::lstat(launcher.path.c_str(), &status) == 0) return false;
        launchersGone[launcher.path] = {at, launcher};
        return true;
    }

    static std::map<std::string, std::string> installed(const std::string& root) {
        std::map<std::string, std::string> out;
        for (auto& app : platform::flatpakApps(root)) out.emplace(std::move(app.id), std::move(app.name));
        return out;
    }

    bool stillInstalled(const std::string& id) const {
        for (const auto& [root, ids] : flatpaks) {
            if (ids.contains(id)) return true;
        }
        return false;
    }

    // The order matters: first note what left since the last pass, then forget what is too old,
    // then pair. All departures found in one pass share the time `at`, so a fresh one has age 0
    // and survives the expiry, while a stale one is dropped before it can be paired. With the 60 s
    // window, an entry noted at second 0 is still paired at second 60 and gone at second 61.
    void pass() {
        const Date at = now();
        for (const auto& folder : places.folders) {
            std::set<std::string> current = apps(folder);
            for (const auto& name : present[folder]) {
                if (!current.contains(name)) vanished[name] = at;
            }
            // The new listing becomes the baseline, so one departure is noted in one pass and not
            // again in the next.
            present[folder] = std::move(current);
        }
        for (const auto& root : places.flatpakRoots) {
            auto current = installed(root);
            for (const auto& [id, name] : flatpaks[root]) {
                if (!current.contains(id)) flatpaksGone[id] = Gone{at, name, joinPath(root, id)};
            }
            flatpaks[root] = std::move(current);
        }
        // The predicate has a side effect: a launcher whose file is gone moves from the followed
        // list to `launchersGone` in the same step.
        std::erase_if(launchers, [this, at](const Launcher& launcher) { return noteIfGone(launcher, at); });
        std::erase_if(vanished, [at](const auto& entry) { return at.since(entry.second) > TrashPairing::window; });
        std::erase_if(launchersGone,
                      [at](const auto& entry) { return at.since(entry.second.first) > TrashPairing::window; });
        std::erase_if(flatpaksGone,
                      [at](const auto& entry) { return at.since(entry.second.at) > TrashPairing::window; });
        pairBundles(at);
        pairLaunchers(at);
        pairFlatpaks(at);
    }

    // A launcher app's file that left its place and arrived in the Trash under the same name
    // within the window: the newest such item.
    void pairLaunchers(Date at) {
        if (launchersGone.empty()) return;
        const std::vector<platform::TrashedItem> items = platform::trashedItems(places.trash);
        // With an empty Trash the entries stay pending, since the item may arrive before a later
        // pass.
        if (items.empty()) return;
        const auto entries = TrashPairing::entries(items);
        for (auto it = launchersGone.begin(); it != launchersGone.end();) {
            const auto& [left, launcher] = it->second;
            const std::string name(lastComponent(launcher.path));
            // Launchers are matched one at a time because they are keyed by path while the Trash
            // knows only file names: two in different folders may share a name and would collide
            // in a single map.
            if (TrashPairing::match({{name, left}}, entries, at).empty()) {
                ++it;
                continue;
            }
            const platform::TrashedItem* item = nullptr;
            for (const auto& candidate : items) {
                const Date changed = Date::fromUnix(static_cast<double>(candidate.changed));
                // The difference may have either sign: `left` is when a pass noticed the
                // departure, not when the file moved. A file trashed at second 10 and noticed at
                // second 11 gives -1.
                if (candidate.originalName != name || std::fabs(changed.since(left)) > TrashPairing::window) continue;
                if (!item || candidate.changed >= item->changed) item = &candidate;
            }
            if (item) onTrashed(Trashed{launcher.id, launcher.name, item->path, true});
            // Erased whether or not an item was picked, so a matched launcher is reported at most
            // once. `left` and `launcher` refer into this entry and must not be used after this
            // line.
            it = launchersGone.erase(it);
        }
    }

    void pairBundles(Date at) {
        if (vanished.empty()) return;
        const std::vector<platform::TrashedItem> items = platform::trashedItems(places.trash);
        if (items.empty()) return;
        for (const auto& name : TrashPairing::match(vanished, TrashPairing::entries(items), at)) {
            // Copied before the erase, because the search below still needs the time.
            const Date left = vanished[name];
            vanished.erase(name);
            // The newest folder of that name that arrived within the window is the one that left
            // (to the nanosecond: an older namesake may have come in the same second).
            const platform::TrashedItem* item = nullptr;
            timespec newest{};
            for (const auto& candidate : items) {
                const Date changed = Date::fromUnix(static_cast<double>(candidate.changed));
                struct stat status {};
                // Plain files and symbolic links that carry the name are passed over: only a real
                // folder can be the bundle. The same lstat supplies the precise change time used
                // below.
                if (candidate.originalName != name || std::fabs(changed.since(left)) > TrashPairing::window ||
                    ::lstat(candidate.path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
                    continue;
                const timespec ctime = status.st_ctim;
                // Two namesakes that arrived at 100.2 s and 100.7 s share the second 100, so the
                // nanoseconds decide for the later one.
                if (!item || ctime.tv_sec > newest.tv_sec ||
                    (ctime.tv_sec == newest.tv_sec && ctime.tv_nsec >= newest.tv_nsec)) {
                    item = &candidate;
                    newest = ctime;
                }
            }
            if (!item) continue;
            const platform::PlistValue info = AppBundleScanner::info(item->path);
            const auto bundleID = info.string("CFBundleIdentifier");
            // A report must carry an identifier. The name has already left `vanished`, so a bundle
            // without one is not tried again.
            if (!bundleID || bundleID->empty()) continue;
            onTrashed(Trashed{*bundleID, TrashPairing::appName(info.string("CFBundleName"), name), item->path});
        }
    }

    void pairFlatpaks(Date at) {
        if (flatpaksGone.empty()) return;
        std::map<std::string, Date> gone;
        std::set<std::string> withData;
        for (const auto& [id, entry] : flatpaksGone) {
            gone.emplace(id, entry.at);
            // The data folder is the second half of the evidence, in place of an item in the
            // Trash. An app removed together with its data is left out here.
            if (isFolder(places.home + "/.var/app/" + id)) withData.insert(id);
        }
        for (const auto& id : TrashPairing::matchFlatpak(gone, withData, at)) {
            // A copy, since the erase on the next line destroys the entry whose name and folder
            // the report needs.
            const Gone entry = flatpaksGone[id];
            flatpaksGone.erase(id);
            // `flatpaks` was refreshed for every root earlier in this pass, so an id that left one
            // root and now shows up in another is found here and dropped without a report.
            if (stillInstalled(id)) continue;  // moved between installations, not removed
            const std::optional<std::string> name = entry.name;
            onTrashed(Trashed{id, TrashPairing::appName(name, id), entry.folder});
        }
    }

    // Built as a set, so several launchers in one folder, or several missing folders with the same
    // parent, ask for one watch.
    std::vector<std::string> watchList() const {
        std::set<std::string> out;
        for (const auto& folder : places.folders) out.insert(watchableFolder(folder));
        // A launcher app leaves the folder it lives in.
        for (const auto& launcher : launchers) out.insert(watchableFolder(std::string(parentPath(launcher.path))));
        // Both halves of the Trash are watched because an item and its ".trashinfo" are written
        // separately, and pairing needs the two.
        out.insert(watchableFolder(places.trash + "/info"));
        out.insert(watchableFolder(places.trash + "/files"));
        for (const auto& [root, ids] : flatpaks) {
            out.insert(watchableFolder(root));
            // Removing an app unlinks its "current" first; its own folder tells.
            for (const auto& [id, name] : ids) out.insert(joinPath(root, id));
        }
        out.erase(std::string());
        return {out.begin(), out.end()};
    }
};

TrashedAppWatcher::TrashedAppWatcher(Places places, std::function<void(Trashed)> onTrashed, std::function<Date()> now,
                                     QObject* parent)
    : QObject(parent), state_(std::make_shared<State>()) {
    state_->places = std::move(places);
    state_->onTrashed = std::move(onTrashed);
    state_->now = std::move(now);
    coalesce_.setSingleShot(true);
    coalesce_.setInterval(latencyMs);
    connect(&coalesce_, &QTimer::timeout, this, &TrashedAppWatcher::changed);
    const auto soon = [this] {
        // The running timer is not restarted, so a steady stream of events cannot put the pass
        // off. Events at 0, 0.3 and 0.9 s lead to one pass at 1.0 s; restarting would push it to
        // 1.9 s.
        if (!coalesce_.isActive()) coalesce_.start();
    };
    connect(&files_, &QFileSystemWatcher::directoryChanged, this, soon);
    connect(&files_, &QFileSystemWatcher::fileChanged, this, soon);
}

TrashedAppWatcher::~TrashedAppWatcher() = default;

void TrashedAppWatcher::start() {
    // A second snapshot would replace the baseline and lose departures that no pass has seen yet.
    if (started_) return;
    started_ = true;
    auto state = state_;
    // The task captures the guard and the state, not `this`. It only hands the guard on and never
    // reads it on the queue.
    queue_.async([guard = QPointer(this), state] {
        state->snapshot();
        rewatch(guard, *state);
    });
}

void TrashedAppWatcher::changed() {
    auto state = state_;
    queue_.async([guard = QPointer(this), state] {
        state->pass();
        rewatch(guard, *state);
    });
}

void TrashedAppWatcher::setLaunchers(std::vector<Launcher> launchers) {
    auto state = state_;
    queue_.async([guard = QPointer(this), state, launchers = std::move(launchers)] {
        // One that left before the new list was made is still paired with the Trash.
        const Date at = state->now();
        // Launchers are compared by id, name and path, so one that was merely renamed in the
        // inventory also counts as missing from the new list; noteIfGone then finds its file in
        // place and notes nothing.
        for (const auto& old : state->launchers)
            if (std::find(launchers.begin(), launchers.end(), old) == launchers.end()) state->noteIfGone(old, at);
        state->launchers = launchers;
        rewatch(guard, *state);
    });
}

void TrashedAppWatcher::rewatch(const QPointer<TrashedAppWatcher>& guard, const State& state) {
    // The guard is read on the GUI thread: the watcher may be gone by then.
    if (auto* app = QCoreApplication::instance())
        postQueued(app, [guard, paths = state.watchList()] {
            if (guard) guard->watch(paths);
        });
}

void TrashedAppWatcher::watch(const std::vector<std::string>& paths) {
    QStringList wanted;
    // The full list is passed each time, not the changes since the last one.
    for (const auto& path : paths) wanted << keyText(path);
    watchOnly(files_, wanted);
}

}  // namespace quillmoor
