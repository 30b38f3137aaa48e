// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Showing a file in the desktop's file manager ("Reveal in Files").
//
// `FileManager` is the interface the screens call; `DBusFileManager` asks the file manager over
// org.freedesktop.FileManager1.ShowItems to open the item's folder with the item selected, and
// where no file manager answers, opens the item's parent folder with the desktop's default
// handler, whose answer it waits for: a handler that starts and then fails (xdg-open with nothing
// to open folders) is a failure, never a folder said to be open. Paths travel only as file:// URLs
// made from their exact bytes: never through a shell, never re-encoded (a name that is not UTF-8
// still names the same file).
//
// Thread: GUI thread.

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QObject>
#include <QUrl>
#include <chrono>
#include <functional>
#include <string>

namespace quillmoor::platform {

// The file:// URL of an absolute path, byte for byte (each byte outside the URL's unreserved set
// percent-encoded); an empty URL for an empty or relative path.
QUrl fileUrl(const std::string& path);

// Opens `url` with `program` (the desktop's opener, xdg-open) and waits for its answer: true when
// it exits with status 0, or is still running after `grace` (a handler that stays in the
// foreground while its window is open; it goes on after this returns, and outlives the app);
// false when it cannot be started, exits with another status or is killed. Its output is dropped.
QCoro::Task<bool> openWith(QString program, QUrl url, std::chrono::milliseconds grace = std::chrono::seconds(3));

// `url` through xdg-open when it is on the PATH (openWith), else Qt's own opener, which can only
// say whether it started one.
QCoro::Task<bool> openWithDesktop(QUrl url);

class FileManager : public QObject {
    Q_OBJECT
public:
    enum class Shown { selected, folderOpened, failed };

    using QObject::QObject;

    // Shows `path` in the file manager; what could be done, never an error thrown.
    virtual QCoro::Task<Shown> reveal(std::string path) = 0;
};

class DBusFileManager final : public FileManager {
    Q_OBJECT
public:
    static constexpr const char* service = "org.freedesktop.FileManager1";
    static constexpr const char* path = "/org/freedesktop/FileManager1";
    static constexpr int timeoutMs = 5000;

    // Opens a URL with the desktop's default handler and says whether it did (openWithDesktop in
    // the app).
    using OpenUrl = std::function<QCoro::Task<bool>(QUrl)>;

    explicit DBusFileManager(QDBusConnection bus = QDBusConnection::sessionBus(), OpenUrl openUrl = {},
                             QObject* parent = nullptr);

    QCoro::Task<Shown> reveal(std::string path) override;

private:
    QDBusConnection bus_;
    OpenUrl openUrl_;
};

}  // namespace quillmoor::platform
