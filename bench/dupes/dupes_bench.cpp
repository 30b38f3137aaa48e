// SPDX-License-Identifier: GPL-3.0-or-later
// One duplicate search over the given folders, each a root (no user-folder lookup), as the
// application runs it, printed as one JSON line:
//   {"sets":..,"files":..,"reclaimable":..,"seconds":..,"threads":..,"peakMiB":..}
// "files" counts the copies in all sets. Options:
//   --threads N   hashing threads (default: as the application chooses)
//   --one-reader  with --threads: one read at a time, files in inode order (as for a cold spinning disk)
//   --sets FILE   also write the sets, one per line, paths sorted and joined by a tab, lines sorted
// Compare whole-process figures with /usr/bin/time (see compare.sh beside this file).

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/storage/duplicates.h"
#include "support/json.h"

int main(int argc, char** argv) {
    using namespace quillmoor;
    Duplicates::SearchOptions options;
    std::string setsFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--threads" && i + 1 < argc) {
            options.threads = std::atoi(argv[++i]);
        } else if (arg == "--one-reader") {
            options.oneReader = true;
        } else if (arg == "--sets" && i + 1 < argc) {
            setsFile = argv[++i];
        } else {
            options.roots.push_back(arg);
        }
    }
    if (options.roots.empty()) {
        std::fprintf(stderr, "usage: quillmoor-dupes-bench [--threads N [--one-reader]] [--sets FILE] FOLDER...\n");
        return 2;
    }

    const auto start = std::chrono::steady_clock::now();
    const auto groups = Duplicates::search(options, nullptr, nullptr);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::int64_t files = 0;
    std::int64_t reclaimable = 0;
    std::vector<std::string> lines;
    for (const auto& group : groups) {
        files += static_cast<std::int64_t>(group.files.size());
        reclaimable += group.reclaimable();
        std::vector<std::string> paths;
        for (const auto& file : group.files) paths.push_back(file.path);
        std::sort(paths.begin(), paths.end());
        std::string line;
        for (const auto& path : paths) line += (line.empty() ? "" : "\t") + path;
        lines.push_back(line);
    }
    if (!setsFile.empty()) {
        std::sort(lines.begin(), lines.end());
        std::ofstream out(setsFile);
        for (const auto& line : lines) out << line << '\n';
    }

    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    Json out = Json::object();
    out["sets"] = groups.size();
    out["files"] = files;
    out["reclaimable"] = reclaimable;
    out["seconds"] = seconds;
    out["threads"] = options.threads;  // 0: chosen as the application chooses
    out["peakMiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    std::printf("%s\n", out.dump().c_str());
    return 0;
}
