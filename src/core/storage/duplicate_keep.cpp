// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of the duplicate finder that judge copies: which one to keep, what moving the others
// frees, and whether a copy is still the file that was found.
#include <sys/stat.h>

#include <QString>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <limits>
#include <tuple>

#include "core/storage/duplicates.h"
#include "platform/quiet_file.h"
#include "support/byte_math.h"
#include "support/path_below.h"
#include "support/path_text.h"
#include "support/shown_text.h"

namespace quillmoor {

namespace {

// Works on copies already known to have equal content. group() turns the members of one set into a
// DuplicateGroup: it measures what removing each copy would free, lets suggestKeep() choose the
// one to keep and moves that one to the front. The choice rests on placeRank(), which needs the
// folders from places(), and on isCopyName(), with age, name length and path settling ties. Later,
// reclaimable() adds up all copies but the kept one, and isUnchanged() compares a file on disk
// with the values stored here.
bool isDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "copy", "another copy", and the ordinals of the GNOME file manager: "3rd copy", "11th copy".
bool isCopyWord(std::string_view inside) {
    // "3rd copy" less its last 5 characters is "3rd", which splits into the digits "3" and the
    // suffix "rd". The size check ensures at least one character before the suffix and keeps the
    // substr() positions in range.
    if (inside == "copy" || inside == "another copy") return true;
    if (!inside.ends_with(" copy")) return false;
    const std::string_view ordinal = inside.substr(0, inside.size() - 5);
    if (ordinal.size() < 3) return false;
    const std::string_view suffix = ordinal.substr(ordinal.size() - 2);
    return isDigits(ordinal.substr(0, ordinal.size() - 2)) &&
           (suffix == "st" || suffix == "nd" || suffix == "rd" || suffix == "th");
}

// Counts characters as a reader sees them, not bytes: an "é" of two UTF-8 bytes counts once. The
// finder starts at position 0, so each boundary it reaches closes one character, and an empty text
// gives 0.
qsizetype graphemes(const std::string& text) {
    const QString string = decodedText(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, string);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0) ++count;
    return count;
}

}  // namespace

bool DuplicateFile::isUnchanged() const {
    struct stat st {};
    // lstat() does not follow links, so a symbolic link put in the file's place fails the
    // regular-file test.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (st.st_ino != inode || st.st_size != bytes) return false;
    // The modification time may differ by less than a second either way, but the change time must
    // match exactly. The system sets the latter on a write or a metadata change, so a modification
    // time that was set back does not hide an edit.
    const double drift = Date::fromTimespec(st.st_mtim).since(modified);
    return drift > -1.0 && drift < 1.0 && Date::fromTimespec(st.st_ctim) == changed;
}

FindingItem DuplicateFile::pick() const {
    FindingItem item;
    item.path = path;
    item.name = std::string(lastComponent(path));
    item.bytes = bytes;
    item.inode = inode;
    item.modified = modified;
    return item;
}

// The copies of a group have equal content, so the first one's size stands for each.
std::int64_t DuplicateGroup::bytes() const {
    return files.empty() ? 0 : files.front().bytes;
}

std::int64_t DuplicateGroup::reclaimable() const {
    std::int64_t total = 0;
    for (const auto& file : files) {
        // Three copies that would free 10 bytes each give 20, as the kept one stays.
        if (file.path != keep) total = bytes::addCount(total, file.reclaimable);
    }
    return total;
}

