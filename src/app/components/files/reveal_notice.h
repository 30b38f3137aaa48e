// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// "Reveal in Files" that could not show anything: with no file manager answering and no default
// handler for folders, the click would otherwise do nothing at all. `RevealNotice` (QML singleton)
// holds the one line the main window shows for a while; `NoticingFileManager` is the app context's
// file manager, which passes every reveal to the desktop's and tells the notice when it failed.
//
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <memory>
#include <string>

#include "platform/gui/file_manager.h"

class QQmlEngine;
class QJSEngine;

namespace quillmoor {

// The line shown after a failed reveal, naming the item's last path component.
QString revealFailureText(const std::string& path);

class RevealNotice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    QML_UNCREATABLE("RevealNotice comes from the app context")
    Q_PROPERTY(QString text READ text NOTIFY textChanged)

public:
    // Long enough to read a line, short enough not to linger over the next task.
    static constexpr std::chrono::milliseconds shownFor{8000};

    // No default constructor: Qt 6.4 would make the QML singleton with it instead of create().
    explicit RevealNotice(std::chrono::milliseconds shown, QObject* parent = nullptr);
    static RevealNotice* create(QQmlEngine* qml, QJSEngine* js);

    // Empty while nothing is to be said.
    const QString& text() const { return text_; }
    void reportFailure(const std::string& path);
    Q_INVOKABLE void dismiss();

signals:
    void textChanged();

private:
    QString text_;
    QTimer expiry_;
};

class NoticingFileManager final : public platform::FileManager {
    Q_OBJECT
public:
    NoticingFileManager(std::unique_ptr<platform::FileManager> inner, RevealNotice* notice, QObject* parent = nullptr);

    QCoro::Task<Shown> reveal(std::string path) override;
    void setInner(std::unique_ptr<platform::FileManager> inner) { inner_ = std::move(inner); }

private:
    std::unique_ptr<platform::FileManager> inner_;
    QPointer<RevealNotice> notice_;
};

}  // namespace quillmoor
