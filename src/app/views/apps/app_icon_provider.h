// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// App icons for QML as "image://appicon/<aarrggbb>/<percent-encoded app path>": found (app_icon_source.h) and
// decoded on worker threads, never on the GUI thread, and kept in a cache limited by bytes that
// lives as long as the app. An app without a readable icon gets our generic app symbol in the
// given colour, so an image never fails (a failed image would warn) and the list keeps its look.
//
//     AppIcon { path: ...; size: 28 }   (AppIcon.qml builds the URL)
//
// Thread: requests arrive on the scene graph's thread; the cache is locked.

#include <QCache>
#include <QColor>
#include <QImage>
#include <QMutex>
#include <QQuickAsyncImageProvider>
#include <memory>
#include <optional>

#include "app/components/tasks/work_queues.h"

namespace quillmoor {

class AppIconCache {
public:
    // About 24 MB of decoded pixels: some 400 icons at 128 px.
    static constexpr int limitKB = 24 * 1024;

    AppIconCache() : cache_(limitKB) {}
    std::optional<QImage> find(const QString& key);
    void insert(const QString& key, const QImage& image);
    int totalKB();

private:
    QMutex mutex_;
    QCache<QString, QImage> cache_;
};

class AppIconProvider : public QQuickAsyncImageProvider {
public:
    // Two decodes at a time, beside the screens' other work.
    static constexpr WorkQueues::Spec queueSpec{"quillmoor.appIcons", DispatchQueue::Kind::concurrent,
                                                QualityOfService::userInitiated, 2};

    // `queues`: the app context's, which outlive the engine that owns the provider.
    AppIconProvider(std::shared_ptr<AppIconCache> cache, WorkQueues& queues)
        : cache_(std::move(cache)), queues_(queues) {}
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

    // The image itself, blocking (what a worker runs; tests call it directly).
    static QImage load(const QString& id, QSize size, AppIconCache& cache);

private:
    std::shared_ptr<AppIconCache> cache_;
    WorkQueues& queues_;
};

// The URL part after "image://appicon/" for an app and the colour of the generic symbol.
QString appIconID(const QString& path, const QColor& fallback);

}  // namespace quillmoor
