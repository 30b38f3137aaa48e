// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/text/row_key.h"

#include "support/path_text.h"

namespace quillmoor {

QString rowKey(std::string_view path) {
    // Almost every path is plain UTF-8; only the rest pay for the escaped form.
    if (path.find('\0') == std::string_view::npos && isValidUtf8(path))
        return QString::fromUtf8(path.data(), qsizetype(path.size()));
    const Json text = pathToJson(path);
    return QString::fromStdString(text.get<std::string>());
}

std::string rowPath(const QString& key) {
    try {
        return pathFromJson(Json(key.toStdString()), "row");
    } catch (const std::exception&) {
        return key.toStdString();
    }
}

}  // namespace quillmoor
