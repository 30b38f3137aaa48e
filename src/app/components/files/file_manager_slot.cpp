// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/files/file_manager_slot.h"

#include <QPointer>

namespace quillmoor {

FileManagerSlot::FileManagerSlot(std::unique_ptr<platform::FileManager> inner, QObject* parent)
    : FileManager(parent), inner_(std::move(inner)) {}

QCoro::Task<platform::FileManager::Shown> FileManagerSlot::reveal(std::vector<std::string> paths) {
    // The file manager may be replaced while a reveal is on its way; the one asked answers.
    const QPointer<platform::FileManager> inner(inner_.get());
    if (!inner) co_return Shown::failed;
    co_return co_await inner->reveal(std::move(paths));
}

}  // namespace quillmoor