namespace Duplicates {

// Gives at most one place per table row, in table order. A usable entry of `userDirs` wins and is
// taken without looking at the disk; otherwise the first English name that exists as a folder
// below home is used.
std::vector<Place> places(const std::string& homePath, const std::map<std::string, std::string>& userDirs) {
    struct Folder {
        const char* key;
        std::vector<const char*> english;
        PlaceKind kind;
    };
    const std::array<Folder, 6> table{{
        {"DESKTOP", {"Desktop"}, PlaceKind::other},
        {"DOCUMENTS", {"Documents"}, PlaceKind::media},
        {"DOWNLOAD", {"Downloads"}, PlaceKind::downloads},
        {"PICTURES", {"Pictures"}, PlaceKind::media},
        {"VIDEOS", {"Videos", "Movies"}, PlaceKind::media},
        {"MUSIC", {"Music"}, PlaceKind::media},
    }};
    // Without trailing slashes, home compares equal to an entry written without one; "/" itself
    // stays.
    std::string home = homePath;
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    const auto isFolder = [](const std::string& path) {
        struct stat st {};
        // stat() follows links, so a link to a folder counts as a folder.
        return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    };

    std::vector<Place> result;
    for (const auto& folder : table) {
        const auto entry = userDirs.find(folder.key);
        // An entry equal to home, or one that holds home, would make the whole home one place.
        if (entry != userDirs.end() && !entry->second.empty() && entry->second != home &&
            !isBelow(home, entry->second) && entry->second != "/") {
            result.push_back(Place{entry->second, folder.kind});
            continue;
        }
        for (const char* name : folder.english) {
            const std::string path = joinPath(home, name);
            if (isFolder(path)) {
                result.push_back(Place{path, folder.kind});
                break;
            }
        }
    }
    return result;
}

// Lower ranks are preferred by suggestKeep(). A path outside the places ranks 1, like one on the
// desktop.
int placeRank(std::string_view path, const std::vector<Place>& places) {
    const Place* deepest = nullptr;
    for (const auto& place : places) {
        // The places that hold one path are nested in each other, so the longest is the innermost:
        // a downloads folder inside Documents gives its files 2, not 0. Of two places with the
        // same path the earlier one counts.
        if (isBelow(path, place.path) && (!deepest || place.path.size() > deepest->path.size())) deepest = &place;
    }
    if (!deepest) return 1;
    switch (deepest->kind) {
        case PlaceKind::media:
            return 0;
        case PlaceKind::downloads:
            return 2;
        case PlaceKind::other:
            break;
    }
    return 1;
}

bool isCopyName(std::string_view fileName) {
    std::string_view stem = fileName;
    // A dot at the start is no extension, so ".profile" keeps its whole name as stem.
    if (const auto dot = stem.rfind('.'); dot != std::string_view::npos && dot > 0) stem = stem.substr(0, dot);
    // " copy" and " copy <n>"
    if (stem.ends_with(" copy")) return true;
    // "photo copy 2" splits at its last space into "photo copy" and "2".
    if (const auto space = stem.rfind(' '); space != std::string_view::npos && isDigits(stem.substr(space + 1)) &&
                                            stem.substr(0, space).ends_with(" copy")) {
        return true;
    }
    // " (<n>)", " (copy)", " (another copy)", " (3rd copy)"
    if (!stem.ends_with(')')) return false;
    const auto open = stem.rfind(" (");
    if (open == std::string_view::npos) return false;
    // In "report (3)", of 10 characters, the bracket pair opens at 6, so 1 character is taken from
    // position 8: "3". Empty brackets give an empty text, which neither test accepts.
    const std::string_view inside = stem.substr(open + 2, stem.size() - open - 3);
    return isDigits(inside) || isCopyWord(inside);
}

// `files` must not be empty. The path is the last criterion, so the choice does not depend on the
// order of the files.
std::string suggestKeep(const std::vector<DuplicateFile>& files, const std::vector<Place>& places) {
    struct Key {
        int place;
        int copy;
        Date created;
        const std::string* path;
        // Counted at the first tie that needs it and then remembered; mutable because the
        // comparison sees const keys.
        mutable qsizetype length = -1;
        qsizetype characters() const {
            if (length < 0) length = graphemes(*path);
            return length;
        }
    };
    const auto keyOf = [&](const DuplicateFile& file) {
        return Key{placeRank(file.path, places), isCopyName(lastComponent(file.path)) ? 1 : 0, file.created,
                   &file.path};
    };
    const auto less = [](const Key& a, const Key& b) {
        if (a.place != b.place) return a.place < b.place;
        if (a.copy != b.copy) return a.copy < b.copy;
        if (a.created != b.created) return a.created < b.created;
        if (a.characters() != b.characters()) return a.characters() < b.characters();
        return *a.path < *b.path;
    };
    Key best = keyOf(files.front());
    for (std::size_t i = 1; i < files.size(); ++i) {
        Key key = keyOf(files[i]);
        if (less(key, best)) best = key;
    }
    return *best.path;
}

// search() runs this on several threads at once, so it writes only to its own result.
DuplicateGroup group(const std::string& hash, const std::vector<Candidate>& members, const std::vector<Place>& places) {
    DuplicateGroup result;
    result.id = hash;
    result.files.reserve(members.size());
    for (const auto& c : members) {
        std::int64_t reclaimable = 0;
        struct stat st {};
        const bool stated = ::lstat(c.path.c_str(), &st) == 0;
        // With more than one hard link the data stays reachable under another name, so removing
        // this copy frees nothing and 0 stands. A failed lstat() still lets privateSize() answer.
        if (!stated || st.st_nlink <= 1) {
            if (const auto size = platform::privateSize(c.path)) {
                reclaimable = *size;
            } else if (stated) {
                // st_blocks is in units of 512 bytes on Linux whatever the file system's block
                // size: 8 units are 4096 bytes. Holes in a sparse file are not counted.
                reclaimable = static_cast<std::int64_t>(st.st_blocks) * 512;
            }
        }
        result.files.push_back(DuplicateFile{c.path, c.bytes, reclaimable, c.modified, c.created, c.inode, c.changed});
    }
    // Has to come before suggestKeep(), which reads the first file.
    if (result.files.empty()) return result;
    result.keep = suggestKeep(result.files, places);
    // Puts the kept copy first and the others by path. `keep` is a string of its own, so moving
    // the files around does not disturb the comparison.
    std::stable_sort(result.files.begin(), result.files.end(), [&](const DuplicateFile& a, const DuplicateFile& b) {
        const bool aKept = a.path == result.keep, bKept = b.path == result.keep;
        if (aKept != bKept) return aKept;
        return a.path < b.path;
    });
    return result;
}

}  // namespace Duplicates

}  // namespace quillmoor
