// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a clean can take: the one rule that the scan's offers, every size figure of an app, a
// leftover or a cache, and every action (delete, move to the Trash, empty from the Trash,
// uninstall, clear caches) apply, judged from the status a walk reads.
//
// An entry can't be taken when it is
//  - a socket, named pipe or device node: a running program may be using it;
//  - a folder of another file system (a mount point): it neither moves nor goes with its parent;
//  - a folder that can't be listed, or an entry without status: what can't be seen can't be emptied;
//  - held by a folder that doesn't let it go (see RemovalRights).
// An item moved whole goes by one rename, so only its own entry's holder matters there; what lies
// inside it must still be no special file, mount or unreadable folder, else the move is refused.
//
// TakeReach sums what a clean of one item can take the way the walk counts it (allocated blocks,
// folders' own blocks included): a folder goes only when everything in it goes, and an entry that
// stays keeps every folder above it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_traversal.h"

namespace quillmoor::platform {

// Why an entry can't be taken; `none` when it can.
enum class HoldCause : std::uint8_t { none, lockedFolder, unreadable, special, mount };

// Why some of an item can't be taken: the first cause met, and where.
struct Hold {
    HoldCause cause = HoldCause::none;
    std::string at;             // the entry, relative to the item ("" for the item itself)
    unsigned mode = 0;          // its type, for a special file
    std::int64_t specials = 0;  // special files met in the item
    bool operator==(const Hold&) const = default;
};

// The rule for one entry met in a walk: `holderLetsGo` tells whether the folder holding it lets it
// go, `device` is the item's own file system.
HoldCause entryHold(const FileTraversal::Entry& entry, bool holderLetsGo, std::uint64_t device);

// What a clean can take of one item, fed with the entries of its walk in walk order. Levels are the
// walk's; the item's own entry is the first one fed.
class TakeReach {
public:
    explicit TakeReach(bool whole = false) : whole_(whole) {}

    bool whole() const { return whole_; }
    bool stuck() const { return hold_.cause != HoldCause::none; }
    const Hold& hold() const { return hold_; }
    // A hold told already (what the scan found): the hold kept is then the first one met that
    // tells something else (see tellsSame), and this one only when nothing else is met.
    void knowing(const Hold& known) { known_ = known; }

    // An entry that is no folder, with its bytes; `relative` names it inside the item.
    void file(const FileTraversal::Entry& entry, bool holderLetsGo, std::uint64_t device, std::string_view relative);
    // A folder entered (or reported once without its contents): closed by leave().
    void enter(const FileTraversal::Entry& entry, bool holderLetsGo, std::uint64_t device, std::string_view relative);
    // The last folder entered ends; it counts when everything in it went.
    void leave();
    // Something below the current folder can't be taken for `cause`.
    void hold(HoldCause cause, std::string_view relative, unsigned mode = 0);
    // A folder this walk does not read, closed by leave(). When another walk of the same item reads
    // it as its part `part`, the folders above it go only if that part goes whole (see settle());
    // without a part (passed over) they stay.
    void passOver(int part = -1);
    // The share of another walk of the same item.
    void add(const TakeReach& other);
    // Once every part has ended: counts the folders that waited for parts, unless one of their parts
    // (with what it handed on) kept something.
    template <typename PartKept>
    void settle(PartKept&& kept) {
        for (const auto& folder : waiting_) {
            bool goes = true;
            for (const int part : folder.parts) goes = goes && !kept(part);
            if (goes) count(folder.bytes);
        }
        waiting_.clear();
    }

    // Of the item's `bytes`, what a clean could not take.
    std::int64_t unremovable(std::int64_t bytes) const;

private:
    struct Folder {
        std::int64_t bytes = 0;
        bool goes = true;
        std::vector<int> parts;  // other walks' parts inside it
    };
    void keepOpenFolders();
    void count(std::int64_t bytes);

    bool whole_ = false;
    Hold hold_;
    Hold known_;  // cause `none`: nothing told already
    std::int64_t removable_ = 0;
    std::vector<Folder> open_;
    std::vector<Folder> waiting_;  // folders that go if their parts do
};

// Whether two holds tell the same: one cause at one place (for a locked folder, the folder that
// can't be changed). The count of special files is not compared.
bool tellsSame(const Hold& a, const Hold& b);

// Why an item can't be taken, in a few words ("“bus” inside is a socket a program may be listening
// on"); `fit` cuts a long path from its front, keeping its last name whole.
std::string holdReason(const Hold& hold, std::size_t fit = 48);

}  // namespace quillmoor::platform
