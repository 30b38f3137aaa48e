// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A home folder in a temporary folder, with a gate over it and helpers to make items.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>

#include "core/clean/safety_gate.h"
#include "core/findings/pick.h"
#include "test_support/temp_dir.h"

namespace quillmoor {

// Builds a throwaway home folder on disk and hands tests a SafetyGate whose app folder, trash and
// own folders all lie under it. A test writes entries through `dir`, turns them into items with
// `item`, and passes those to `gate`. The read-only and running-app answers come from two sets in
// the fixture, so a test steers them without touching mounts or processes. The printer lets
// GoogleTest show a refusal's kind and detail when a comparison fails.
inline void PrintTo(const GateError& e, std::ostream* os) {
    *os << "GateError(" << static_cast<int>(e.kind) << ", \"" << e.detail << "\"";
    if (e.unread) *os << ", unread \"" << *e.unread << "\"";
    *os << ")";
}

namespace test {

inline Rule makeRule(std::vector<std::string> patterns, CleanAction action = CleanAction::deleteRegenerable,
                     Safety safety = Safety::safe) {
    Rule rule;
    rule.id = "r";
    rule.name = "Rule";
    rule.patterns = std::move(patterns);
    rule.action = action;
    rule.safety = safety;
    return rule;
}

// Sets the modification time of a path (not following a link) to `unixSeconds`.
inline void setModified(const std::string& path, double unixSeconds) {
    // UTIME_OMIT leaves the access time alone, so its seconds need no value. The modification time
    // is split into whole and fractional parts: 12.25 gives 12 s and 250000000 ns.
    timespec times[2];
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(unixSeconds);
    times[1].tv_nsec = static_cast<long>((unixSeconds - static_cast<double>(times[1].tv_sec)) * 1e9);
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

class GateFixture {
public:
    GateFixture() {
        ::chmod(dir.path().c_str(), 0755);
        home = dir.mkdir("home");
        dir.mkdir("home/Applications");
    }

    // The two lambdas hold `this` and look in the sets at each call, so ids and paths inserted
    // after the gate is made still count, and the fixture must outlive any gate built from it.
    GateEnvironment environment() {
        GateEnvironment env;
        env.appRoots = std::vector<std::string>{home + "/Applications"};
        env.isReadOnly = [this](const std::string& p) { return readOnly.contains(p); };
        env.isAppRunning = [this](const std::string& id) { return running.contains(id); };
        env.trash = platform::Trash(home + "/.local/share/Trash");
        env.ownFolders = std::vector<std::string>{home + "/.local/share/Quillmoor", home + "/.local/share/Ossel",
                                                  home + "/.cache/Quillmoor"};
        // The standard English folders: never the user-dirs.dirs of whoever runs the tests.
        env.userFolders = platform::userFolders({}, home);
        return env;
    }
    SafetyGate gate() { return SafetyGate(home, home, environment()); }

    // An item as a scan would have seen the entry at `relative` now.
    FindingItem item(const std::string& relative) {
        const std::string path = relative.starts_with('/') ? relative : home + "/" + relative;
        if (auto made = pickItem(path)) return *made;
        // Without an entry to read, the item carries just its path and name, so a test can still
        // hand it to the gate.
        FindingItem missing;
        missing.path = path;
        missing.name = std::filesystem::path(path).filename().string();
        return missing;
    }

    std::string writeApp(const std::string& folder, const std::string& name, const std::string& bundleID) {
        const std::string app = folder + "/" + name;
        std::filesystem::create_directories(app + "/Contents");
        const std::string plist =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            "<key>CFBundleIdentifier</key><string>" +
            bundleID + "</string></dict></plist>\n";
        // `folder` must lie below the temporary folder, since its path and the slash are cut off
        // to give the relative path `write` takes. An empty `bundleID` leaves a bundle without an
        // Info.plist.
        if (!bundleID.empty()) dir.write(app.substr(dir.path().size() + 1) + "/Contents/Info.plist", plist);
        return app;
    }

    TempDir dir;
    std::string home;
    std::set<std::string> readOnly;
    std::set<std::string> running;
};

}  // namespace test
}  // namespace quillmoor
