// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Showing a file in the desktop's file manager ("Reveal in Files").
//
// `FileManager` is the interface the screens call; `DBusFileManager` asks the file manager over
// org.freedesktop.FileManager1.ShowItems, in one request for every item, to open their folders with
// the items selected, and where no file manager answers, opens the first item's parent folder
// (once) with the desktop's default handler, whose answer it waits for: only its own answer says it opened the folder.
// A handler that starts and then fails (xdg-open with nothing to open folders, however long it takes) is a failure, and
// one that never answers is told as such once the wait's bound has passed, never as a folder said to be open. Paths
// travel only as file:// URLs made from their exact bytes: never through a shell, never re-encoded (a name that is not
// UTF-8 still names the same file).
//
// Thread: GUI thread.

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QObject>
#include <QUrl>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace quillmoor::platform {

// The file:// URL of an absolute path, byte for byte (each byte outside the URL's unreserved set
// percent-encoded); an empty URL for an empty or relative path.
QUrl fileUrl(const std::string& path);

// What the desktop's opener answered.
enum class Opened {
    opened,    // it exited with status 0
    failed,    // it could not be started, exited with another status or was killed
    noAnswer,  // it was still running when the wait's bound passed
};

// How long an opener is waited for: a slow one that fails after some seconds still says so; one
// that hangs is given up on.
inline constexpr std::chrono::milliseconds openerAnswerLimit = std::chrono::seconds(15);

// Opens `url` with `program` (the desktop's opener, xdg-open) and waits for its exit, at most
// `limit`. An opener still running then is left to go on (it may be a handler that stays in the
// foreground while its window is open; it outlives the app) and is answered `noAnswer`. Its
// output is dropped.
QCoro::Task<Opened> openWith(QString program, QUrl url, std::chrono::milliseconds limit = openerAnswerLimit);

// `url` through xdg-open when it is on the PATH (openWith), else Qt's own opener, which can only
// say whether it started one.
QCoro::Task<Opened> openWithDesktop(QUrl url, std::chrono::milliseconds limit = openerAnswerLimit);

class FileManager : public QObject {
    Q_OBJECT
public:
    // `noAnswer`: what was asked to show it never said whether it did, within the wait's bound.
    enum class Shown { selected, folderOpened, failed, noAnswer };

    using QObject::QObject;

    // Shows every one of `paths` in the file manager, as one request; what could be done, never
    // an error thrown.
    virtual QCoro::Task<Shown> reveal(std::vector<std::string> paths) = 0;
};

class DBusFileManager final : public FileManager {
    Q_OBJECT
public:
    static constexpr const char* service = "org.freedesktop.FileManager1";
    static constexpr const char* path = "/org/freedesktop/FileManager1";
    static constexpr int timeoutMs = 5000;

    // Opens a URL with the desktop's default handler and says what it answered (openWithDesktop
    // in the app).
    using OpenUrl = std::function<QCoro::Task<Opened>(QUrl)>;

    explicit DBusFileManager(QDBusConnection bus = QDBusConnection::sessionBus(), OpenUrl openUrl = {},
                             QObject* parent = nullptr);

    QCoro::Task<Shown> reveal(std::vector<std::string> paths) override;

private:
    QDBusConnection bus_;
    OpenUrl openUrl_;
};

}  // namespace quillmoor::platform
