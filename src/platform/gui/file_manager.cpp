// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/file_manager.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QCoro/QCoroProcess>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include "support/log.h"

namespace quillmoor::platform {

QUrl fileUrl(const std::string& path) {
    if (path.empty() || path.front() != '/') return {};
    // Percent-encoding the raw bytes keeps names that are not UTF-8 exact, where a QString would
    // have replaced them; "/" stays the separator.
    const QByteArray encoded = QByteArray::fromStdString(path).toPercentEncoding("/");
    return QUrl::fromEncoded("file://" + encoded, QUrl::StrictMode);
}

QCoro::Task<Opened> openWith(QString program, QUrl url, std::chrono::milliseconds limit) {
    if (!QFileInfo(program).isExecutable()) {
        qCWarning(logPlatform) << "open: the desktop's opener is not there";
        co_return Opened::failed;
    }
    // Never parented: the process may outlive this call and the app (a window still open is left
    // alone at quit); it deletes itself once it has ended.
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments({QString::fromLatin1(url.toEncoded())});
    // The null device on each stream leaves the opener with no pipe to the app, so it can go on
    // reading and writing after the app has quit.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    // One wait covers a start that fails too: the process is then no longer running either.
    const bool ended = co_await qCoro(process).waitForFinished(limit);
    // A false wait alone is ambiguous: it comes from a timeout or from a process that did not
    // start. Only one not yet in the NotRunning state is reported as noAnswer; the other case
    // falls through to the error checks.
    if (!ended && process->state() != QProcess::NotRunning) {
        // Deletion waits for the end of the process because destroying a running QProcess kills
        // it.
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        qCWarning(logPlatform) << "open: the desktop's opener has not answered in" << limit.count() << "ms";
        co_return Opened::noAnswer;
    }
    // Deletion happens only once control is back in the event loop, so the process can still be
    // queried below. No co_await may be added after this line without moving it.
    process->deleteLater();
    if (process->error() == QProcess::FailedToStart) {
        qCWarning(logPlatform) << "open: the desktop's opener could not be started:" << process->errorString();
        co_return Opened::failed;
    }
    // Checked before the exit code, which means nothing after a crash.
    if (process->exitStatus() != QProcess::NormalExit) {
        qCWarning(logPlatform) << "open: the desktop's opener was stopped by a signal";
        co_return Opened::failed;
    }
    if (process->exitCode() == 0) co_return Opened::opened;
    qCWarning(logPlatform) << "open: the desktop's opener failed with status" << process->exitCode();
    co_return Opened::failed;
}

QCoro::Task<Opened> openWithDesktop(QUrl url, std::chrono::milliseconds limit) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) co_return QDesktopServices::openUrl(url) ? Opened::opened : Opened::failed;
    co_return co_await openWith(opener, std::move(url), limit);
}

DBusFileManager::DBusFileManager(QDBusConnection bus, OpenUrl openUrl, QObject* parent)
    : FileManager(parent), bus_(std::move(bus)), openUrl_(std::move(openUrl)) {
    // An empty function would throw when called, so the default is filled in here and reveal can
    // call it unchecked.
    if (!openUrl_) openUrl_ = [](QUrl url) { return openWithDesktop(std::move(url)); };
}

QCoro::Task<FileManager::Shown> DBusFileManager::reveal(std::vector<std::string> targets) {
    QStringList urls;
    std::string first;
    for (const auto& target : targets) {
        const QUrl url = fileUrl(target);
        if (url.isEmpty()) {
            qCWarning(logPlatform) << "reveal: not an absolute path";
            continue;
        }
        // Remembers the first usable path, not simply the first given, so the fallback has an
        // absolute path to work from. Rejected paths are skipped without failing the rest.
        if (first.empty()) first = target;
        urls << QString::fromLatin1(url.toEncoded());
    }
    if (urls.isEmpty()) co_return Shown::failed;
    const QPointer self(this);
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                                       QString::fromLatin1(service), QStringLiteral("ShowItems"));
    call << urls << QString();
    // A server that stays silent yields an error reply after timeoutMs, which leads into the
    // fallback just as a missing service does.
    QDBusPendingCall pending = bus_.asyncCall(call, timeoutMs);
    const QDBusMessage reply = co_await pending;
    // The object may be gone after the wait, and the fallback below needs openUrl_.
    if (!self) co_return Shown::failed;
    if (reply.type() == QDBusMessage::ReplyMessage) co_return Shown::selected;

    qCInfo(logPlatform) << "reveal: no file manager answered, opening the folder instead:" << reply.errorName();
    // One window: the first item's folder.
    const auto slash = first.rfind('/');
    // For "/home/a/b.txt" the last slash is at 7 and the folder is "/home/a". For "/b.txt" it is
    // at 0, where the cut would be empty and give an empty URL, so the root is named outright. A
    // slash is always found because fileUrl accepted the path.
    const QUrl folder = fileUrl(slash == 0 ? std::string("/") : first.substr(0, slash));
    switch (co_await openUrl_(folder)) {
        case Opened::opened:
            co_return Shown::folderOpened;
        case Opened::noAnswer:
            qCWarning(logPlatform) << "reveal: what opens folders did not answer";
            co_return Shown::noAnswer;
        case Opened::failed:
            break;
    }
    qCWarning(logPlatform) << "reveal: the folder could not be opened either";
    co_return Shown::failed;
}

}  // namespace quillmoor::platform
