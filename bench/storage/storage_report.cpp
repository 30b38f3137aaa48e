// SPDX-License-Identifier: GPL-3.0-or-later
// The storage categories of one home folder, as the post-scan measuring computes them, beside
// `du -sx -B1` of the same folders, and the check that every walked byte of the home folder lands
// in exactly one category:
//   documents + app data + developer + pieces inside home + Trash + rest of the Library = home bytes
// The system figure is kept in a temporary file, so nothing is written to the home folder.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "core/rules/rule_matcher.h"
#include "core/scan/walker.h"
#include "core/storage/documents_breakdown.h"
#include "core/storage/storage_model.h"
#include "platform/support_folder.h"
#include "platform/system_info.h"
#include "support/path_text.h"

namespace {

using namespace quillmoor;

// With -s, du prints one line that starts with the total, so the first number is all that is read.
// A folder that does not exist gives no output and counts as 0, which lets the sums below name
// folders a home may lack. The exit status is ignored: du still prints a total when some
// subfolders could not be read.
std::int64_t duOf(const std::string& path) {
    const std::string command = "du -sx -B1 -- '" + path + "' 2>/dev/null";
    std::int64_t bytes = 0;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        long long value = 0;
        if (std::fscanf(pipe, "%lld", &value) == 1) bytes = value;
        ::pclose(pipe);
    }
    return bytes;
}

