// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/files/file_preview.h"

#include <qcoro/qcorotask.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPointer>
#include <QStringDecoder>
#include <algorithm>
#include <cctype>
#include <string_view>

#include "app/app_context.h"
#include "app/components/text/encoded_path.h"
#include "app/components/text/formatters.h"
#include "app/components/text/key_text.h"
#include "platform/quiet_file.h"
#include "platform/support_folder.h"
#include "support/log.h"
#include "support/off_main.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

// Works out what the preview shows for one path and serves the pictures it needs. `inspectFile`
// looks at the item itself, then at a bounded prefix of its content, and settles on the first kind
// that fits: folder, image, text, a cached thumbnail, else a plain tile. `FilePreviewModel` runs
// it on a work queue, keeps the answer and derives its QML strings from it. For an image, the URL
// it gives leads to `PreviewImageProvider`, which opens and decodes the file in a read of its own.
constexpr int largestSide = 2048;

// Up to `limit` bytes from the start of an open file; what could be read.
QByteArray readPrefix(int fd, std::size_t limit) {
    QByteArray data;
    // Sized for the whole limit up front and trimmed at the end, so a shorter file yields just the
    // bytes that came.
    data.resize(qsizetype(limit));
    std::size_t got = 0;
    while (got < limit) {
        const ssize_t n = ::read(fd, data.data() + got, limit - got);
        // A read interrupted by a signal is tried again; end of file and other errors end the loop
        // and keep what was read so far.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += std::size_t(n);
    }
    data.resize(qsizetype(got));
    return data;
}

// "/a/b.txt" gives "b.txt"; a path without a slash is taken whole.
QString baseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return displayText(slash == std::string::npos ? path : path.substr(slash + 1));
}

// Text when it holds no NUL byte and decodes as UTF-8; the last character may be cut off.
std::optional<QString> asText(const QByteArray& data, bool cut) {
    if (data.contains('\0')) return std::nullopt;
    QByteArray body = data;
    if (cut) {
        // Drop a multi-byte character split at the end of what was read.
        int back = 0;
        while (back < 3 && back < body.size() && (uchar(body[body.size() - 1 - back]) & 0xC0) == 0x80) ++back;
        // `back` counts the continuation bytes at the end, and the byte before them is the lead.
        // With E2 82 at the end, `back` is 1 and both bytes go; an ASCII ending loses nothing. A
        // complete multi-byte character at the end is dropped as well, which costs one character
        // of a text already cut.
        if (back < body.size() && (uchar(body[body.size() - 1 - back]) & 0x80)) body.chop(back + 1);
    }
    auto decoder = QStringDecoder(QStringDecoder::Utf8);
    // The decoding happens as the result is converted to QString, so `hasError` must be asked
    // after this line.
    QString text = decoder(body);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

}  // namespace

FilePreview inspectFile(const std::string& path) {
    FilePreview out;
    struct stat st {};
    // `lstat` describes a link itself, not its target. On failure the default kind, `missing`, is
    // the answer.
    if (::lstat(path.c_str(), &st) != 0) return out;
    if (S_ISDIR(st.st_mode)) {
        out.kind = FilePreview::Kind::folder;
        out.typeName = QStringLiteral("Folder");
        return out;
    }
    // From here the item exists, so each later return gives at least a tile with a type name and a
    // size.
    out.kind = FilePreview::Kind::other;
    out.bytes = std::max<std::int64_t>(st.st_size, 0);
    if (S_ISLNK(st.st_mode)) {
        out.typeName = QStringLiteral("Symbolic link");
        return out;
    }
    struct stat opened {};
    const platform::Fd fd = platform::openQuiet(path, &opened);
    if (!fd.valid()) {
        // The item cannot be opened, so its name comes from the earlier `lstat`, whose size is
        // kept too.
        out.typeName = S_ISREG(st.st_mode) ? QStringLiteral("File") : QStringLiteral("Special file");
        return out;
    }
    // Taken again from the opened file, as the path may have come to name another one since
    // `lstat`.
    out.bytes = std::max<std::int64_t>(opened.st_size, 0);
    const QByteArray head = readPrefix(fd.get(), previewTextBytes);
    const QMimeDatabase mimes;
    out.typeName = mimes.mimeTypeForFileNameAndData(baseName(path), head).comment();

    QBuffer buffer;
    buffer.setData(head);
    buffer.open(QIODevice::ReadOnly);
    // Goes by content, not by the file's name. It comes before the text test because an image
    // format written as text, such as XPM, would pass as text too.
    if (!QImageReader::imageFormat(&buffer).isEmpty()) {
        out.kind = FilePreview::Kind::image;
        return out;
    }
    // A file of 100000 bytes gives a head of 65536, so it is cut; one of exactly 65536 bytes is
    // not. An empty file ends up as text with nothing in it.
    const bool cut = out.bytes > std::int64_t(head.size());
    if (auto text = asText(head, cut)) {
        out.kind = FilePreview::Kind::text;
        out.text = std::move(*text);
        out.truncated = cut;
        return out;
    }
    // Last resort for content that is neither image nor text: the kind turns to image only when a
    // thumbnail is found, else it stays `other`.
    if (S_ISREG(opened.st_mode)) {
        out.thumbnail = sharedThumbnail(path, opened.st_mtim.tv_sec, platform::cacheHome());
        if (!out.thumbnail.empty()) out.kind = FilePreview::Kind::image;
    }
    return out;
}

