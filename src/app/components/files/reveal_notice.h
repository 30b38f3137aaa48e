// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// "Reveal in Files" that could not show anything: with no file manager answering and nothing that
// opens folders, the click would otherwise do nothing at all. Each screen that reveals holds one
// `RevealNotice`, runs its reveals through it, and shows its one line in the screen's own strip
// (`RevealStrip.qml`), where the reveal was asked.
//
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QTimer>
#include <chrono>
#include <string>

#include "platform/gui/file_manager.h"

namespace quillmoor {

// The line shown after a failed reveal, naming the item's last path component.
QString revealFailureText(const std::string& path);

class RevealNotice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A screen's view model holds its RevealNotice")
    Q_PROPERTY(QString text READ text NOTIFY textChanged)

public:
    // Long enough to read a line, short enough not to linger over the next task.
    static constexpr std::chrono::milliseconds shownFor{8000};

    explicit RevealNotice(std::chrono::milliseconds shown = shownFor, QObject* parent = nullptr);

    // Empty while nothing is to be said.
    const QString& text() const { return text_; }
    void reportFailure(const std::string& path);
    Q_INVOKABLE void dismiss();

    // Shows `path` with `files`; when nothing could show it, says so here (and logs it). Nothing
    // without `files`; the answer is dropped when this notice has gone.
    void reveal(platform::FileManager* files, std::string path);

signals:
    void textChanged();

private:
    QString text_;
    QTimer expiry_;
};

}  // namespace quillmoor
