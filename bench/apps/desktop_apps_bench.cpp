// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher apps' inventory on a synthetic desktop: 300 desktop entries (250 system ones owned
// by packages, 30 user-local programs, 20 AppImages) against a dpkg database of 3,000 installed
// packages (a status file and one ".list" of about 40 files per package), with a home holding
// data folders for a third of the apps among unrelated ones. Timed warm (after one run): the
// listing with package lookups (AppBundleScanner::desktopBundles, which the scanner runs on its
// utility queue) plus the inventory of the records it gives (AppsModel::inventory, off the GUI
// thread on its own queue), median of five. Peer in the same run: `dpkg-query -S` asked for the
// owners of the same 250 desktop files in the same database.
//   {"entries":..,"packages":..,"apps":..,"locations":..,"medianSeconds":..,"dpkgQuerySeconds":..}
// With "--list", prints this machine's launcher apps instead, one JSON line each.

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <algorithm>
#include <chrono>
#include <cstdio>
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

constexpr int packages = 3000;
constexpr int packaged = 250;
constexpr int userLocal = 30;
constexpr int appImages = 20;

void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

void writeProgram(const fs::path& path, const std::string& head) {
    writeText(path, head);
    ::chmod(path.c_str(), 0755);
}

std::string entry(const std::string& name, const std::string& exec) {
    std::string text = "[Desktop Entry]\nType=Application\nName=";
    text += name;
    text += "\nName[de]=";
    text += name;
    text += " (de)\nComment=A synthetic app\nExec=";
    text += exec;
    text += "\nIcon=";
    text += name;
    text += "\nCategories=Utility;\n";
    return text;
}

std::vector<std::string> makeFixture(const fs::path& root) {
    const fs::path system = root / "usr/share/applications";
    const fs::path user = root / "home/.local/share/applications";
    std::string status;
    std::vector<std::string> desktopFiles;
    for (int i = 0; i < packages; ++i) {
        std::string name = "pkg";
        name += std::to_string(i);
        status += "Package: " + name + "\nStatus: install ok installed\nPriority: optional\nSection: misc\n";
        status += "Installed-Size: " + std::to_string(100 + i) + "\nMaintainer: Bench <b@example.org>\n";
        status += "Architecture: amd64\nVersion: 1." + std::to_string(i) + "-1\nDepends: libc6 (>= 2.34)\n";
        status += "Description: synthetic package\n a longer description line\n .\n and one more\n\n";
        std::string list = "/.\n/usr\n/usr/bin\n/usr/share\n/usr/share/doc\n";
        for (int f = 0; f < 35; ++f) list += "/usr/share/doc/" + name + "/file" + std::to_string(f) + "\n";
        list += "/usr/bin/" + name + "\n";
        if (i % (packages / packaged) == 0 && static_cast<int>(desktopFiles.size()) < packaged) {
            const std::string file = (system / (name + ".desktop")).string();
            writeText(file, entry("App " + name, name + " %U"));
            writeProgram(root / "usr/bin" / name, "#!/bin/sh\n");
            list += file + "\n";
            desktopFiles.push_back(file);
        }
        writeText(root / "dpkg/info" / (name + ".list"), list);
    }
    writeText(root / "dpkg/status", status);
    for (int i = 0; i < userLocal; ++i) {
        const std::string n = "tool" + std::to_string(i);
        const fs::path program = root / "home/tools" / n / "bin" / n;
        writeProgram(program, "#!/bin/sh\n");
        writeText(user / (n + ".desktop"), entry("Tool " + n, "env A=1 \"" + program.string() + "\" %F"));
    }
    for (int i = 0; i < appImages; ++i) {
        const std::string n = "image" + std::to_string(i);
        const fs::path program = root / "home/Apps" / (n + ".AppImage");
        writeProgram(program, std::string("\x7f"
                                          "ELF\x02\x01\x01\x00"
                                          "AI\x02",
                                          11) +
                                  std::string(4096, 'x'));
        writeText(user / (n + ".desktop"), entry("Image " + n, program.string()));
    }
    // Data for a third of the apps, among folders of no app.
    for (int i = 0; i < packages; i += 3 * (packages / packaged)) {
        const std::string name = "pkg" + std::to_string(i);
        writeText(root / "home/.config" / name / "settings.ini", "x=1\n");
        writeText(root / "home/.cache" / name / "blob", std::string(3000, 'x'));
        writeText(root / "home/.local/share" / name / "db", std::string(2000, 'x'));
    }
    for (int i = 0; i < 200; ++i) writeText(root / "home/.config" / ("other" + std::to_string(i)) / "x", "x");
    return desktopFiles;
}

double dpkgQuerySeconds(const fs::path& admin, const std::vector<std::string>& files) {
    std::vector<std::string> args{"--admindir=" + admin.string(), "-S"};
    args.insert(args.end(), files.begin(), files.end());
    return quillmoor::bench::peerSeconds("/usr/bin/dpkg-query", args);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quillmoor;
    const auto scanQueues = std::make_shared<ScanQueues>();  // one set for every round, as the app has
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "--list") {
        for (const auto& bundle : AppBundleScanner::desktopBundles(platform::DesktopPlaces::system())) {
            Json line = toJson(bundle);
            std::printf("%s\n", json::dump(line).c_str());
        }
        return 0;
    }
    const fs::path root = fs::temp_directory_path() / ("quillmoor-desktop-apps-bench-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const auto desktopFiles = makeFixture(root);

    platform::DesktopPlaces places;
    places.applicationFolders = {(root / "home/.local/share/applications").string(),
                                 (root / "usr/share/applications").string()};
    places.path = (root / "usr/bin").string();
    places.home = (root / "home").string();
    places.dpkgRoot = (root / "dpkg").string();
    places.snapRoot = (root / "snap").string();
    places.snapFiles = (root / "snaps").string();

    std::vector<double> runs;
    std::size_t apps = 0;
    std::size_t locations = 0;
    for (int run = 0; run < 6; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const auto bundles = AppBundleScanner::desktopBundles(places);
        const auto inventory = QCoro::waitFor(AppsModel::inventory(
            scanQueues, bundles, places.home, nullptr, QualityOfService::userInitiated, AppsModel::lastOpened));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        apps = inventory.size();
        locations = 0;
        for (const auto& a : inventory) locations += a.data.size();
        if (run > 0) runs.push_back(seconds);  // the first run warms the caches
    }
    std::sort(runs.begin(), runs.end());
    dpkgQuerySeconds(root / "dpkg", desktopFiles);  // warm
    Json out = Json::object();
    out["entries"] = packaged + userLocal + appImages;
    out["packages"] = packages;
    out["apps"] = apps;
    out["locations"] = locations;
    out["medianSeconds"] = runs[runs.size() / 2];
    out["dpkgQuerySeconds"] = dpkgQuerySeconds(root / "dpkg", desktopFiles);
    std::printf("%s\n", json::dump(out).c_str());
    fs::remove_all(root);
    return 0;
}
