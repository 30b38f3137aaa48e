// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What uninstalling one app would move to the Trash: its bundle, then each of its data locations,
// one row each with a label, a size and a tick the user may change. A value; nothing here reads
// the disk.
//
// What installed an app decides what may go. A ".app" bundle directly in an app folder, an
// AppImage and a user-local app are the user's own: the app row comes first (for the latter two,
// then their launcher entry in "~/.local/share/applications" and its icon files of its own, which
// would show nothing without it). A package, a snap, a Flatpak app,
// any other launcher app, and a bundle the safety gate would refuse (one without an identifier, or
// one not directly in an app folder) are never moved by us: the plan carries a refusal saying who
// removes it (and, for a Flatpak app or a snap, the command that does), has no app row, and offers
// only the app's data. A data location that other apps claim too is never ticked and names them
// ("Also used by <name>"), and one another copy of the app claims (a second AppImage of its name)
// says "Another copy of <name> still uses this"; one inside the app's own folder goes with the
// app's row.
//
// A shortcut (the user's own launcher entry handing something to a runner) is its entry: the
// entry's row, then a row per icon file of its own, all ticked; the runner is never offered. A
// user-local program that is part of a larger install never moves alone: when that install may be
// offered, its folder is the app row, unticked, and so is the launcher entry, with a note saying
// why; otherwise the refusal names the folder (and the tool that manages it).

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/apps/app_info.h"
#include "support/enum_names.h"

namespace quillmoor {

struct UninstallItem {
    std::string label;
    std::string path;        // the bundle or data location; the row's identity
    std::int64_t bytes = 0;  // 0 when not measured
    bool selected = false;
    bool isBundle = false;
    bool measured = true;  // false when the location could not be read
    // Why the safety gate would refuse to move it where it lies ("Outside your home folder"):
    // such a row is shown, never ticked and never tickable (UninstallPlan::holdBack).
    std::optional<std::string> held = std::nullopt;

    const std::string& id() const { return path; }
    // Whether the user may tick it: measured and not held back.
    bool tickable() const { return measured && !held; }
    bool operator==(const UninstallItem&) const = default;
};

enum class UninstallError { running, appleApp, needsPermission };
template <>
struct EnumNames<UninstallError> {
    static constexpr std::array<std::string_view, 3> names{"running", "appleApp", "needsPermission"};
};

struct UninstallPlan {
    AppInfo app;
    std::vector<UninstallItem> items;          // the bundle first, then one row per data location in order
    std::optional<std::string> refusal;        // why the app itself cannot be uninstalled here
    std::optional<std::string> removeCommand;  // the command that removes it, shown for copying
    // What the sheet says about an app row that is offered but not ticked: "<name> is part of
    // <folder>, which holds more than its program — tick it to move the whole folder.".
    std::optional<std::string> notice;
    bool gone = false;  // the app itself went meanwhile: only what it left is here

    // `appRoots`, when given, are the folders a ".app" bundle must lie directly in to be moved.
    explicit UninstallPlan(AppInfo app, const std::optional<std::vector<std::string>>& appRoots = std::nullopt);

    const std::string& id() const { return app.bundle.path; }
    // Bytes of the rows both ticked and tickable (measured, not held back).
    std::int64_t selectedBytes() const;

    // Why the app itself is not ours to move: "Remove <name> with your software manager — its data
    // can be cleaned here afterwards" for a package, "Remove <name> with the command below — ..."
    // for a Flatpak app or a snap, "<name> is installed outside your home folder, so Quillmoor
    // can't move it — its data can be cleaned here" for another launcher app (or "Quillmoor can't
    // find the program <name> runs, ..." when its program is not found), "<name> is not in an app
    // folder — ..." for a bundle the gate refuses. None for an app we move.
    static std::optional<std::string> refusalFor(
        const AppInfo& app, const std::optional<std::vector<std::string>>& appRoots = std::nullopt);
    // A part of a larger install: "Remove <name> with <tool>, which manages <folder> — its data can
    // be cleaned here afterwards", or "<name> is part of <folder>, which holds more than its
    // program, so Quillmoor moves none of it — its data can be cleaned here" when not offered.
    // "flatpak uninstall [--user] <id>" or "snap remove <name>"; none for other apps.
    static std::optional<std::string> removeCommandFor(const AppInfo& app);
    // The launcher entry that goes with a user's own app (an AppImage or user-local app): its
    // desktop file when it lies in a ".local/share/applications" folder.
    static std::optional<std::string> userEntryOf(const AppInfo& app);
    // Whether the app is a shortcut: its bundle is its launcher entry.
    static bool isShortcut(const AppInfo& app);
    // The rows the gate would refuse where they lie (`refused`: path -> its reason, as the gate's
    // sentence says it) stay in the plan, unticked, never tickable, with that reason. An app row
    // held back leaves the launcher entry and icons that go with it unticked too (they may still be
    // ticked). Returns the paths of the rows held back.
    std::vector<std::string> holdBack(const std::map<std::string, std::string>& refused);
    // Ticks or unticks the row at `path`; the app row (an AppImage, a program, an install folder)
    // takes the launcher entry starting the program inside it along, which would start nothing
    // without it, and that entry's own icons. Returns false for an unmeasured row or an unknown
    // path, which stay as they were, and for a row held back (never ticked).
    bool tick(const std::string& path, bool selected);
    // Another copy of the app was found since the plan was made: every data row not yet known to
    // be used by a copy becomes one (unticked, saying "Another copy of <name> still uses this"),
    // and its location is marked so. Rows known already keep the tick the user gave them. Returns
    // the paths of the rows it unticked.
    std::vector<std::string> keepForCopies();
    // "Another copy of <name> still uses this".
    static std::string copyNote(const AppInfo& app);
    // What a process of a launcher app runs from, for telling whether it runs: the file or folder
    // we would move (an AppImage, the user's own program), else the program its entry runs; ""
    // for other apps, which the app registry knows by their identifier.
    static std::string runsFrom(const AppInfo& app);
    // What `plan` still offers once its app went elsewhere (the user trashed it meanwhile): the
    // rows `exists` still finds but the app's own (its launcher entry, its data), ticked as they
    // were, with `gone` set.
    static UninstallPlan leftBy(UninstallPlan plan, const std::function<bool(const std::string&)>& exists);

    bool operator==(const UninstallPlan&) const = default;
};

}  // namespace quillmoor
