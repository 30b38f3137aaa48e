// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The free-space poller: the startup volume's name and a current measurement of the home
// folder's volume, refreshed at once and then every 60 s on the continuous clock, even before the
// engine session exists. The tray item and the popover read it; there is one per process.
//
// `disk()` is the session's disk once a session exists and has measured a total of at least 1
// byte, else the poller's own last measurement (absent until the first one). `refresh()` asks the
// session to re-read its disk and falls back to measuring itself while the session has none.
// Observers hear `diskChanged` only on a real change, `volumeChanged` likewise.
//
// The volume name is the root file system's label, else "Computer" (the desktop has no
// "Macintosh HD"). File-system reads run off the GUI thread at utility priority.
//
// Thread: GUI thread.

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/components/disk/volume_name.h"
#include "core/scan/scan_types.h"
#include "support/dispatch_queue.h"

namespace quillmoor {

class ContinuousTimer;
class QuillmoorSession;

class FreeSpace : public QObject {
    Q_OBJECT
public:
    // What the poller needs of the engine session; every member is empty while there is none.
    struct Session {
        std::function<std::optional<DiskInfo>()> disk;  // the session's disk
        std::function<QCoro::Task<>()> refreshDisk;     // re-reads and publishes it
    };
    struct Deps {
        std::string home;
        std::function<DiskInfo(const std::string&)> measure = &DiskInfo::current;
        std::function<std::optional<std::string>()> volumeName;
        std::chrono::milliseconds interval{60'000};
    };
    static constexpr const char* fallbackVolume = fallbackVolumeName;

    explicit FreeSpace(Deps deps, QObject* parent = nullptr);
    ~FreeSpace() override;
    // The running application's: $HOME, the root volume's label, 60 s.
    static std::unique_ptr<FreeSpace> live();

    // Starts the polling loop once; later calls do nothing.
    void start();
    QCoro::Task<> refresh();

    std::optional<DiskInfo> disk() const;
    QString volume() const { return volume_; }
    bool started() const { return started_; }

    // The session, once it exists; call sessionDiskChanged when the session publishes its disk.
    void setSession(Session session);
    void sessionDiskChanged();
    // setSession for the engine's session, following its disk; nullptr lets go of it.
    void follow(QuillmoorSession* session);

signals:
    void diskChanged();
    void volumeChanged();

private:
    QCoro::Task<> poll();
    QCoro::Task<> tick();
    void scheduleNext();
    void setOwn(std::optional<DiskInfo> own);
    void setVolume(const QString& volume);
    void noteDisk();

    Deps deps_;
    Session session_;
    DispatchQueue queue_;
    std::optional<DiskInfo> own_;
    std::optional<DiskInfo> shown_;  // what observers last heard, to notify only on a change
    QString volume_ = QString::fromLatin1(fallbackVolume);
    bool started_ = false;
    std::unique_ptr<ContinuousTimer> timer_;
};

}  // namespace quillmoor
