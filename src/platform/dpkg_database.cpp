// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dpkg_database.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>

#include "platform/folder_listing.h"
#include "support/atomic_file.h"
#include "support/log.h"
#include "support/path_text.h"

namespace quillmoor::platform {

namespace {

// Reads dpkg's package database and answers which installed package owns a file. The status text
// is cut into stanzas, and the sound, installed ones become packages keyed by name and
// architecture. Only then can the ".list" files be read, because each is matched to a known
// package by its file name. Ownership is recorded just for the files the caller asked about, as a
// key that is looked up again among the packages. Damaged stanzas and sizes are counted instead of
// stopping the read.
constexpr std::int64_t statusCap = 256LL << 20;
constexpr std::int64_t listCap = 64LL << 20;

// The fields read from a stanza, each allowed once.
enum Field : unsigned {
    // Each value is a bit of its own, since Stanza::seen collects them in one mask; a new field
    // needs the next power of two.
    fieldPackage = 1,
    fieldStatus = 2,
    fieldPriority = 4,
    fieldVersion = 8,
    fieldEssential = 16,
    fieldInstalledSize = 32,
    fieldArchitecture = 64,
};

bool isAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// dpkg's rule: a letter or digit, then letters, digits and "-+._". No ":" or "/", so a name can
// neither be mistaken for "name:arch" nor lead out of the info folder.
bool isPackageName(std::string_view name) {
    if (name.empty() || !isAsciiAlnum(name.front())) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return isAsciiAlnum(c) || c == '-' || c == '+' || c == '.' || c == '_'; });
}

bool isArchitectureName(std::string_view name) {
    if (name.empty() || !isAsciiAlnum(name.front())) return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return isAsciiAlnum(c) || c == '-'; });
}

// A package name cannot contain ":", so the key is unambiguous. With an empty architecture it is
// "foo:", a prefix shared by all of foo's keys but not by those of "foobar".
std::string packageKey(std::string_view name, std::string_view architecture) {
    std::string key(name);
    key += ':';
    key += architecture;
    return key;
}

// "Installed-Size" in KiB: digits only, small enough to count in bytes.
std::optional<std::int64_t> installedBytes(std::string_view value) {
    // Checked first because from_chars would accept a minus sign.
    if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int64_t kib = 0;
    const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), kib);
    // The bound keeps the multiplication by 1024 within 64 bits. A number too long for the type is
    // already reported through `ec`.
    if (ec != std::errc() || ptr != value.data() + value.size() || kib >= (INT64_MAX >> 10)) return std::nullopt;
    return kib * 1024;
}

// "Status: <want> <flag> <state>": whether the package's files are installed; nullopt when the
// value is not three words.
std::optional<bool> statusInstalled(std::string_view value) {
    std::size_t words = 0;
    std::string_view last;
    std::size_t start = 0;
    // The "<=" allows one more round at the very end, so an empty value or a trailing space yields
    // an empty word and is refused. "install ok installed" gives true, and "deinstall ok
    // config-files" gives false.
    while (start <= value.size()) {
        std::size_t end = value.find(' ', start);
        if (end == std::string_view::npos) end = value.size();
        last = value.substr(start, end - start);
        if (last.empty()) return std::nullopt;
        ++words;
        start = end + 1;
    }
    if (words != 3) return std::nullopt;
    return last == "installed";
}

// One stanza as it is read.
struct Stanza {
    DpkgPackage package;
    unsigned seen = 0;
    // Set by the first line that is not blank; it tells a real stanza from the gap between two.
    bool any = false;
    bool malformed = false;
    bool installed = false;

    // Takes one field's name and trimmed value. Names not listed here are ignored. A bad name,
    // architecture or status, or a repeated field, marks the whole stanza malformed, while a bad
    // size is only added to `refused`.
    void field(std::string_view name, std::string_view value, std::size_t& refused) {
        const auto once = [&](Field f) {
            if (seen & f) malformed = true;
            seen |= f;
        };
        if (name == "Package") {
            once(fieldPackage);
            if (!isPackageName(value)) malformed = true;
            package.name = value;
        } else if (name == "Architecture") {
            once(fieldArchitecture);
            if (!isArchitectureName(value)) malformed = true;
            package.architecture = value;
        } else if (name == "Status") {
            once(fieldStatus);
            const auto state = statusInstalled(value);
            if (!state) malformed = true;
            // Stays false when there is no Status field at all, so such a stanza is dropped
            // without being counted as refused.
            installed = state.value_or(false);
        } else if (name == "Version") {
            once(fieldVersion);
            package.version = value;
        } else if (name == "Priority") {
            once(fieldPriority);
            package.required = value == "required";
        } else if (name == "Essential") {
            once(fieldEssential);
            package.essential = value == "yes";
        } else if (name == "Installed-Size") {
            once(fieldInstalledSize);
            if (const auto bytes = installedBytes(value)) {
                package.installedBytes = *bytes;
            } else {
                // Only the size is given up: the package itself is still kept, with its size left
                // as it was.
                ++refused;
            }
        }
    }
};

}  // namespace

