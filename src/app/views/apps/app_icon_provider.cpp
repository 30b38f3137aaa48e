// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/views/apps/app_icon_provider.h"

#include <QImageReader>
#include <QUrl>

#include "app/components/controls/icons.h"
#include "app/components/text/key_text.h"
#include "app/views/apps/app_icon_source.h"
#include "support/log.h"

namespace quillmoor {

namespace {

// Decodes on a worker thread and hands the image over by a queued signal: the response lives on
// the thread that asked and may be gone (cancelled) before the work ends.
class AppIconJob : public QObject {
    Q_OBJECT
public:
    AppIconJob(QString id, QSize size, std::shared_ptr<AppIconCache> cache)
        : id_(std::move(id)), size_(size), cache_(std::move(cache)) {}

    void run() { emit done(AppIconProvider::load(id_, size_, *cache_)); }

signals:
    void done(const QImage& image);

private:
    QString id_;
    QSize size_;
    std::shared_ptr<AppIconCache> cache_;
};

class AppIconResponse : public QQuickImageResponse {
public:
    void take(const QImage& image) {
        image_ = image;
        emit finished();
    }
    QQuickTextureFactory* textureFactory() const override {
        return QQuickTextureFactory::textureFactoryForImage(image_);
    }

private:
    QImage image_;
};

}  // namespace

std::optional<QImage> AppIconCache::find(const QString& key) {
    QMutexLocker lock(&mutex_);
    if (const QImage* image = cache_.object(key)) return *image;
    return std::nullopt;
}

void AppIconCache::insert(const QString& key, const QImage& image) {
    QMutexLocker lock(&mutex_);
    cache_.insert(key, new QImage(image), int(image.sizeInBytes() / 1024) + 1);
}

int AppIconCache::totalKB() {
    QMutexLocker lock(&mutex_);
    return int(cache_.totalCost());
}

QString appIconID(const QString& path, const QColor& fallback) {
    // No "#": it would start the URL's fragment.
    return fallback.name(QColor::HexArgb).mid(1) + QLatin1Char('/') +
           QString::fromLatin1(QUrl::toPercentEncoding(path));
}

QImage AppIconProvider::load(const QString& id, QSize size, AppIconCache& cache) {
    const int pixels = std::max({size.width(), size.height(), 16});
    const QString key = id + QLatin1Char('@') + QString::number(pixels);
    if (auto hit = cache.find(key)) return *hit;

    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    const QColor fallback(QLatin1Char('#') + id.left(slash));
    const QString path = QUrl::fromPercentEncoding(id.mid(slash + 1).toLatin1());
    QImage image;
    if (const auto file = appIconFile(path.toStdString())) {
        QImageReader reader(keyText(*file));
        reader.setAutoTransform(true);
        if (reader.supportsOption(QImageIOHandler::ScaledSize) && reader.format() == "svg")
            reader.setScaledSize(QSize(pixels, pixels));
        image = reader.read();
        if (image.isNull()) {
            qCInfo(logApp) << "apps: the icon" << file->c_str() << "could not be read:" << reader.errorString();
        } else {
            // In full colour before it is scaled: a 1-bit picture scaled smoothly as it is comes
            // out as black and white noise.
            image.convertTo(QImage::Format_ARGB32_Premultiplied);
            if (image.width() != pixels || image.height() != pixels)
                image = image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
    }
    if (image.isNull()) image = renderIcon(QStringLiteral("app.generic"), fallback, pixels);
    cache.insert(key, image);
    return image;
}

QQuickImageResponse* AppIconProvider::requestImageResponse(const QString& id, const QSize& requestedSize) {
    auto* response = new AppIconResponse;
    auto job = std::make_shared<AppIconJob>(id, requestedSize, cache_);
    QObject::connect(job.get(), &AppIconJob::done, response, &AppIconResponse::take);
    // The queue holds only the job: a decode stuck on a hung disk never holds up the exit.
    // Shared: a stop() of the context's queues meanwhile (at quit) cannot destroy it under this call.
    queues_.get(queueSpec)->async([job] { job->run(); });
    return response;
}

}  // namespace quillmoor

#include "app_icon_provider.moc"
