// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/files/reveal_notice.h"

#include "app/components/tasks/guarded_task.h"
#include "support/log.h"
#include "support/path_text.h"

namespace quillmoor {

QString revealFailureText(const std::string& path) {
    std::string_view name(path);
    while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
    if (const auto slash = name.rfind('/'); slash != std::string_view::npos && name.size() > 1)
        name.remove_prefix(slash + 1);
    // Shown, never used to find the file again: a name that is not UTF-8 may show replacement marks.
    const QString shown = displayText(name);
    if (shown.isEmpty()) return QStringLiteral("No file manager could be opened to show the item.");
    return QStringLiteral("No file manager could be opened to show \u201C%1\u201D.").arg(shown);
}

RevealNotice::RevealNotice(std::chrono::milliseconds shown, QObject* parent) : QObject(parent) {
    expiry_.setSingleShot(true);
    expiry_.setInterval(shown);
    connect(&expiry_, &QTimer::timeout, this, &RevealNotice::dismiss);
}

void RevealNotice::reportFailure(const std::string& path) {
    const QString text = revealFailureText(path);
    expiry_.start();
    if (text == text_) return;
    text_ = text;
    emit textChanged();
}

void RevealNotice::dismiss() {
    expiry_.stop();
    if (text_.isEmpty()) return;
    text_.clear();
    emit textChanged();
}

void RevealNotice::reveal(platform::FileManager* files, std::string path) {
    if (!files) return;
    whenAlive(this, files->reveal(path), [this, path](platform::FileManager::Shown shown) {
        if (shown != platform::FileManager::Shown::failed) return;
        qCWarning(logApp) << "reveal: nothing could show the item; telling the user";
        reportFailure(path);
    });
}

}  // namespace quillmoor
