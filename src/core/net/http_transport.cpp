// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/net/http_transport.h"

#include <QCoro/QCoroNetworkReply>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <memory>

#include "support/path_text.h"

namespace quillmoor {

namespace {

// Sends one HTTP request through Qt and hands back a response or a failure as a value. The address
// is checked before anything is sent, then the coroutine suspends until the reply finishes.
// Meanwhile the redirect and size handlers may abort the reply, noting the reason in shared flags
// that are read before the reply's own error. Header lookups ignore ASCII case and return the
// first match.
std::optional<std::string> findHeader(const HttpHeaders& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringASCIICase(key, name)) return value;
    }
    return std::nullopt;
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
    // A missing port is replaced by the scheme's default, so an https address without a port
    // equals the same one with port 443.
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
               b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

// Qt reports 4xx and 5xx answers as reply errors; those are still complete HTTP replies.
bool isHttpStatusError(QNetworkReply::NetworkError error) {
    const int code = static_cast<int>(error);
    // Relies on Qt numbering content errors and server errors as two unbroken ranges. Status 400
    // is the odd one out, reported as ProtocolInvalidOperationError.
    return (code >= QNetworkReply::ContentAccessDenied && code <= QNetworkReply::UnknownContentError) ||
           error == QNetworkReply::ProtocolInvalidOperationError ||
           (code >= QNetworkReply::InternalServerError && code <= QNetworkReply::UnknownServerError);
}

HttpFailure failure(HttpFailure::Kind kind, std::string detail) {
    return HttpFailure{kind, std::move(detail)};
}

// The parameters are taken by value because they live in the coroutine's frame; references could
// dangle once it suspends.
QCoro::Task<HttpResult> sendWithQt(HttpTransport::Options options, HttpRequest request) {
    const QUrl url(QString::fromStdString(request.url), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        co_return failure(HttpFailure::Kind::other, "The address is not a valid URL.");
    if (!isSecureAddress(request.url))
        co_return failure(HttpFailure::Kind::other, "Plain HTTP is refused except to this computer.");

    QNetworkRequest qtRequest(url);
    for (const auto& [name, value] : request.headers) {
        // Setting the same name twice replaces the earlier value, so the last duplicate in the
        // request wins.
        qtRequest.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    }
    // A User-Agent given with the request takes precedence over the transport's.
    if (!options.userAgent.empty() && !request.header("User-Agent")) {
        qtRequest.setRawHeader("User-Agent", QByteArray::fromStdString(options.userAgent));
    }
    const auto timeout = std::min(request.timeout, options.timeout);
    // The shorter of the two limits applies. It is raised to at least 1 ms because Qt takes 0 as
    // "no timeout".
    qtRequest.setTransferTimeout(static_cast<int>(std::max<std::chrono::milliseconds::rep>(1, timeout.count())));
    // Under this policy Qt holds each redirect until redirectAllowed is emitted, which lets the
    // handler below judge the target first.
    qtRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    // A sixth redirect ends the reply with an error that is returned as a network failure.
    qtRequest.setMaximumRedirectsAllowed(5);
    qtRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    qtRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    qtRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    qtRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);

    bool carriesCredential = false;
    for (const auto& header : request.headers)
        carriesCredential = carriesCredential || isCredentialHeader(header.first);

    // A fresh manager per request keeps nothing between requests and may be used on any thread.
    // It is deleted through the event loop: the reply is still emitting `finished` when we resume.
    auto* manager = new QNetworkAccessManager;
    // Runs on each way out of the coroutine. The manager is the reply's parent, so the reply goes
    // with it and needs no guard of its own.
    std::unique_ptr<QNetworkAccessManager, void (*)(QNetworkAccessManager*)> managerGuard(
        manager, [](QNetworkAccessManager* m) { m->deleteLater(); });

    QNetworkReply* reply = manager->sendCustomRequest(qtRequest, QByteArray::fromStdString(request.method),
                                                      QByteArray::fromStdString(request.body));

    // Shared with the signal handlers below, which run on this thread while we are suspended.
    struct Flags {
        bool refusedRedirect = false;
        bool tooLarge = false;
    };
    // The handlers hold their own share, so the flags stay valid if a signal arrives after the
    // coroutine has ended but before the reply is deleted.
    auto flags = std::make_shared<Flags>();
    const std::int64_t cap = options.maxBodyBytes;
    QObject::connect(reply, &QNetworkReply::redirected, reply,
                     [reply, url, carriesCredential, flags](const QUrl& target) {
                         // A redirect target may be relative, so it is resolved before its scheme
                         // and host are compared.
                         const QUrl next = reply->url().resolved(target);
                         // A request that began with https must stay on https. One that began with
                         // http on this computer may move to another local address or to https.
                         const bool downgrade =
                             (url.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https")) ||
                             !isSecureAddress(next.toString().toStdString());
                         // With a credential the target must share the first request's origin: a
                         // move from local port 80 to 8080 is allowed without one and refused with
                         // one.
                         if (downgrade || (carriesCredential && !sameOrigin(url, next))) {
                             // Set before the abort, since aborting emits finished and the resumed
                             // coroutine must find the reason.
                             flags->refusedRedirect = true;
                             reply->abort();
                             return;
                         }
                         emit reply->redirectAllowed();
                     });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, cap, flags] {
        // Nothing is read before the reply finishes, so the bytes available are the whole body so
        // far. A body of exactly the cap passes.
        if (reply->bytesAvailable() > cap) {
            flags->tooLarge = true;
            reply->abort();
        }
    });

