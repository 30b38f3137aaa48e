// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/folder_picker.h"

#include <QCoro/QCoroDBusPendingReply>
#include <QCoro/QCoroSignal>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QFileDialog>
#include <QPointer>
#include <QRandomGenerator>

#include "support/log.h"

namespace quillmoor::platform {

namespace {

// Runs the folder choice as a two-step D-Bus exchange, with a modal dialog as the fallback. The
// coroutine subscribes to a Response signal at a predicted path, calls OpenFile, then suspends
// until PortalRequest re-emits that signal as one it can await. The URIs in the answer are
// unpacked by uris and turned into byte paths by pathFromFileUri. A missing bus or a failed call
// ends in pickWithDialog instead.
constexpr const char* portalService = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* chooserInterface = "org.freedesktop.portal.FileChooser";
constexpr const char* requestInterface = "org.freedesktop.portal.Request";

QStringList uris(const QVariant& value) {
    // A string list nested in the results map can arrive still marshalled, and then it has to be
    // streamed out of the QDBusArgument; a value already demarshalled takes the plain conversion
    // below.
    if (value.canConvert<QDBusArgument>()) {
        QStringList list;
        value.value<QDBusArgument>() >> list;
        return list;
    }
    return value.toStringList();
}

// The toolkit's dialog: one folder.
std::optional<std::vector<std::string>> pickWithDialog(const FolderRequest& request) {
    const QString folder =
        QFileDialog::getExistingDirectory(nullptr, request.title, QString::fromStdString(request.startFolder));
    // An empty name is how the dialog reports a cancel, so both ways of picking give nullopt for
    // it.
    if (folder.isEmpty()) return std::nullopt;
    return std::vector<std::string>{QFile::encodeName(folder).toStdString()};
}

}  // namespace

// The bus can only be connected to a slot by its signature, while the coroutine awaits a Qt
// signal; this slot joins the two.
void PortalRequest::onResponse(uint response, const QVariantMap& results) {
    emit answered(response, results);
}

std::optional<std::string> pathFromFileUri(const QString& uri) {
    static const QString scheme = QStringLiteral("file://");
    if (!uri.startsWith(scheme, Qt::CaseInsensitive)) return std::nullopt;
    const QString rest = uri.mid(scheme.size());
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash < 0) return std::nullopt;
    const QString host = rest.left(slash);
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) return std::nullopt;
    // Decoded to bytes and never back through QString, so an escape such as %E9 stays the single
    // byte 0xE9 even though it is not valid UTF-8.
    const QByteArray bytes = QByteArray::fromPercentEncoding(rest.mid(slash).toUtf8());
    // Checked after decoding, because "%00" becomes a NUL only there, and a C file call would cut
    // the path short at it.
    if (bytes.contains('\0')) return std::nullopt;
    return bytes.toStdString();
}

PortalFolderPicker::PortalFolderPicker(QDBusConnection bus) : bus_(std::move(bus)) {}

// The request is taken by value so that it lives in the coroutine frame across the suspensions.
// The picker itself must outlive the task, since bus_ is used again after each resume.
QCoro::Task<std::optional<std::vector<std::string>>> PortalFolderPicker::pick(FolderRequest request) {
    if (!bus_.isConnected()) co_return pickWithDialog(request);
    // The answer comes as a signal on a request object whose path we can tell in advance; the
    // subscription is made before the call so a fast answer is not missed.
    const QString token = QStringLiteral("quillmoor%1").arg(QRandomGenerator::global()->generate());
    // The portal derives the request path from the caller's unique name without its colon and with
    // dots as underscores: ":1.42" becomes "1_42", giving ".../request/1_42/quillmoor123" for the
    // token quillmoor123.
    QString sender = bus_.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString handle = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    PortalRequest waiter;
    bus_.connect(QString::fromLatin1(portalService), handle, QString::fromLatin1(requestInterface),
                 QStringLiteral("Response"), &waiter, SLOT(onResponse(uint, QVariantMap)));
    // Listening from now on, so an answer that comes with the call's reply is not lost.
    auto answering = qCoro(&waiter, &PortalRequest::answered);

    // handle_token must be the same token that went into the handle above, or the portal would
    // answer on another path.
    QVariantMap options{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("accept_label"), request.acceptLabel},
                        {QStringLiteral("modal"), true},
                        {QStringLiteral("multiple"), true},
                        {QStringLiteral("directory"), true}};
    if (!request.startFolder.empty()) {
        // A QByteArray is marshalled as an array of bytes, so a folder name that is not UTF-8 can
        // be sent unchanged.
        QByteArray folder = QByteArray::fromStdString(request.startFolder);
        folder.append('\0');  // the portal takes a NUL-terminated byte string
        options.insert(QStringLiteral("current_folder"), folder);
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                                       QString::fromLatin1(chooserInterface), QStringLiteral("OpenFile"));
    call << QString() << request.title << options;
    QDBusPendingReply<QDBusObjectPath> reply = bus_.asyncCall(call);
    co_await reply;
    if (reply.isError()) {
        qCInfo(logPlatform) << "no file chooser portal, using the folder dialog:" << reply.error().message();
        // The waiter is a local of this coroutine, so its subscription is dropped before the frame
        // goes away.
        bus_.disconnect(QString::fromLatin1(portalService), handle, QString::fromLatin1(requestInterface),
                        QStringLiteral("Response"), &waiter, SLOT(onResponse(uint, QVariantMap)));
        // Ends the listener, which would otherwise wait for ever.
        emit waiter.answered(2, {});
        // Lets the listener finish while the waiter still exists; the values emitted above are
        // discarded.
        co_await answering;
        co_return pickWithDialog(request);
    }
    // An older portal may choose another path; follow the one it names.
    const QString requestPath = reply.value().path();
    // When the paths match, the early subscription is already the right one and stays in place.
    if (requestPath != handle) {
        bus_.disconnect(QString::fromLatin1(portalService), handle, QString::fromLatin1(requestInterface),
                        QStringLiteral("Response"), &waiter, SLOT(onResponse(uint, QVariantMap)));
        bus_.connect(QString::fromLatin1(portalService), requestPath, QString::fromLatin1(requestInterface),
                     QStringLiteral("Response"), &waiter, SLOT(onResponse(uint, QVariantMap)));
    }
    // Suspends for as long as the portal's dialog is open; no timeout applies here.
    const auto answer = co_await answering;
    // By now requestPath is the subscribed path in both cases, whether or not it was switched
    // above.
    bus_.disconnect(QString::fromLatin1(portalService), requestPath, QString::fromLatin1(requestInterface),
                    QStringLiteral("Response"), &waiter, SLOT(onResponse(uint, QVariantMap)));
    const auto& [response, results] = answer;
    if (response != 0) co_return std::nullopt;  // 1: cancelled, 2: ended otherwise
    std::vector<std::string> paths;
    // Keeps the order of the portal's list. An entry that names no local path is left out without
    // failing the rest, so an accepted answer can give fewer paths than URIs.
    for (const QString& uri : uris(results.value(QStringLiteral("uris")))) {
        if (auto path = pathFromFileUri(uri)) {
            paths.push_back(std::move(*path));
        } else {
            qCWarning(logPlatform) << "the file chooser returned a place that is not a local folder; skipped";
        }
    }
    co_return paths;
}

}  // namespace quillmoor::platform