std::string sharedThumbnail(const std::string& path, std::int64_t mtime, const std::string& cacheHome) {
    if (path.empty() || path.front() != '/' || cacheHome.empty()) return {};
    // The URI as the desktop writes it: "file://" and the path's bytes, escaped but for the
    // characters a URI path may hold as they are.
    QByteArray uri = "file://";
    static constexpr std::string_view plain = "-_.!~*'()/:@&=+$,";
    for (const char c : path) {
        const auto u = static_cast<unsigned char>(c);
        // `isalnum` depends on the locale and may accept bytes above 0x7F; the second test keeps
        // those escaped. A space becomes %20, and é in UTF-8 becomes %C3%A9.
        if (std::isalnum(u) && u < 0x80)
            uri += c;
        else if (plain.find(c) != std::string_view::npos)
            uri += c;
        else
            uri += '%' + QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
    }
    const std::string name = QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex().toStdString() + ".png";
    // The larger picture is preferred; an unusable candidate moves on to the next size instead of
    // ending the search.
    for (const char* size : {"large", "normal"}) {
        const std::string candidate = cacheHome + "/thumbnails/" + size + "/" + name;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // Read whole: a writer may put its text after the pixels, where a header read misses it.
        const QImage thumbnail(keyText(candidate), "png");
        if (thumbnail.isNull()) continue;
        const QString made = thumbnail.text(QStringLiteral("Thumb::MTime"));
        // Only a recorded time that differs rules a thumbnail out; one that records none is
        // accepted.
        if (!made.isEmpty() && made.toLongLong() != mtime) continue;
        return candidate;
    }
    return {};
}

