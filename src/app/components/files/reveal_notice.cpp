// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/files/reveal_notice.h"

#include <algorithm>

#include "app/components/tasks/guarded_task.h"
#include "support/log.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

// The item's last path component as shown, empty when there is none. Shown, never used to find
// the file again: a name that is not UTF-8 may show replacement marks.
QString shownItemName(const std::string& path) {
    // "/srv/data/" loses its trailing slash and gives "data"; "/" alone is kept as it is.
    std::string_view name(path);
    while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
    if (const auto slash = name.rfind('/'); slash != std::string_view::npos && name.size() > 1)
        name.remove_prefix(slash + 1);
    return displayText(name);
}

}  // namespace

QString revealFailureText(const std::string& path, const QString& shownAs) {
    const QString shown = shownAs.isEmpty() ? shownItemName(path) : shownAs;
    if (shown.isEmpty()) return QStringLiteral("No file manager could be opened to show the item.");
    return QStringLiteral("No file manager could be opened to show \u201C%1\u201D.").arg(shown);
}

QString revealNoAnswerText(const std::string& path, const QString& shownAs) {
    const QString shown = shownAs.isEmpty() ? shownItemName(path) : shownAs;
    if (shown.isEmpty()) return QStringLiteral("The file manager did not answer when asked to show the item.");
    return QStringLiteral("The file manager did not answer when asked to show \u201C%1\u201D.").arg(shown);
}

QString revealFailureText(const std::vector<std::string>& paths, const QString& shownAs) {
    if (paths.size() == 1) return revealFailureText(paths.front(), shownAs);
    // The number stands in for the names here, so `shownAs` has no effect unless there is exactly
    // one path.
    return QStringLiteral("No file manager could be opened to show %1 items.").arg(paths.size());
}

QString revealNoAnswerText(const std::vector<std::string>& paths, const QString& shownAs) {
    if (paths.size() == 1) return revealNoAnswerText(paths.front(), shownAs);
    return QStringLiteral("The file manager did not answer when asked to show %1 items.").arg(paths.size());
}

QString revealOpeningText(const std::string& path, int count, const QString& shownAs) {
    // Above one, the count decides the line and both `path` and `shownAs` are ignored.
    if (count > 1) return QStringLiteral("Opening %1 items in the file manager\u2026").arg(count);
    const QString shown = shownAs.isEmpty() ? shownItemName(path) : shownAs;
    if (shown.isEmpty()) return QStringLiteral("Opening the item in the file manager\u2026");
    return QStringLiteral("Opening \u201C%1\u201D in the file manager\u2026").arg(shown);
}

// The timers are members, so they are destroyed before the QObject base and leave its child list
// by themselves; the parent never deletes them.
RevealNotice::RevealNotice(std::chrono::milliseconds shown, QObject* parent) : QObject(parent) {
    // Named children, so that a test drives them instead of waiting on the clock.
    expiry_.setParent(this);
    expiry_.setObjectName(QStringLiteral("expiry"));
    openingDelay_.setParent(this);
    openingDelay_.setObjectName(QStringLiteral("openingDelay"));
    expiry_.setSingleShot(true);
    expiry_.setInterval(shown);
    connect(&expiry_, &QTimer::timeout, this, &RevealNotice::dismiss);
    openingDelay_.setSingleShot(true);
    openingDelay_.setInterval(openingShownAfter);
    connect(&openingDelay_, &QTimer::timeout, this, &RevealNotice::showOpening);
}

void RevealNotice::say(QString text, bool waiting) {
    // Both values share one signal, so it is sent when either changes and not for a repeated line.
    if (text == text_ && waiting == waiting_) return;
    text_ = std::move(text);
    waiting_ = waiting;
    emit textChanged();
}

void RevealNotice::reportFailure(const std::string& path) {
    expiry_.start();
    // Keeps `showOpening` from covering this failure until a newer reveal is asked.
    failedSinceAsked_ = true;
    say(revealFailureText(path), false);
}

// Clears the line but not `pending_`: the answers are still awaited, and a failure among them will
// speak up again.
void RevealNotice::dismiss() {
    expiry_.stop();
    openingDelay_.stop();
    say(QString(), false);
}

void RevealNotice::showOpening() {
    // A failure said since stays until it is read.
    if (pending_.empty() || failedSinceAsked_) return;
    // An opening line lasts until its answers come, so a timer left from an earlier failure must
    // not clear it.
    expiry_.stop();
    std::size_t count = 0;
    // Counts items, not requests: one request of three and one of two give "Opening 5 items".
    for (const auto& request : pending_) count += request.paths.size();
    say(revealOpeningText(pending_.back().paths.back(), int(count), pending_.back().shownAs), true);
}

void RevealNotice::reveal(platform::FileManager* files, std::vector<std::string> paths, QString shownAs) {
    // Also ensures that each pending request has a last path, which `showOpening` reads unchecked.
    if (!files || paths.empty()) return;
    // `paths` is copied, not moved, as it is used again below to ask the file manager.
    const Request request{++lastRequest_, paths, std::move(shownAs)};
    pending_.push_back(request);
    // The newest request matters more than an older failure, so its opening line may replace that
    // one.
    failedSinceAsked_ = false;
    if (waiting_)
        showOpening();  // the line already shows: it counts these too
    else if (!openingDelay_.isActive())
        openingDelay_.start();
    whenAlive(this, files->reveal(paths),
              [this, request](platform::FileManager::Shown shown) { answered(request, shown); });
}

void RevealNotice::answered(const Request& request, platform::FileManager::Shown shown) {
    const auto& paths = request.paths;
    // Matched by id, as answers may come in another order than the requests, and two requests may
    // name the same paths.
    std::erase_if(pending_, [&request](const Request& r) { return r.id == request.id; });
    switch (shown) {
        case platform::FileManager::Shown::failed:
            qCWarning(logApp) << "reveal: nothing could show" << paths.size() << "item(s); telling the user";
            expiry_.start();
            failedSinceAsked_ = true;
            say(revealFailureText(paths, request.shownAs), false);
            break;
        case platform::FileManager::Shown::noAnswer:
            qCWarning(logApp) << "reveal: the file manager did not answer; telling the user";
            expiry_.start();
            failedSinceAsked_ = true;
            say(revealNoAnswerText(paths, request.shownAs), false);
            break;
        case platform::FileManager::Shown::selected:
        case platform::FileManager::Shown::folderOpened:
            break;
    }
    if (!pending_.empty()) {
        // Says the new count while the opening line shows. After a failure `waiting_` is false, so
        // the failure line stays.
        if (waiting_) showOpening();
        return;
    }
    openingDelay_.stop();
    // With the last answer in, only an opening line is cleared; a failure line is left to
    // `expiry_`.
    if (waiting_) say(QString(), false);
}

}  // namespace quillmoor
