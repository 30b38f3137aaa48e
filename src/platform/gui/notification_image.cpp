// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/notification_image.h"

namespace quillmoor::platform {

// Converts a QImage into the raw pixel layout that a notification carries, and streams that struct
// to and from D-Bus with both operators using one field order.
NotificationImage NotificationImage::from(const QImage& image) {
    if (image.isNull()) return {};
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    NotificationImage out;
    out.width = rgba.width();
    out.height = rgba.height();
    // Taken from the image rather than computed, as it must match the copied rows; a fresh
    // 16-pixel-wide conversion has 64 bytes a row.
    out.rowStride = int(rgba.bytesPerLine());
    // This constructor copies the bytes, so they outlive the local image.
    out.data = QByteArray(reinterpret_cast<const char*>(rgba.constBits()), qsizetype(rgba.sizeInBytes()));
    return out;
}

QDBusArgument& operator<<(QDBusArgument& out, const NotificationImage& image) {
    out.beginStructure();
    // The order gives the signature (iiibiiay) and must match operator>>.
    out << image.width << image.height << image.rowStride << image.hasAlpha << image.bitsPerSample << image.channels
        << image.data;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, NotificationImage& image) {
    in.beginStructure();
    in >> image.width >> image.height >> image.rowStride >> image.hasAlpha >> image.bitsPerSample >> image.channels >>
        image.data;
    in.endStructure();
    return in;
}

}  // namespace quillmoor::platform