DpkgStatus parseDpkgStatus(std::string_view text) {
    DpkgStatus out;
    Stanza current;
    // Closes the current stanza, at a blank line and once more at the end. With several blank
    // lines in a row `any` is still false, so nothing is counted twice.
    const auto flush = [&] {
        if (current.any) {
            // Tested before `installed`, so a damaged stanza is counted even if its package is not
            // installed.
            if (current.malformed || !(current.seen & fieldPackage)) {
                ++out.refused;
            } else if (current.installed) {
                out.packages.push_back(std::move(current.package));
            }
        }
        current = Stanza{};
    };
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty()) {
            flush();
            continue;
        }
        // Must be read before `any` is set, or a continuation line that opens a stanza could not
        // be recognised below.
        const bool first = !current.any;
        current.any = true;
        if (line.front() == ' ' || line.front() == '\t') {
            if (first) current.malformed = true;  // a continuation of nothing
            // Continuation lines belong to fields of several lines, such as a description; none of
            // the fields read here needs them.
            continue;
        }
        const std::size_t colon = line.find(':');
        const std::string_view name = line.substr(0, colon);
        if (colon == std::string_view::npos || name.empty() || name.find_first_of(" \t") != std::string_view::npos) {
            current.malformed = true;
            continue;
        }
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        // dpkg writes none of these at a value's end; a file that went through other tools may.
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
            value.remove_suffix(1);
        current.field(name, value, out.refused);
    }
    // The last stanza need not be followed by a blank line.
    flush();

    // Two installed copies of one package and architecture: neither can be trusted.
    std::map<std::string, std::size_t> copies;
    for (const auto& p : out.packages) ++copies[packageKey(p.name, p.architecture)];
    const auto twice = [&](const DpkgPackage& p) { return copies[packageKey(p.name, p.architecture)] > 1; };
    // Counted before the erase, which removes every copy: two copies add 2 to `refused` and leave
    // none. The keys that remain are unique, as fromStatus needs to keep every package.
    out.refused += static_cast<std::size_t>(std::count_if(out.packages.begin(), out.packages.end(), twice));
    std::erase_if(out.packages, twice);
    return out;
}

std::optional<DpkgListName> parseDpkgListName(std::string_view fileName) {
    if (!fileName.ends_with(".list")) return std::nullopt;
    fileName.remove_suffix(5);
    DpkgListName out;
    const std::size_t colon = fileName.find(':');
    out.package = fileName.substr(0, colon);
    // "foo:amd64.list" gives both parts and "foo.list" leaves the architecture empty. With a colon
    // but nothing after it, as in "foo:.list", the name is refused, so an empty architecture means
    // there was no colon.
    if (colon != std::string_view::npos) {
        out.architecture = fileName.substr(colon + 1);
        if (!isArchitectureName(out.architecture)) return std::nullopt;
    }
    if (!isPackageName(out.package)) return std::nullopt;
    return out;
}

// The results are views into `text`, which must outlive them.
std::vector<std::string_view> listedDesktopFiles(std::string_view text) {
    // Only lines naming a desktop entry are wanted: skip to them instead of splitting every list
    // into lines.
    constexpr std::string_view suffix = ".desktop";
    std::vector<std::string_view> out;
    std::size_t from = 0;
    while (true) {
        const std::size_t hit = text.find(suffix, from);
        if (hit == std::string_view::npos) break;
        const std::size_t lineEnd = hit + suffix.size();
        // A hit inside a longer name, such as "a.desktop.bak", is not followed by a line end and
        // is passed over.
        if (lineEnd == text.size() || text[lineEnd] == '\n') {
            // In "/a\n/b.desktop\n" the hit is at 5 and the newline before it at 2, so the line
            // runs from 3 up to 13: "/b.desktop".
            const std::size_t before = text.rfind('\n', hit);
            const std::size_t lineStart = before == std::string_view::npos ? 0 : before + 1;
            out.push_back(text.substr(lineStart, lineEnd - lineStart));
        }
        from = lineEnd;
    }
    return out;
}

