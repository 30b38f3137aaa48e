// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/trash_entries.h"

#include <sys/stat.h>

#include "platform/flatpak.h"
#include "platform/folder_listing.h"
#include "platform/property_list.h"
#include "support/path_text.h"

namespace quillmoor::platform {

namespace {

// Lists what lies in a Trash folder under the names the items had before. trashedItems goes
// through the ".trashinfo" files, finds the item of the same name in "files", then reads the info
// text with this cap and passes its Path value to decodeTrashPath. A step that fails skips that
// entry, and the listing goes on.
constexpr std::size_t infoFileCap = 64 * 1024;

}  // namespace

std::optional<std::string> decodeTrashPath(std::string_view encoded) {
    std::string out;
    out.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            out.push_back(encoded[i]);
            continue;
        }
        // Both digits must be there: in "a%4" the escape starts at 1, and 1 + 2 reaches the size
        // 3.
        if (i + 2 >= encoded.size()) return std::nullopt;
        const int high = hexValue(encoded[i + 1]);
        const int low = hexValue(encoded[i + 2]);
        // A negative digit value marks a character that isn't hex. "%2F" gives 2 * 16 + 15 = 47, a
        // slash.
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

std::vector<TrashedItem> trashedItems(const std::string& trash) {
    std::vector<TrashedItem> items;
    const std::string info = joinPath(trash, "info");
    const std::string files = joinPath(trash, "files");
    for (const auto& name : sortedEntryNames(info)) {
        if (!name.ends_with(".trashinfo") || name.size() == 10) continue;
        const std::string trashed = joinPath(files, name.substr(0, name.size() - 10));
        struct stat st {};
        // lstat looks at the item itself, so a trashed link whose target is gone still counts.
        if (::lstat(trashed.c_str(), &st) != 0) continue;
        const auto text = readSmallFile(joinPath(info, name), infoFileCap);
        if (!text) continue;
        const auto encoded = keyFileValue(*text, "Trash Info", "Path");
        if (!encoded) continue;
        const auto original = decodeTrashPath(*encoded);
        if (!original) continue;
        const std::string_view last = lastComponent(*original);
        if (last.empty() || last == "." || last == "..") continue;
        items.push_back({std::string(last), trashed, static_cast<std::int64_t>(st.st_ctim.tv_sec)});
    }
    return items;
}

}  // namespace quillmoor::platform
