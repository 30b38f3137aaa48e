// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What every screen shares, one set per process (tests build their own): the look (appearance,
// `Colors`, `Motion`, `Format`), the services no screen owns (the file manager, the Trash sound,
// the recently moved paths, the work queues of QML-made objects) and the shelf of the screens'
// stores, which the shell stocks (shell/screen_stores.h): nothing here names a screen. QML reaches
// the look as singletons of the Quillmoor module; each singleton asks the context installed on its
// engine, so two engines in one process (a light and a dark test run) never share or outlive each
// other's objects, and nothing is global.
//
// Thread: GUI thread. The context must outlive every engine it is installed on.

#include <qcoro/qcorotask.h>

#include <QJSEngine>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <typeinfo>

#include "app/components/files/file_manager_slot.h"
#include "app/components/look/motion.h"
#include "app/components/look/palette.h"
#include "app/components/picks/recently_moved.h"
#include "app/components/picks/trash_sound_player.h"
#include "app/components/tasks/work_queues.h"
#include "app/components/text/format.h"
#include "app/store_shelf.h"
#include "platform/gui/appearance_source.h"
#include "platform/gui/file_manager.h"
#include "support/continuous_timer.h"

class QQmlEngine;

namespace quillmoor {

class AppContext : public QObject {
    Q_OBJECT
public:
    explicit AppContext(std::unique_ptr<platform::AppearanceSource> appearance, QObject* parent = nullptr);
    ~AppContext() override;

    // The context of the running application: appearance from the desktop's settings portal.
    static std::unique_ptr<AppContext> live();

    // Makes this context the one the engine's singletons come from, the module importable, previews
    // reachable as "image://preview/...", and runs the shelf's engine hooks (the stores' images).
    void install(QQmlEngine& engine);
    // The context installed on `engine`; nullptr (logged) when there is none.
    static AppContext* of(QQmlEngine* engine);
    // The context of the engine that made `viewModel` (or that a test attached it to), never null.
    // A view model outside any such engine was built wrong: that is logged and ends the process,
    // as a missing store does, since stores of its own would leave the screens disagreeing.
    static AppContext& ofViewModel(QObject* viewModel);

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

    // "Reveal in Files": the desktop's file manager over D-Bus unless a test sets a fake. A screen
    // reveals through its own RevealNotice (reveal_notice.h), which says where it was asked when
    // nothing could show the item.
    platform::FileManager* fileManager() const { return fileManager_.get(); }
    void setFileManager(std::unique_ptr<platform::FileManager> files) { fileManager_->setInner(std::move(files)); }

    // Paths moved to the Trash from a screen since the last scan, which every screen drawn from
    // the scan's data leaves out (recently_moved.h); shared by the explore, apps, large-files and
    // duplicates screens, fed by the session's trashChanged whichever screen moved.
    RecentlyMoved* recentlyMoved() const { return recentlyMoved_.get(); }
    // The screens' stores, put there by the shell; a screen takes its own with store<T>().
    StoreShelf& stores() { return stores_; }
    // The store of type T, never null. A context without it was built wrong (the shell stocks every
    // store a screen takes, shell/screen_stores.h): that is logged and ends the process, since a
    // store made in its place would leave the screens disagreeing.
    template <typename T>
    T* store() const {
        if (T* found = stores_.get<T>()) return found;
        missingStore(typeid(T));
    }
    // The queues of objects QML makes and drops; stopped when the context goes.
    WorkQueues& queues() { return queues_; }
    // The queues of the context of the engine that made `object`; nullptr (logged) for an object
    // no engine with a context made.
    static WorkQueues* queuesFor(QObject* object);
    // The move-to-Trash sound, one for the whole app: every screen's PickFlow plays it after a move
    // and the cleanup screen after a clean that trashed something (playFor); a test sets a player
    // of its own (setPlayer) to hear it.
    TrashSoundPlayer* trashSound() const { return trashSound_.get(); }
    // The operating system's name (os-release NAME), read once when the live context is made;
    // "Linux" otherwise.
    const QString& systemName() const { return systemName_; }
    void setSystemName(QString name) { systemName_ = std::move(name); }

    // The screens' timed waits (the pause before a clean's results): on the continuous clock unless
    // a test sets a sleeper of its own, which then decides when each wait ends.
    using Sleep = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;
    const Sleep& sleep() const { return sleep_; }
    void setSleep(Sleep sleep) { sleep_ = std::move(sleep); }

    // Seconds since the user's last input; none when the desktop cannot tell. Unknown until the
    // application installs the desktop's source.
    using IdleSource = std::function<std::optional<double>()>;
    const IdleSource& idleSource() const { return idleSource_; }
    void setIdleSource(IdleSource source) { idleSource_ = std::move(source); }

    // Seconds on a steady clock, read by the timelines QML-made objects run (the cheer after a
    // clean); a test sets a clock it moves itself, so no check depends on how fast the machine is.
    using SteadyClock = std::function<double()>;
    const SteadyClock& steadyClock() const { return steadyClock_; }
    void setSteadyClock(SteadyClock clock) { steadyClock_ = std::move(clock); }
    // The continuous clock the steady clock is unless a test sets its own.
    static double steadySeconds() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

private:
    [[noreturn]] static void missingStore(const std::type_info& type);

    std::unique_ptr<platform::AppearanceSource> appearance_;
    std::unique_ptr<Palette> palette_;
    std::unique_ptr<Motion> motion_;
    std::unique_ptr<Format> format_;
    std::unique_ptr<FileManagerSlot> fileManager_;
    std::unique_ptr<RecentlyMoved> recentlyMoved_;
    std::unique_ptr<TrashSoundPlayer> trashSound_;
    WorkQueues queues_;
    // Goes before the queues: a store may hand work to them until it goes.
    StoreShelf stores_;
    QString systemName_ = QStringLiteral("Linux");
    IdleSource idleSource_ = [] { return std::optional<double>(); };
    SteadyClock steadyClock_ = &AppContext::steadySeconds;
    Sleep sleep_ = &ContinuousTimer::sleep;
};

}  // namespace quillmoor
