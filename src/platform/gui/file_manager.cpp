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

QCoro::Task<bool> openWith(QString program, QUrl url, std::chrono::milliseconds grace) {
    if (!QFileInfo(program).isExecutable()) {
        qCWarning(logPlatform) << "open: the desktop's opener is not there";
        co_return false;
    }
    // Never parented: the process may outlive this call and the app (a window still open is left
    // alone at quit); it deletes itself once it has ended.
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments({QString::fromLatin1(url.toEncoded())});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    // One wait covers a start that fails too: the process is then no longer running either.
    const bool ended = co_await qCoro(process).waitForFinished(grace);
    if (!ended && process->state() != QProcess::NotRunning) {
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        co_return true;
    }
    process->deleteLater();
    if (process->error() == QProcess::FailedToStart) {
        qCWarning(logPlatform) << "open: the desktop's opener could not be started:" << process->errorString();
        co_return false;
    }
    if (process->exitStatus() != QProcess::NormalExit) {
        qCWarning(logPlatform) << "open: the desktop's opener was stopped by a signal";
        co_return false;
    }
    if (process->exitCode() == 0) co_return true;
    qCWarning(logPlatform) << "open: the desktop's opener failed with status" << process->exitCode();
    co_return false;
}

QCoro::Task<bool> openWithDesktop(QUrl url) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) co_return QDesktopServices::openUrl(url);
    co_return co_await openWith(opener, std::move(url));
}

DBusFileManager::DBusFileManager(QDBusConnection bus, OpenUrl openUrl, QObject* parent)
    : FileManager(parent), bus_(std::move(bus)), openUrl_(std::move(openUrl)) {
    if (!openUrl_) openUrl_ = openWithDesktop;
}

QCoro::Task<FileManager::Shown> DBusFileManager::reveal(std::string target) {
    const QUrl url = fileUrl(target);
    if (url.isEmpty()) {
        qCWarning(logPlatform) << "reveal: not an absolute path";
        co_return Shown::failed;
    }
    const QPointer self(this);
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                                       QString::fromLatin1(service), QStringLiteral("ShowItems"));
    call << QStringList{QString::fromLatin1(url.toEncoded())} << QString();
    QDBusPendingCall pending = bus_.asyncCall(call, timeoutMs);
    const QDBusMessage reply = co_await pending;
    if (!self) co_return Shown::failed;
    if (reply.type() == QDBusMessage::ReplyMessage) co_return Shown::selected;

    qCInfo(logPlatform) << "reveal: no file manager answered, opening the folder instead:" << reply.errorName();
    const auto slash = target.rfind('/');
    const QUrl folder = fileUrl(slash == 0 ? std::string("/") : target.substr(0, slash));
    if (co_await openUrl_(folder)) co_return Shown::folderOpened;
    qCWarning(logPlatform) << "reveal: the folder could not be opened either";
    co_return Shown::failed;
}

}  // namespace quillmoor::platform
