// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A file's path as QML carries it to the in-app preview and to image URLs: its bytes
// percent-encoded, slashes kept, so that any name (not UTF-8, with "#", "?" or "%") goes through a
// QString and a URL and comes back byte for byte.

#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>

namespace quillmoor {

inline QString encodedPath(std::string_view path) {
    return QString::fromLatin1(
        QByteArray::fromRawData(path.data(), qsizetype(path.size())).toPercentEncoding(QByteArrayLiteral("/")));
}

inline std::string decodedPath(const QString& encoded) {
    return QByteArray::fromPercentEncoding(encoded.toLatin1()).toStdString();
}

}  // namespace quillmoor