DpkgDatabase DpkgDatabase::fromStatus(std::string_view status) {
    DpkgDatabase db;
    DpkgStatus parsed = parseDpkgStatus(status);
    db.refused_ = parsed.refused;
    for (auto& package : parsed.packages) {
        // The key is built before the package is moved from, as it needs the name and
        // architecture.
        std::string key = packageKey(package.name, package.architecture);
        db.packages_.emplace(std::move(key), std::move(package));
    }
    return db;
}

const DpkgPackage* DpkgDatabase::listPackage(std::string_view fileName) const {
    const auto name = parseDpkgListName(fileName);
    if (!name) return nullptr;
    if (!name->architecture.empty()) {
        const auto at = packages_.find(packageKey(name->package, name->architecture));
        return at == packages_.end() ? nullptr : &at->second;
    }
    // "foo.list": foo's only installed architecture.
    const std::string prefix = packageKey(name->package, {});
    // Keys are sorted, so those starting with "foo:" stand together and the first of them is found
    // here. If the following key has the prefix too, as with amd64 and i386 both installed, the
    // bare name is ambiguous and yields no package.
    auto at = packages_.lower_bound(prefix);
    if (at == packages_.end() || !at->first.starts_with(prefix)) return nullptr;
    const auto next = std::next(at);
    if (next != packages_.end() && next->first.starts_with(prefix)) return nullptr;
    return &at->second;
}

void DpkgDatabase::addList(std::string_view fileName, std::string_view text, const std::set<std::string>& files) {
    const DpkgPackage* package = listPackage(fileName);
    if (!package) return;
    const std::string key = packageKey(package->name, package->architecture);
    const auto note = [&](const std::string& file) {
        const auto [at, added] = owners_.try_emplace(file, key);
        // When several packages list one file, the smallest key wins, so the owner does not depend
        // on the order in which the lists are added.
        if (!added && key < at->second) at->second = key;
    };
    // When only desktop entries are wanted, most lines can be skipped unread. One other file in
    // the set requires the full pass below.
    const bool onlyDesktopFiles =
        std::all_of(files.begin(), files.end(), [](const std::string& file) { return file.ends_with(".desktop"); });
    if (onlyDesktopFiles) {
        for (const auto line : listedDesktopFiles(text)) {
            std::string file(line);
            if (files.contains(file)) note(file);
        }
        return;
    }
    // Programs too: every line is a candidate, read into one reused buffer.
    std::string line;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        line.assign(text.substr(start, end - start));
        start = end + 1;
        if (files.contains(line)) note(line);
    }
}

DpkgDatabase DpkgDatabase::read(const std::string& root, const std::set<std::string>& files) {
    int error = 0;
    const auto status = readSmallFile(joinPath(root, "status"), statusCap, FollowLinks::yes, &error);
    if (!status) {
        // A status file that does not exist just means there is no dpkg database here, so that
        // case is not logged.
        if (error != ENOENT)
            qCWarning(logApps) << "Reading no packages: the package database" << root.c_str() << "is unreadable";
        return {};
    }
    DpkgDatabase db = fromStatus(*status);
    if (db.refused_ > 0)
        qCWarning(logApps) << "The package database" << root.c_str() << "has" << db.refused_
                           << "damaged stanzas or sizes, left unread";
    // Without files to look up the lists are not needed, and the packages are returned with no
    // owners recorded.
    if (files.empty()) return db;

    const std::string info = joinPath(root, "info");
    for (const auto& name : entryNames(info)) {
        // Tested before reading, so files that belong to no known package or are not lists are
        // never opened.
        if (!db.listPackage(name)) continue;
        const auto text = readSmallFile(joinPath(info, name), listCap, FollowLinks::no);
        if (text) db.addList(name, *text, files);
    }
    return db;
}

// Knows only files that were passed in when the lists were added; for others the answer is null,
// even if a package does contain them.
const DpkgPackage* DpkgDatabase::owner(const std::string& file) const {
    const auto at = owners_.find(file);
    if (at == owners_.end()) return nullptr;
    const auto package = packages_.find(at->second);
    return package == packages_.end() ? nullptr : &package->second;
}

}  // namespace quillmoor::platform