// The percentage is relative to du, and positive when our figure is the larger: 1050 against 1000
// prints 5.00%. When du gives 0 the column shows 0.00% instead of dividing by it.
void line(const char* name, std::int64_t ours, std::int64_t du) {
    std::printf("%-28s %16lld %16lld %10.2f%%\n", name, static_cast<long long>(ours), static_cast<long long>(du),
                du ? 100.0 * static_cast<double>(ours - du) / static_cast<double>(du) : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string home = argc > 1 ? argv[1] : platform::homeFolder();
    // An empty rule list is enough here, since the report uses the folder sizes and the summary,
    // not the hits.
    Walker walker(std::make_shared<ScanQueues>(), home,
                  RuleMatcher({}, [](const RuleFilter&, const std::string&) { return true; }),
                  std::chrono::milliseconds(100), home);
    // Has to be set before scan() is called, so that the walk already knows these folders. The
    // Trash is passed in because its place depends on the home folder.
    walker.claimed = StorageModel::claimedFolders(StorageModel::homeTrash(home));
    std::optional<ScanFinished> finished;
    auto stream = walker.scan();
    while (auto event = stream.nextBlocking()) {
        // Batches are dropped; the finished event carries the summary and the sizes. A stream that
        // ends without one leaves finished empty, and the program exits with 1.
        if (auto* done = std::get_if<ScanFinished>(&*event)) finished = std::move(*done);
    }
    if (!finished) return 1;
    const FolderSizes tree(finished->extras);
    const std::int64_t homeBytes = finished->summary.bytes;

    // A writable array because mkdtemp replaces the X characters in place; afterwards it holds the
    // real path, which rmdir needs. The file inside is unlinked first, as rmdir removes only empty
    // folders.
    char folder[] = "/tmp/quillmoor-report-XXXXXX";
    SystemPlaces places;
    places.systemBytesFile = std::string(::mkdtemp(folder)) + "/system-bytes.json";
    const std::string trash = StorageModel::homeTrash(home);
    places.homeTrash = trash;

    const auto measured = StorageModel::measurePieces(home, tree, platform::fullDiskAccessGranted(home), places);
    const std::int64_t documents = StorageModel::documents(homeBytes, tree, trash);
    const std::int64_t developer = StorageModel::developer(tree);
    // The folder is new on each run, so no figure kept by an earlier run can be picked up here.
    const std::int64_t system = StorageModel::systemBytes(home, places);
    // Read before the du runs below, which can take long, so the volume's figures belong to about
    // the same moment as the measuring.
    const auto disk = DiskInfo::current(home);
    ::unlink(places.systemBytesFile.c_str());
    ::rmdir(folder);

    std::printf("home %s, walked %lld bytes (%lld files, %lld inaccessible)\n\n", home.c_str(),
                static_cast<long long>(homeBytes), static_cast<long long>(finished->summary.files),
                static_cast<long long>(finished->summary.inaccessible));
    std::printf("%-28s %16s %16s %11s\n", "figure", "quillmoor", "du -sx -B1", "difference");
    line("home folder", homeBytes, duOf(home));

    // Each figure's own folders, measured by du; folders inside another counted folder only once.
    const auto duSum = [&](const std::vector<std::string>& relative) {
        std::int64_t sum = 0;
        // Each path gets its own du process. A file hard-linked under two of the folders is
        // counted in both, while a single du over the home folder counts it once, so small
        // differences can come from there.
        for (const std::string& path : StorageModel::outermost(relative)) sum += duOf(joinPath(home, path));
        return sum;
    };
    const auto strings = [](const std::vector<std::string_view>& list) {
        return std::vector<std::string>(list.begin(), list.end());
    };
    std::int64_t piecesInHome = 0;
    for (const PieceID id : allPieceIDs) {
        // These two are not compared as folders: reserved is taken from the volume's capacity
        // further down, and unexplained is what the other parts leave over.
        if (id == PieceID::unexplained || id == PieceID::reserved) continue;
        std::int64_t inHome = 0;
        // Adds the listed paths as they are, whereas duSum drops nested ones. If a piece listed a
        // folder and its subfolder, the subfolder would count twice here and show up as a
        // difference from du.
        for (const auto path : StorageModel::piecePaths(id)) inHome += tree(path);
        piecesInHome += inHome;
        const std::string name = "piece " + std::string(toString(id)) + " (home)";
        line(name.c_str(), inHome, duSum(strings(StorageModel::piecePaths(id))));
    }
    const auto measuredLogs = measured.pieces.at(PieceID::logsBackups);
    // In the printed figures -1 stands for a value that was not measured, to tell it from a real
    // 0. The sums below use 0 instead.
    std::printf("%-28s %16lld   (with /var/log on the home's volume)\n", "piece logsBackups (all)",
                static_cast<long long>(measuredLogs.value_or(-1)));
    // Developer less the simulators, app data less the pieces and the Trash inside it.
    std::int64_t devDu = 0;
    for (const auto path : StorageModel::developerPaths()) devDu += duOf(joinPath(home, std::string(path)));
    // With 100 in the developer folders and 30 in simulators inside them, du's side becomes 70,
    // the same net figure that developer holds.
    for (const auto path : StorageModel::piecePaths(PieceID::simulators)) {
        for (const auto dev : StorageModel::developerPaths())
            if (isWithin(path, dev)) devDu -= duOf(joinPath(home, std::string(path)));
    }
    line("developer", developer, devDu);
    std::int64_t appDu = duSum(strings(StorageModel::appDataPaths()));
    // Gathered first and subtracted in one go, so that duSum can drop folders nested in each
    // other. With 500 in the app data folders, a piece of 120 and a Trash of 80 inside them, 300
    // is left. A piece that is itself an app data folder is not gathered, or its whole size would
    // be taken off.
    std::vector<std::string> insideApps;
    for (const PieceID id : allPieceIDs)
        for (const auto path : StorageModel::piecePaths(id))
            for (const auto app : StorageModel::appDataPaths())
                if (isWithin(path, app) && path != app) insideApps.emplace_back(path);
    if (!trash.empty()) insideApps.push_back(trash);
    appDu -= duSum(insideApps);
    line("app data", measured.appData.value_or(-1), appDu);
    const std::int64_t trashBytes = trash.empty() ? 0 : tree(trash);
    line("home Trash", trashBytes, trash.empty() ? 0 : duOf(joinPath(home, trash)));
    std::int64_t library = 0;
    // The upper limit for the gap checked below.
    for (const char* path : {"Library", "Applications", "Parallels", ".Trash"}) library += tree(path);
    // Obtained as a remainder from a fresh du of the home folder, so files changed since the walk
    // show up as a difference in this line.
    const std::int64_t documentsDu = duOf(home) - duSum(StorageModel::countedElsewhere(trash));
    line("documents", documents, documentsDu);
    line("macOS (/usr, /boot here)", system, duOf("/usr") + duOf("/boot"));

    // What Library, Applications, Parallels and .Trash hold beyond the pieces, app data and
    // developer folders inside them falls to System Data's unexplained part (and the app bundles
    // to applications): that is all the gap may hold, and without them it must be 0.
    const std::int64_t parts = documents + measured.appData.value_or(0) + developer + piecesInHome + trashBytes;
    const std::int64_t gap = homeBytes - parts;
    // With 1000 walked, parts of 940 and 80 in these folders, the gap of 60 is within the limit
    // and the check holds. With 0 in them the same gap means bytes that no category took. A
    // negative gap, such as parts of 1010, means bytes counted twice.
    const bool holds = gap >= 0 && gap <= library && (library > 0 || gap == 0);
    std::printf(
        "\ninvariant: documents + app data + developer + pieces in home + Trash = %lld; home walked = %lld;"
        " left to Library/Applications/Parallels/.Trash (%lld there) = %lld: %s\n",
        static_cast<long long>(parts), static_cast<long long>(homeBytes), static_cast<long long>(library),
        static_cast<long long>(gap), holds ? "holds" : "BROKEN");

    StorageInputs in;
    in.volumeTotal = disk.total;
    // Held at 0 in case the volume reports more available than its total.
    in.volumeUsed = std::max<std::int64_t>(0, disk.total - disk.available);
    in.system = system;
    // Handed on as measured, without the 0 put in for the sum above, so a missing measurement is
    // not passed off as an empty category.
    in.appData = measured.appData;
    in.documents = documents;
    in.developer = developer;
    in.pieceSizes = measured.pieces;
    // Set after the measured pieces are copied, since that assignment would replace the whole map.
    // Without a capacity the entry stays as measuring left it.
    if (const auto capacity = platform::volumeCapacity(home)) in.pieceSizes[PieceID::reserved] = capacity->reserved;
    const StorageSnapshot snapshot = StorageModel::build(in);
    std::printf("\nvolume of the home folder: total %lld, used %lld\n", static_cast<long long>(snapshot.total),
                static_cast<long long>(snapshot.used));
    bool within = true;
    for (const auto& c : snapshot.categories) {
        std::printf("  %-14s %16lld\n", std::string(toString(c.id)).c_str(), static_cast<long long>(c.bytes));
        // Free space is left out because it may well exceed the used part: 200 used of 1000 leaves
        // 800 free.
        if (c.id != CategoryID::free && c.bytes > snapshot.used) within = false;
    }
    for (const auto& p : snapshot.pieces)
        std::printf("    %-14s %16lld%s\n", std::string(toString(p.id)).c_str(),
                    static_cast<long long>(p.bytes.value_or(-1)), p.needsAccess ? " (needs access)" : "");
    std::printf("no category above used: %s\n", within ? "holds" : "BROKEN");
    // A failed check exits with 3, apart from the 1 of a walk that never finished, so a calling
    // script can tell them apart.
    return holds && within ? 0 : 3;
}
