// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A list row's key made from a path: the path itself when it is UTF-8, else its escaped form;
// lossless both ways, so a row keyed by any name finds its file again.

#include <QString>
#include <string>
#include <string_view>

namespace quillmoor {

QString rowKey(std::string_view path);
std::string rowPath(const QString& key);

}  // namespace quillmoor