    co_await qCoro(reply).waitForFinished();

    // An aborted reply also carries a cancellation error, so testing the flags later would report
    // a refusal as a network failure.
    if (flags->refusedRedirect)
        co_return failure(HttpFailure::Kind::other, "A redirect to another origin was refused.");
    if (flags->tooLarge) co_return failure(HttpFailure::Kind::other, "The reply is larger than allowed.");

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // A 404 passes through as a response with its status and body; an error without an HTTP
    // status, such as a failed connection, does not.
    if (error != QNetworkReply::NoError && !(status.isValid() && isHttpStatusError(error))) {
        co_return failure(HttpFailure::Kind::network, reply->errorString().toStdString());
    }
    const QByteArray body = reply->readAll();
    // Checks the complete body, as the handler judged only what had arrived at each readyRead.
    if (body.size() > cap) co_return failure(HttpFailure::Kind::other, "The reply is larger than allowed.");

    HttpResponse response;
    response.status = status.isValid() ? status.toInt() : 0;
    response.body = body.toStdString();
    for (const auto& [name, value] : reply->rawHeaderPairs())
        response.headers.emplace_back(name.toStdString(), value.toStdString());
    co_return response;
}

}  // namespace

std::optional<std::string> HttpRequest::header(std::string_view name) const {
    return findHeader(headers, name);
}

std::optional<std::string> HttpResponse::header(std::string_view name) const {
    return findHeader(headers, name);
}

// Decides which requests are bound to their origin on redirects; a new credential header must be
// added here for that rule to cover it.
bool isCredentialHeader(std::string_view name) {
    return equalsIgnoringASCIICase(name, "apikey") || equalsIgnoringASCIICase(name, "Authorization");
}

bool isSecureAddress(std::string_view text) {
    const QUrl url(QString::fromStdString(std::string(text)), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    if (scheme != QLatin1String("http")) return false;
    const QString host = url.host().toLower();
    // Names are not resolved: apart from "localhost", only a literal loopback IP passes. Any other
    // name yields a null QHostAddress, which is not loopback.
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

std::string appendPathComponent(std::string_view base, std::string_view name) {
    std::string url(base);
    // Exactly one slash is added when the base lacks one, so an empty base with "v1" gives "/v1".
    // The name is appended as it is, without escaping.
    if (url.empty() || url.back() != '/') url += '/';
    url += name;
    return url;
}

HttpTransport HttpTransport::live(Options options) {
    // Each call copies the options into its coroutine, so the transport can be called repeatedly
    // and need not outlive a request.
    return HttpTransport{
        [options = std::move(options)](HttpRequest request) { return sendWithQt(options, std::move(request)); }};
}

}  // namespace quillmoor
