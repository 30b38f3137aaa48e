// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// "Reveal in Files" told where it was asked: one request shows one item or many (all selected in
// one window) and gets one line: while the file manager is being asked, a line says the items are
// opening; when nothing could show it (no file manager answering and nothing that
// opens folders, or an opener that never answered) a line says so, as soon as the answer comes;
// a reveal that showed the item leaves nothing behind. Each screen that reveals holds one
// `RevealNotice`, runs its reveals through it, and shows its one line in the screen's own strip
// (`RevealStrip.qml`).
//
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/file_manager.h"

namespace quillmoor {

// The line shown after a failed reveal, naming the item's last path component, or `shownAs` when
// the screen knows the item by another name (an app, not its launcher file).
QString revealFailureText(const std::string& path, const QString& shownAs = {});
// The same for a request of several items: naming their number.
QString revealFailureText(const std::vector<std::string>& paths, const QString& shownAs = {});
// The line shown when what was asked to show the item never answered.
QString revealNoAnswerText(const std::string& path, const QString& shownAs = {});
QString revealNoAnswerText(const std::vector<std::string>& paths, const QString& shownAs = {});
// The line shown while `count` reveals wait for their answer, the newest of them `path`.
QString revealOpeningText(const std::string& path, int count, const QString& shownAs = {});

class RevealNotice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A screen's view model holds its RevealNotice")
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool waiting READ waiting NOTIFY textChanged)

public:
    // Long enough to read a line, short enough not to linger over the next task.
    static constexpr std::chrono::milliseconds shownFor{8000};
    // A file manager that answers at once shows the item without a line flashing up first.
    static constexpr std::chrono::milliseconds openingShownAfter{300};

    explicit RevealNotice(std::chrono::milliseconds shown = shownFor, QObject* parent = nullptr);

    // Empty while nothing is to be said.
    const QString& text() const { return text_; }
    // The line says a reveal is on its way (not a failure).
    bool waiting() const { return waiting_; }
    // A reveal is waiting for its answer, whether or not its line shows yet.
    bool opening() const { return !pending_.empty(); }
    void reportFailure(const std::string& path);
    Q_INVOKABLE void dismiss();

    // Shows `paths` with `files`, in one request; says here that they are opening while the
    // answer is awaited, and when nothing could show them (and logs it). Nothing without `files`
    // or without paths; the answer is dropped when this notice has gone. The lines name a single
    // item `shownAs` when it is given, else by its file name.
    void reveal(platform::FileManager* files, std::vector<std::string> paths, QString shownAs = {});
    void reveal(platform::FileManager* files, std::string path, QString shownAs = {}) {
        reveal(files, std::vector<std::string>{std::move(path)}, std::move(shownAs));
    }

signals:
    void textChanged();

private:
    void say(QString text, bool waiting);
    void showOpening();
    struct Request {
        std::uint64_t id = 0;
        std::vector<std::string> paths;
        QString shownAs;
    };
    void answered(const Request& request, platform::FileManager::Shown shown);

    QString text_;
    bool waiting_ = false;
    std::vector<Request> pending_;  // the requests waiting for their answer, oldest first
    std::uint64_t lastRequest_ = 0;
    bool failedSinceAsked_ = false;  // a failure was said after the newest reveal was asked
    QTimer expiry_;
    QTimer openingDelay_;
};

}  // namespace quillmoor
