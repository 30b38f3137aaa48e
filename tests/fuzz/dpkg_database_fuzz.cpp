// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: dpkg's status and list readers must read any text without crashing. The input
// is a status file, then list files, each after a line "@@ <file name>". What the status reader
// keeps is valid, one per package and architecture, and written back reads the same; a desktop
// file is owned only by a package whose own list names it. Built by tests/fuzz/build.sh, not
// part of the normal build.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dpkg_database.h"

namespace {

using namespace quillmoor::platform;

std::string statusText(const std::vector<DpkgPackage>& packages) {
    std::string out;
    for (const auto& p : packages) {
        out += "Package: " + p.name + "\nStatus: install ok installed\n";
        if (!p.architecture.empty()) out += "Architecture: " + p.architecture + "\n";
        if (!p.version.empty()) out += "Version: " + p.version + "\n";
        if (p.installedBytes != 0) out += "Installed-Size: " + std::to_string(p.installedBytes / 1024) + "\n";
        if (p.essential) out += "Essential: yes\n";
        if (p.required) out += "Priority: required\n";
        out += "\n";
    }
    return out;
}

bool same(const DpkgPackage& a, const DpkgPackage& b) {
    return a.name == b.name && a.architecture == b.architecture && a.version == b.version &&
           a.installedBytes == b.installedBytes && a.essential == b.essential && a.required == b.required;
}

// Where the next line starting "@@ " begins, looking from the line start `from`; npos when none.
std::size_t nextMarker(std::string_view input, std::size_t from) {
    if (input.substr(from).starts_with("@@ ")) return from;
    const std::size_t at = input.find("\n@@ ", from);
    return at == std::string_view::npos ? at : at + 1;
}

// Each line the list reader picks is a whole line of `text` ending in ".desktop".
void checkList(std::string_view text) {
    for (const auto line : listedDesktopFiles(text)) {
        const auto at = static_cast<std::size_t>(line.data() - text.data());
        if (at > text.size() || line.size() > text.size() - at) std::abort();
        if (!line.ends_with(".desktop") || line.find('\n') != std::string_view::npos) std::abort();
        if (at > 0 && text[at - 1] != '\n') std::abort();
        if (at + line.size() < text.size() && text[at + line.size()] != '\n') std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t marker = nextMarker(input, 0);
    const std::string_view status = input.substr(0, marker == std::string_view::npos ? input.size() : marker);
    std::vector<std::pair<std::string_view, std::string_view>> lists;  // name, text
    while (marker != std::string_view::npos) {
        const std::size_t nameStart = marker + 3;
        const std::size_t nameEnd = std::min(input.find('\n', nameStart), input.size());
        const std::size_t textStart = std::min(nameEnd + 1, input.size());
        marker = textStart < input.size() ? nextMarker(input, textStart) : std::string_view::npos;
        const std::size_t textEnd = marker == std::string_view::npos ? input.size() : marker;
        lists.emplace_back(input.substr(nameStart, nameEnd - nameStart), input.substr(textStart, textEnd - textStart));
    }

    const DpkgStatus parsed = parseDpkgStatus(status);
    std::set<std::string> keys;
    for (const auto& p : parsed.packages) {
        if (p.name.empty() || p.name.find_first_of(":/ \n") != std::string::npos) std::abort();
        if (p.architecture.find_first_of(":/ \n") != std::string::npos) std::abort();
        if (p.installedBytes < 0 || p.installedBytes % 1024 != 0) std::abort();
        if (!keys.insert(p.name + ":" + p.architecture).second) std::abort();
    }
    const DpkgStatus again = parseDpkgStatus(statusText(parsed.packages));
    if (again.refused != 0 || again.packages.size() != parsed.packages.size()) std::abort();
    for (std::size_t i = 0; i < again.packages.size(); ++i)
        if (!same(again.packages[i], parsed.packages[i])) std::abort();

    checkList(input);
    std::set<std::string> files;
    for (const auto& [name, text] : lists) {
        checkList(text);
        if (const auto listName = parseDpkgListName(name)) {
            const std::string rebuilt =
                listName->package + (listName->architecture.empty() ? "" : ":" + listName->architecture) + ".list";
            if (rebuilt != name) std::abort();
        }
        for (const auto line : listedDesktopFiles(text)) files.emplace(line);
    }
    DpkgDatabase db = DpkgDatabase::fromStatus(status);
    if (db.packageCount() != parsed.packages.size()) std::abort();
    for (const auto& [name, text] : lists) db.addList(name, text, files);
    for (const auto& file : files) {
        const DpkgPackage* owner = db.owner(file);
        if (!owner) continue;
        bool listed = false;
        for (const auto& [name, text] : lists) {
            const auto listName = parseDpkgListName(name);
            if (!listName || listName->package != owner->name) continue;
            if (!listName->architecture.empty() && listName->architecture != owner->architecture) continue;
            for (const auto line : listedDesktopFiles(text)) listed = listed || line == file;
        }
        if (!listed) std::abort();
    }
    return 0;
}
