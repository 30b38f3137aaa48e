// SPDX-License-Identifier: GPL-3.0-or-later
// The app inventory of N fixture apps (".app" bundles with an XML Info.plist and an executable),
// each with four data locations in a fixture Library (Application Support and Caches folders of
// a few files, a preferences file, a Logs folder named after the app) among unrelated entries.
// The inventory runs without a size tree, so every data folder is measured: the worst case.
// After one warming run, five runs are timed and the median printed, beside `du -sc` over the
// same data folders (the measuring half alone) as a peer in the same run:
//   {"apps":..,"locations":..,"medianSeconds":..,"duSeconds":..}

#include <unistd.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../common/peer_process.h"
#include "core/apps/apps_model.h"
#include "core/scan/scan_queues.h"
#include "core/storage/app_bundle_scanner.h"
#include "support/json.h"

namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, std::size_t bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << std::string(bytes, 'x');
}

void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

std::vector<std::string> makeFixture(const fs::path& root, int apps) {
    std::vector<std::string> dataFolders;
    const fs::path library = root / "home/Library";
    // Strings are appended to, not concatenated from temporaries: g++ 12 at -O3 warns falsely
    // (-Wrestrict) about the latter.
    for (int i = 0; i < apps; ++i) {
        const std::string n = std::to_string(i);
        std::string name = "Bench App ";
        name += n;
        std::string id = "tld.bench.app";
        id += n;
        std::string info = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>";
        info += id;
        info += "</string><key>CFBundleName</key><string>";
        info += name;
        info +=
            "</string><key>CFBundleShortVersionString</key><string>1.0</string>"
            "<key>CFBundleExecutable</key><string>bench</string></dict></plist>";
        fs::path bundle = root / "Applications" / name;
        bundle += ".app";
        writeText(bundle / "Contents/Info.plist", info);
        write(bundle / "Contents/MacOS/bench", 4096);
        const fs::path support = library / "Application Support" / id;
        const fs::path caches = library / "Caches" / id;
        const fs::path logs = library / "Logs" / name;
        for (int f = 0; f < 5; ++f) write(support / std::to_string(f), 2000);
        for (int f = 0; f < 10; ++f) write(caches / std::to_string(f), 5000);
        fs::path preferences = library / "Preferences" / id;
        preferences += ".plist";
        write(preferences, 300);
        for (int f = 0; f < 2; ++f) write(logs / std::to_string(f), 1000);
        std::string other = "tld.other.tool";
        other += n;
        write(library / "Caches" / other / "x", 100);  // not an app's
        dataFolders.push_back(support.string());
        dataFolders.push_back(caches.string());
        dataFolders.push_back(logs.string());
    }
    return dataFolders;
}

double duSeconds(const std::vector<std::string>& folders) {
    std::vector<std::string> args{"-sc"};
    args.insert(args.end(), folders.begin(), folders.end());
    return quillmoor::bench::peerSeconds("/usr/bin/du", args);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quillmoor;
    const auto scanQueues = std::make_shared<ScanQueues>();  // one set for every round, as the app has
    QCoreApplication app(argc, argv);
    std::vector<int> counts{100, 500};
    if (argc > 1) {
        counts.clear();
        for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
    }
    for (const int count : counts) {
        std::string folder = "quillmoor-apps-bench-";
        folder += std::to_string(::getpid());
        const fs::path root = fs::temp_directory_path() / folder;
        fs::remove_all(root);
        const auto folders = makeFixture(root, count);
        const std::string home = (root / "home").string();
        const auto bundles = QCoro::waitFor(
            AppBundleScanner::scan(scanQueues, {(root / "Applications").string()}, QualityOfService::userInitiated));

        std::size_t locations = 0;
        std::vector<double> runs;
        for (int run = 0; run < 6; ++run) {
            const auto start = std::chrono::steady_clock::now();
            const auto apps = QCoro::waitFor(AppsModel::inventory(
                scanQueues, bundles, home, nullptr, QualityOfService::userInitiated, AppsModel::lastOpened));
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            locations = 0;
            for (const auto& a : apps) locations += a.data.size();
            if (run > 0) runs.push_back(seconds);  // the first run warms the caches
        }
        std::sort(runs.begin(), runs.end());
        duSeconds(folders);  // warm
        Json out = Json::object();
        out["apps"] = bundles.size();
        out["locations"] = locations;
        out["medianSeconds"] = runs[runs.size() / 2];
        out["duSeconds"] = duSeconds(folders);
        std::printf("%s\n", json::dump(out).c_str());
        fs::remove_all(root);
    }
    return 0;
}
