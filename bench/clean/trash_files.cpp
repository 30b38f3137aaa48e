// SPDX-License-Identifier: GPL-3.0-or-later
// quillmoor-trash-files PATH...: moves the given files and folders to the Trash the way the
// application moves picks (safety gate, ".trashinfo" first, undo ledger record), as one batch,
// so a whole process can be timed against command-line Trash tools given the same paths.
//
// The home folder, the Trash and the ledger's folder follow HOME and XDG_DATA_HOME as the
// application's do. Prints the failures, if any, and exits 1 when an item was not moved.

#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QUuid>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/clean/cleaner.h"
#include "core/findings/pick.h"
#include "core/scan/scan_types.h"
#include "platform/support_folder.h"
#include "platform/trash.h"
#include "support/date.h"

using namespace quillmoor;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::string home = platform::homeFolder();
    const std::string support = platform::dataHome() + "/quillmoor-trash-files";
    std::filesystem::create_directories(support);
    const std::string cwd = std::filesystem::current_path().string();

    std::vector<PickedItem> picks;
    picks.reserve(static_cast<std::size_t>(argc));
    int unreadable = 0;
    for (int i = 1; i < argc; ++i) {
        std::string path = argv[i];
        if (!path.starts_with('/')) path = cwd + "/" + path;
        if (auto item = pickItem(path)) {
            picks.push_back({std::move(*item), PickKind::userFile});
        } else {
            std::fprintf(stderr, "%s: cannot be examined\n", argv[i]);
            ++unreadable;
        }
    }

    const platform::Trash trash;
    auto ledger =
        std::make_shared<UndoLedger>(support + "/ledger.json", UndoLedger::productionWindow, &Date::now, trash, home);
    GateEnvironment environment;
    environment.trash = trash;
    environment.appRoots = std::vector<std::string>{};
    environment.ownFolders = std::vector<std::string>{support};
    const Cleaner cleaner(
        SafetyGate(home, home, environment), ledger, [home] { return DiskInfo::current(home).available; }, trash);

    const CleanReport report = QCoro::waitFor(cleaner.trashPicks(std::move(picks), QUuid::createUuid()));
    for (const auto& [path, why] : report.failures) std::fprintf(stderr, "%s: %s\n", path.c_str(), why.c_str());
    if (report.ledgerError) std::fprintf(stderr, "ledger: %s\n", report.ledgerError->c_str());
    return report.failures.empty() && unreadable == 0 ? 0 : 1;
}
