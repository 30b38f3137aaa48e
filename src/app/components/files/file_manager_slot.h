// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The app context's file manager: hands every reveal to the one set now (the desktop's, or a
// test's fake), so a screen that took the pointer keeps it when the one behind it is replaced.
//
// Thread: GUI thread.

#include <memory>
#include <string>

#include "platform/gui/file_manager.h"

namespace quillmoor {

class FileManagerSlot final : public platform::FileManager {
    Q_OBJECT
public:
    explicit FileManagerSlot(std::unique_ptr<platform::FileManager> inner, QObject* parent = nullptr);

    // Failed without a file manager, or when the one asked goes before it answers.
    QCoro::Task<Shown> reveal(std::vector<std::string> paths) override;
    void setInner(std::unique_ptr<platform::FileManager> inner) { inner_ = std::move(inner); }

private:
    std::unique_ptr<platform::FileManager> inner_;
};

}  // namespace quillmoor