QImage loadPreviewImage(const std::string& path, QSize fit) {
    struct stat st {};
    const platform::Fd fd = platform::openQuiet(path, &st);
    // Checked before reading, since the size decides how much memory `readPrefix` sets aside.
    if (!fd.valid() || st.st_size > previewImageBytes) return {};
    QByteArray data = readPrefix(fd.get(), std::size_t(st.st_size));
    // The buffer works on `data` in place, so `data` must outlive the reader.
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // An invalid size means the format did not tell it before decoding; the image is then read at
    // its own size.
    if (size.isValid()) {
        const QSize bound =
            fit.isValid() ? fit.boundedTo(QSize(largestSide, largestSide)) : QSize(largestSide, largestSide);
        // Scaling only goes down: 4000×3000 without a valid `fit` is read as 2048×1536, while
        // 800×600 is left alone.
        if (size.width() > bound.width() || size.height() > bound.height())
            reader.setScaledSize(size.scaled(bound, Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    if (image.isNull()) qCInfo(logApp) << "preview: the image does not decode:" << reader.errorString();
    return image;
}

PreviewImageProvider::PreviewImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image, QQuickImageProvider::ForceAsynchronousImageLoading) {}

QImage PreviewImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    QImage image = loadPreviewImage(decodedPath(id), requestedSize);
    // Reports the size after scaling, not that of the file's own picture.
    if (size) *size = image.size();
    return image;
}

namespace {

// Owned by the app context, not the model: the model is made by QML and goes with its screen,
// which must not wait for a read blocked on a hung mount; several at once, so one such read holds
// up no other preview (a stale answer is dropped by its generation).
const WorkQueues::Spec previewWork{"quillmoor.preview", DispatchQueue::Kind::concurrent,
                                   QualityOfService::userInitiated, 4};

}  // namespace

FilePreviewModel::FilePreviewModel(QObject* parent) : QObject(parent) {}

FilePreviewModel::~FilePreviewModel() = default;

void FilePreviewModel::setEncodedPath(const QString& encoded) {
    if (encoded == encodedPath_) return;
    encodedPath_ = encoded;
    emit encodedPathChanged();
    // Raised on every change, also to an empty path, so an answer still on its way no longer
    // matches. If A was asked as 1 and B as 2, A's answer finds 2 and is dropped.
    const std::uint64_t generation = ++generation_;
    preview_ = {};
    loading_ = !encoded.isEmpty();
    emit changed();
    if (!loading_) return;
    WorkQueues* queues = queues_ ? queues_ : AppContext::queuesFor(this);
    // Without queues the default preview is applied, so the item reads as missing instead of
    // loading for ever.
    if (!queues) {
        apply({});
        return;
    }
    const std::string path = decodedPath(encoded);
    // The lambda captures nothing: its closure is gone once this statement ends, while parameters
    // are copied into the coroutine's frame and last across the wait.
    [](QPointer<FilePreviewModel> self, std::shared_ptr<DispatchQueue> queue, std::string target,
       std::uint64_t asked) -> QCoro::Task<> {
        auto inspecting = offMain(*queue, [target] { return inspectFile(target); });
        FilePreview preview = co_await inspecting;
        // The screen may be gone, or showing another item by now.
        if (!self || self->generation_ != asked) co_return;
        self->apply(std::move(preview));
    }(this, queues->get(previewWork), path, generation);
}

void FilePreviewModel::apply(FilePreview preview) {
    preview_ = std::move(preview);
    loading_ = false;
    emit changed();
}

QString FilePreviewModel::kind() const {
    if (encodedPath_.isEmpty()) return {};
    // Asked before the kind, because `preview_` was reset to `missing` when loading began.
    if (loading_) return QStringLiteral("loading");
    switch (preview_.kind) {
        case FilePreview::Kind::missing:
            return QStringLiteral("missing");
        case FilePreview::Kind::folder:
            return QStringLiteral("folder");
        case FilePreview::Kind::image:
            return QStringLiteral("image");
        case FilePreview::Kind::text:
            return QStringLiteral("text");
        case FilePreview::Kind::other:
            break;
    }
    return QStringLiteral("other");
}

QString FilePreviewModel::name() const {
    return baseName(decodedPath(encodedPath_));
}

QString fileTileWord(const QString& name) {
    const auto dot = name.lastIndexOf(u'.');
    // Covers both no dot (-1) and a leading dot only (0). A name ending in a dot has an empty
    // extension and also gets "File".
    if (dot <= 0) return QStringLiteral("File");
    const QString extension = name.mid(dot + 1);
    return extension.isEmpty() ? QStringLiteral("File") : extension.toUpper();
}

QString FilePreviewModel::tileWord() const {
    if (loading_) return QStringLiteral("\u2026");
    if (preview_.kind == FilePreview::Kind::folder) return QStringLiteral("Folder");
    return fileTileWord(name());
}

QString FilePreviewModel::details() const {
    if (encodedPath_.isEmpty() || loading_) return {};
    if (preview_.kind == FilePreview::Kind::missing) return QStringLiteral("This item is no longer there.");
    QString out = preview_.typeName;
    if (preview_.kind != FilePreview::Kind::folder) out += QStringLiteral(" · ") + formatBytes(preview_.bytes);
    if (preview_.truncated) out += QStringLiteral(" · showing the beginning");
    return out;
}

QString FilePreviewModel::imageSource() const {
    if (loading_ || preview_.kind != FilePreview::Kind::image) return {};
    // The thumbnail is a raw path and needs encoding; `encodedPath_` already is encoded. The free
    // function is qualified because the member of the same name hides it.
    if (!preview_.thumbnail.empty())
        return QStringLiteral("image://preview/") + quillmoor::encodedPath(preview_.thumbnail);
    return QStringLiteral("image://preview/") + encodedPath_;
}

}  // namespace quillmoor
