// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QTemporaryDir>

#include "test_support/remove_tree.h"

namespace quillmoor::test {

// A QTemporaryDir that goes whole when it goes: QTemporaryDir's own removal stops at a folder a
// test made read-only and at a name that is not UTF-8, and leaves the folder behind.
class TempFolder : public QTemporaryDir {
public:
    using QTemporaryDir::QTemporaryDir;
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        if (isValid()) removeTree(QFile::encodeName(path()).toStdString());
    }
};

}  // namespace quillmoor::test
