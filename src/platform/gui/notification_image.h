// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A picture as a notification carries it in its "image-data" hint: the raw pixels with their
// layout, D-Bus signature (iiibiiay). The server shows it whatever icon theme is installed, so
// the notification has the app's icon also when the program runs from its build folder.

#include <QByteArray>
#include <QDBusArgument>
#include <QImage>
#include <QMetaType>

namespace quillmoor::platform {

struct NotificationImage {
    int width = 0;
    int height = 0;
    int rowStride = 0;
    bool hasAlpha = true;
    int bitsPerSample = 8;
    int channels = 4;
    QByteArray data;  // rows of RGBA, rowStride bytes apart

    // The picture in non-premultiplied RGBA; an empty picture gives an empty one.
    static NotificationImage from(const QImage& image);
    bool isEmpty() const { return data.isEmpty(); }
};

QDBusArgument& operator<<(QDBusArgument& out, const NotificationImage& image);
const QDBusArgument& operator>>(const QDBusArgument& in, NotificationImage& image);

}  // namespace quillmoor::platform

Q_DECLARE_METATYPE(quillmoor::platform::NotificationImage)
