// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/file_manager.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QPointer>

#include "support/log.h"

namespace quillmoor::platform {

QUrl fileUrl(const std::string& path) {
    if (path.empty() || path.front() != '/') return {};
    // Percent-encoding the raw bytes keeps names that are not UTF-8 exact, where a QString would
    // have replaced them; "/" stays the separator.
    const QByteArray encoded = QByteArray::fromStdString(path).toPercentEncoding("/");
    return QUrl::fromEncoded("file://" + encoded, QUrl::StrictMode);
}

DBusFileManager::DBusFileManager(QDBusConnection bus, OpenUrl openUrl, QObject* parent)
    : FileManager(parent), bus_(std::move(bus)), openUrl_(std::move(openUrl)) {
    if (!openUrl_) openUrl_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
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
    if (openUrl_(folder)) co_return Shown::folderOpened;
    qCWarning(logPlatform) << "reveal: the folder could not be opened either";
    co_return Shown::failed;
}

}  // namespace quillmoor::platform
