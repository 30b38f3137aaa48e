// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/take_rule.h"

#include <sys/stat.h>

#include <climits>

#include "platform/file_ops.h"
#include "support/path_text.h"

namespace quillmoor::platform {

using Info = FileTraversal::Info;

// Works out how much of an item can be removed and what holds the rest back. entryHold() names the
// cause for one entry, its own state coming before the rights of the folder around it. TakeReach
// follows a walk with a stack of open folders: file() counts bytes at once, enter() and leave()
// bracket a folder, and a hold keeps the folders open at that moment. holdReason() puts the hold
// that was kept into words.
HoldCause entryHold(const FileTraversal::Entry& entry, bool holderLetsGo, std::uint64_t device) {
    switch (entry.info) {
        case Info::directoryUnreadable:
        case Info::noStatus:
            return HoldCause::unreadable;
        case Info::directory:
            if (entry.dev != device) return HoldCause::mount;
            break;
        case Info::other:
            if (isSpecialEntry(entry.mode)) return HoldCause::special;
            break;
        default:
            break;
    }
    return holderLetsGo ? HoldCause::none : HoldCause::lockedFolder;
}

bool tellsSame(const Hold& a, const Hold& b) {
    if (a.cause != b.cause) return false;
    // Locked entries are told by the folder that holds them, so "a/x" and "a/y" give the same
    // message and "b/x" another.
    if (a.cause == HoldCause::lockedFolder) return parentPath(a.at) == parentPath(b.at);
    return a.at == b.at;
}

void TakeReach::keepOpenFolders() {
    // A folder that stays keeps every folder above it: once one is kept, so are those above.
    for (auto it = open_.rbegin(); it != open_.rend() && it->goes; ++it) it->goes = false;
}

void TakeReach::hold(HoldCause cause, std::string_view relative, unsigned mode) {
    if (cause == HoldCause::none) return;
    // Renamed whole, an item takes along what lies in folders the user may not change.
    if (whole_ && cause == HoldCause::lockedFolder && !relative.empty()) return;
    // Each special entry counts, even when another hold is the one told.
    if (cause == HoldCause::special) hold_.specials += 1;
    const Hold met{cause, std::string(relative), mode, 0};
    const bool known = known_.cause != HoldCause::none;
    // The first hold stays, unless it only repeats `known_` and the new one says something else.
    // With "a/x" known as locked, a first hold at "a/y" gives way to one at "b/z", which then
    // stays.
    if (hold_.cause == HoldCause::none || (known && tellsSame(hold_, known_) && !tellsSame(met, known_))) {
        hold_.cause = cause;
        hold_.at = relative;
        hold_.mode = mode;
    }
    keepOpenFolders();
}

void TakeReach::file(const FileTraversal::Entry& entry, bool holderLetsGo, std::uint64_t device,
                     std::string_view relative) {
    const HoldCause cause = entryHold(entry, holderLetsGo, device);
    if (cause != HoldCause::none) return hold(cause, relative, entry.mode);
    count(entry.allocated);
}

void TakeReach::count(std::int64_t bytes) {
    // The sum stops at the largest value instead of wrapping to a negative one.
    if (__builtin_add_overflow(removable_, bytes, &removable_)) removable_ = INT64_MAX;
}

void TakeReach::enter(const FileTraversal::Entry& entry, bool holderLetsGo, std::uint64_t device,
                      std::string_view relative) {
    const HoldCause cause = entryHold(entry, holderLetsGo, device);
    // Pushed before hold() runs, so that a cause found on the folder itself keeps it along with
    // those above. Needs a matching leave().
    open_.push_back({entry.allocated, true, {}});
    hold(cause, relative, entry.mode);
}

void TakeReach::leave() {
    if (open_.empty()) return;
    Folder folder = std::move(open_.back());
    open_.pop_back();
    // A folder's own bytes count only now, when all inside it has been seen. With 4096 bytes of
    // its own, a free file of 8192 and a locked one, only the 8192 are removable.
    if (!folder.goes) return;
    if (folder.parts.empty()) return count(folder.bytes);
    // The folder above waits for the same parts.
    if (!open_.empty() && open_.back().goes) {
        // The parts are copied up before the folder is moved away below. A folder above that stays
        // anyway needs no parts.
        auto& above = open_.back().parts;
        above.insert(above.end(), folder.parts.begin(), folder.parts.end());
    }
    waiting_.push_back(std::move(folder));
}

void TakeReach::passOver(int part) {
    if (part < 0) {
        open_.push_back({0, true, {}});
        keepOpenFolders();
        return;
    }
    open_.push_back({0, true, {part}});
}

void TakeReach::add(const TakeReach& other) {
    // The hold met first is the one told, so the order of add() calls matters. Folders still open
    // in `other` are not carried over; they must be left before.
    if (hold_.cause == HoldCause::none) {
        hold_ = other.hold_;
    } else {
        hold_.specials += other.hold_.specials;
    }
    count(other.removable_);
    waiting_.insert(waiting_.end(), other.waiting_.begin(), other.waiting_.end());
}

std::int64_t TakeReach::unremovable(std::int64_t bytes) const {
    if (!stuck()) return 0;
    // An item moved whole goes or stays as one, so a single hold keeps all its bytes.
    if (whole_) return bytes;
    return std::max<std::int64_t>(0, bytes - removable_);
}

namespace {

// A relative path as shown: when it is longer than `fit` characters, its front gives way to "…/",
// and its last name always stays whole.
QString fitted(const std::string& relative, std::size_t fit) {
    const QString whole = displayText(relative);
    if (static_cast<std::size_t>(whole.size()) <= fit) return whole;
    const auto names = pathComponents(relative);
    QString out = displayText(names.empty() ? relative : names.back());
    // Adds names from the back while they fit, with 2 characters kept for "…/". With `fit` 15,
    // "photos/2023/june/a.txt" becomes "…/june/a.txt": 12 characters, where "2023/" would make 17.
    for (auto it = names.rbegin() + (names.empty() ? 0 : 1); it != names.rend(); ++it) {
        const QString longer = displayText(*it) + QLatin1Char('/') + out;
        if (static_cast<std::size_t>(longer.size()) + 2 > fit) break;
        out = longer;
    }
    return QStringLiteral("\u2026/") + out;
}

std::string quoted(const std::string& relative, std::size_t fit) {
    return "\u201c" + fitted(relative, fit).toStdString() + "\u201d";
}

}  // namespace

std::string holdReason(const Hold& hold, std::size_t fit) {
    // An empty path stands for the item itself, so the wording drops "inside".
    const bool inside = !hold.at.empty();
    switch (hold.cause) {
        case HoldCause::none:
            return {};
        case HoldCause::lockedFolder: {
            const std::string holder(parentPath(hold.at));
            if (holder.empty()) return "the folder holding it can't be changed";
            return quoted(holder, fit) + " inside can't be changed";
        }
        case HoldCause::unreadable:
            return inside ? quoted(hold.at, fit) + " inside can't be read" : "it can't be read";
        case HoldCause::special:
            if (hold.specials > 1) {
                return std::to_string(hold.specials) + " sockets, pipes or device nodes inside may be in use, " +
                       quoted(hold.at, fit) + " among them";
            }
            return (inside ? quoted(hold.at, fit) + " inside is " : std::string("it is ")) +
                   specialEntryKind(hold.mode);
        case HoldCause::mount:
            return inside ? "another file system is mounted inside it, at " + quoted(hold.at, fit)
                          : "another file system is mounted here";
    }
    return {};
}

}  // namespace quillmoor::platform
