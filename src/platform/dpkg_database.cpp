// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dpkg_database.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>

#include "platform/folder_listing.h"
#include "support/atomic_file.h"
#include "support/log.h"
#include "support/path_text.h"

namespace quillmoor::platform {

namespace {

constexpr std::int64_t statusCap = 256LL << 20;
constexpr std::int64_t listCap = 64LL << 20;

std::string_view fieldValue(std::string_view line, std::string_view field) {
    if (line.size() <= field.size() || !line.starts_with(field) || line[field.size()] != ':') return {};
    std::string_view value = line.substr(field.size() + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.remove_suffix(1);
    return value;
}

void parseStatus(std::string_view text, std::map<std::string, DpkgPackage>& packages) {
    DpkgPackage current;
    bool installed = false;
    const auto flush = [&] {
        if (installed && !current.name.empty()) packages[current.name] = current;
        current = DpkgPackage{};
        installed = false;
    };
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line == "\r") {
            flush();
            if (end == text.size()) break;
            continue;
        }
        if (line.front() == ' ' || line.front() == '\t') continue;  // a continuation line
        switch (line.front()) {
            case 'P':
                if (auto v = fieldValue(line, "Package"); !v.empty()) current.name = v;
                if (auto v = fieldValue(line, "Priority"); !v.empty()) current.required = v == "required";
                break;
            case 'S':
                // "install ok installed": a removed package keeping its settings is not installed.
                if (auto v = fieldValue(line, "Status"); !v.empty()) installed = v.ends_with(" installed");
                break;
            case 'V':
                if (auto v = fieldValue(line, "Version"); !v.empty()) current.version = v;
                break;
            case 'E':
                if (auto v = fieldValue(line, "Essential"); !v.empty()) current.essential = v == "yes";
                break;
            case 'I':
                if (auto v = fieldValue(line, "Installed-Size"); !v.empty()) {
                    std::int64_t kib = 0;
                    const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), kib);
                    if (ec == std::errc() && kib >= 0 && kib < (INT64_MAX >> 10)) current.installedBytes = kib * 1024;
                }
                break;
            default:
                break;
        }
    }
    flush();
}

}  // namespace

DpkgDatabase DpkgDatabase::read(const std::string& root, const std::set<std::string>& files) {
    DpkgDatabase db;
    int error = 0;
    const auto status = readSmallFile(joinPath(root, "status"), statusCap, FollowLinks::yes, &error);
    if (!status) {
        if (error != ENOENT)
            qCWarning(logApps) << "Reading no packages: the package database" << root.c_str() << "is unreadable";
        return db;
    }
    parseStatus(*status, db.packages_);
    if (files.empty()) return db;

    // Only lines naming a desktop entry can be asked about: skip to them instead of splitting
    // every list into lines.
    const std::string info = joinPath(root, "info");
    for (const auto& name : entryNames(info)) {
        if (!name.ends_with(".list")) continue;
        std::string package = name.substr(0, name.size() - 5);
        if (const auto colon = package.find(':'); colon != std::string::npos) package.erase(colon);
        if (!db.packages_.contains(package)) continue;
        const auto text = readSmallFile(joinPath(info, name), listCap, FollowLinks::no);
        if (!text) continue;
        const std::string_view all = *text;
        std::size_t from = 0;
        while (true) {
            const std::size_t hit = all.find(".desktop\n", from);
            if (hit == std::string_view::npos) break;
            const std::size_t lineEnd = hit + 8;
            const std::size_t before = all.rfind('\n', hit);
            const std::size_t lineStart = before == std::string_view::npos ? 0 : before + 1;
            const std::string file(all.substr(lineStart, lineEnd - lineStart));
            if (files.contains(file)) db.owners_.try_emplace(file, package);
            from = lineEnd + 1;
        }
        // The last line may lack its newline.
        if (all.ends_with(".desktop")) {
            const std::size_t before = all.rfind('\n');
            const std::string file(all.substr(before == std::string_view::npos ? 0 : before + 1));
            if (files.contains(file)) db.owners_.try_emplace(file, package);
        }
    }
    return db;
}

const DpkgPackage* DpkgDatabase::owner(const std::string& file) const {
    const auto at = owners_.find(file);
    if (at == owners_.end()) return nullptr;
    const auto package = packages_.find(at->second);
    return package == packages_.end() ? nullptr : &package->second;
}

}  // namespace quillmoor::platform
