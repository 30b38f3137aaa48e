// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The services every screen shares, one set per process (tests build their own). QML reaches them
// as singletons of the Quillmoor module (`Palette`, `Motion`, `Format`); each singleton asks the
// context installed on its engine, so two engines in one process (a light and a dark test run)
// never share or outlive each other's objects, and nothing is global.
//
// Thread: GUI thread. The context must outlive every engine it is installed on.

#include <QJSEngine>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

#include "app/components/files/reveal_notice.h"
#include "app/components/look/motion.h"
#include "app/components/look/palette.h"
#include "app/components/picks/recently_moved.h"
#include "app/components/picks/trash_sound_player.h"
#include "app/components/text/format.h"
#include "app/mascot/mascot_moments.h"
#include "app/mascot/mascot_sprites.h"
#include "app/views/apps/running_apps.h"
#include "platform/gui/appearance_source.h"
#include "platform/gui/file_manager.h"

class QQmlEngine;

namespace quillmoor {

class WalkedTrees;
class LastOpened;
class DuplicatesModel;
class AppIconCache;

class AppContext : public QObject {
    Q_OBJECT
public:
    explicit AppContext(std::unique_ptr<platform::AppearanceSource> appearance, QObject* parent = nullptr);
    ~AppContext() override;

    // The context of the running application: appearance from the desktop's settings portal.
    static std::unique_ptr<AppContext> live();

    // Makes this context the one the engine's singletons come from, the module importable, and the
    // raccoon's cells reachable as "image://mascot/...", previews as "image://preview/...", app
    // icons as "image://appicon/...".
    void install(QQmlEngine& engine);
    // The context installed on `engine`; nullptr (logged) when there is none.
    static AppContext* of(QQmlEngine* engine);

    // What a QML singleton's factory hands out: the object `getter` gives for the context installed
    // on `engine`, owned by C++ (the engine must not delete it); nullptr without a context.
    template <typename T>
    static T* singletonFor(QQmlEngine* engine, T* (AppContext::*getter)() const) {
        auto* context = of(engine);
        if (!context) return nullptr;
        T* object = (context->*getter)();
        QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
        return object;
    }

    platform::AppearanceSource* appearance() const { return appearance_.get(); }
    Palette* palette() const { return palette_.get(); }
    Motion* motion() const { return motion_.get(); }
    Format* format() const { return format_.get(); }
    MascotSprites* mascotSprites() const { return mascotSprites_.get(); }
    MascotMoments* mascotMoments() const { return mascotMoments_.get(); }

    // "Reveal in Files": the desktop's file manager over D-Bus unless a test sets a fake; a reveal
    // that shows nothing puts its line in `revealNotice`.
    platform::FileManager* fileManager() const { return fileManager_.get(); }
    void setFileManager(std::unique_ptr<platform::FileManager> files) { fileManager_->setInner(std::move(files)); }
    RevealNotice* revealNotice() const { return revealNotice_.get(); }

    // Paths moved to the Trash from a screen since the last scan, which every screen drawn from
    // the scan's data leaves out (recently_moved.h); shared by the explore, apps and large-files
    // screens.
    RecentlyMoved* recentlyMoved() const { return recentlyMoved_.get(); }
    // When files were last opened, cached for the large-files screen while no newer scan has
    // finished; tests put one over a scripted lookup in its place.
    LastOpened* lastOpened() const { return lastOpened_.get(); }
    void setLastOpened(std::unique_ptr<LastOpened> lastOpened);
    // The explore screen's walked folders and whole-disk roots, kept while the app runs.
    WalkedTrees* walkedTrees() const { return walkedTrees_.get(); }
    // The duplicates search with its result and the user's choices, kept while the app runs.
    DuplicatesModel* duplicates() const { return duplicates_.get(); }
    // Whether the apps the Apps screen shows are running, with the last answer per app.
    RunningApps* runningApps() const { return runningApps_.get(); }
    // The decoded app icons behind "image://appicon/...", kept while the app runs.
    AppIconCache* appIcons() const { return appIcons_.get(); }
    // The move-to-Trash sound.
    TrashSoundPlayer* trashSound() const { return trashSound_.get(); }
    // The operating system's name (os-release NAME), read once when the live context is made;
    // "Linux" otherwise.
    const QString& systemName() const { return systemName_; }
    void setSystemName(QString name) { systemName_ = std::move(name); }

    // Seconds since the user's last input; none when the desktop cannot tell. Unknown until the
    // application installs the desktop's source.
    using IdleSource = std::function<std::optional<double>()>;
    const IdleSource& idleSource() const { return idleSource_; }
    void setIdleSource(IdleSource source) { idleSource_ = std::move(source); }

private:
    std::unique_ptr<platform::AppearanceSource> appearance_;
    std::unique_ptr<Palette> palette_;
    std::unique_ptr<Motion> motion_;
    std::unique_ptr<Format> format_;
    std::unique_ptr<MascotSprites> mascotSprites_;
    std::unique_ptr<MascotMoments> mascotMoments_;
    std::unique_ptr<RevealNotice> revealNotice_;
    std::unique_ptr<NoticingFileManager> fileManager_;
    std::unique_ptr<RecentlyMoved> recentlyMoved_;
    std::unique_ptr<WalkedTrees> walkedTrees_;
    std::unique_ptr<LastOpened> lastOpened_;
    std::unique_ptr<DuplicatesModel> duplicates_;
    std::unique_ptr<RunningApps> runningApps_;
    std::unique_ptr<TrashSoundPlayer> trashSound_;
    std::shared_ptr<AppIconCache> appIcons_;
    QString systemName_ = QStringLiteral("Linux");
    IdleSource idleSource_ = [] { return std::optional<double>(); };
};

}  // namespace quillmoor
