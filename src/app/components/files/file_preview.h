// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The in-app preview of a file or folder (what Quick Look is elsewhere): images and text are
// shown, a file the desktop has a thumbnail of (a video, a PDF) as that thumbnail, anything else
// as a tile with its kind and size.
//
// Reading is careful because the item may be anything the scan met: the final link is never
// followed, only regular files are opened (a FIFO named like a document never blocks), without
// updating their access time, and only a bounded prefix is read (text) or a bounded file decoded
// (images). Paths travel as their exact bytes, percent-encoded where they pass through QML.
//
// `FilePreviewModel` (QML `FilePreviewModel`) inspects off the GUI thread and drops answers for a
// path it no longer shows; `PreviewImageProvider` serves "image://preview/<encoded path>" from a
// loader thread.
//
// Thread: the functions run on any thread; the model on the GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QImage>
#include <QObject>
#include <QQuickImageProvider>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>

#include "app/components/tasks/work_queues.h"
#include "support/dispatch_queue.h"

namespace quillmoor {

struct FilePreview {
    enum class Kind { missing, folder, image, text, other };
    Kind kind = Kind::missing;
    QString typeName;        // "PNG image", "Folder", "Symbolic link"...
    std::int64_t bytes = 0;  // the file's size (0 for folders)
    QString text;            // the start of a text file
    bool truncated = false;  // the text goes on beyond what was read
    std::string thumbnail;   // of kind image: the desktop's thumbnail shown in its place, if any
};

inline constexpr std::size_t previewTextBytes = 64 * 1024;
inline constexpr std::int64_t previewImageBytes = 64LL * 1024 * 1024;

FilePreview inspectFile(const std::string& path);
// The word on the tile of a file that is not shown itself: its extension in capitals
// ("archive.tar.gz" → "GZ"), or "File" when the name has none (".bashrc", "README").
QString fileTileWord(const QString& name);
// The desktop's own thumbnail of the file at `path` (modified at `mtime`, in seconds) in the shared
// thumbnail cache under `cacheHome`: "thumbnails/large" then "thumbnails/normal", named by the MD5
// of the file's URI. "" when there is none, or when it was made for another version of the file
// (its "Thumb::MTime" differs).
std::string sharedThumbnail(const std::string& path, std::int64_t mtime, const std::string& cacheHome);
// The image at `path` scaled to fit `fit` (never enlarged); null when it is not a regular file,
// is larger than `previewImageBytes` or does not decode.
QImage loadPreviewImage(const std::string& path, QSize fit);

class PreviewImageProvider : public QQuickImageProvider {
public:
    PreviewImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

class FilePreviewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The shown item's exact path, percent-encoded; "" shows nothing.
    Q_PROPERTY(QString encodedPath READ encodedPath WRITE setEncodedPath NOTIFY encodedPathChanged)
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString details READ details NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString imageSource READ imageSource NOTIFY changed)
    // The tile's word: "…" while loading, "Folder", or fileTileWord of the name.
    Q_PROPERTY(QString tileWord READ tileWord NOTIFY changed)

public:
    explicit FilePreviewModel(QObject* parent = nullptr);
    ~FilePreviewModel() override;

    QString encodedPath() const { return encodedPath_; }
    void setEncodedPath(const QString& encoded);
    // "loading", "missing", "folder", "image", "text" or "other"; "" with no path.
    QString kind() const;
    QString name() const;
    QString details() const;
    QString text() const { return preview_.text; }
    QString imageSource() const;
    QString tileWord() const;
    // Where the file is read: the queues of the engine's app context unless set (tests).
    void setQueues(WorkQueues* queues) { queues_ = queues; }

signals:
    void encodedPathChanged();
    void changed();

private:
    void apply(FilePreview preview);

    WorkQueues* queues_ = nullptr;

    QString encodedPath_;
    bool loading_ = false;
    FilePreview preview_;
    std::uint64_t generation_ = 0;
};

}  // namespace quillmoor
