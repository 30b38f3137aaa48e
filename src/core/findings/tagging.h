// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The item rules of findings: the display name chosen by a rule's child naming, the short status
// tag of the four taggers, and the `locked` and `defaultSelected` flags; plus the test of whether a
// data folder named after a bundle identifier belongs to an app that is no longer installed.
// Everything here is stateless; functions that read the disk say so.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/findings/finding.h"
#include "core/findings/tag_context.h"
#include "core/rules/rule.h"
#include "core/scan/scan_types.h"
#include "support/date.h"

namespace quillmoor {

class GoneApps;

namespace platform {
class Trash;
}

struct Tagging {
    Tagging() = delete;

    // The finding item for a hit of `rule`. Names: lastComponent gives the last path component
    // less a trailing ".plist"; projectPath the parent folder relative to `home` (its absolute
    // path when outside home, home itself when the hit lies directly in home); appName the
    // context's app name for that component, or the component. Tags, for the rule's tagger:
    //   idleProject   "Active · N days ago" (not preselected) below context.idleDays, else "Idle N days"
    //   aerialInUse   "In use" (locked), "Not in use", or none when the set in use is unknown (empty)
    //   staleTool     "In use" (locked) for a toolchain in context.toolchainsInUse, else
    //                 "Last used N mo ago" (never preselected)
    //   ownerRunning  "Open — quit to clean" while the owning app runs (not preselected, not locked)
    // `locked` is set for keep rules and "In use"; only safe rules' items are ever preselected.
    // Reads the file system for idleProject hits only (see newestActivity); never throws.
    static FindingItem item(const Hit& hit, const Rule& rule, const std::string& home, const TagContext& context);

    // True for the idleProject tag of a project still in use ("Active · N days ago"), which the
    // screens set apart.
    static bool isActiveTag(std::string_view tag);

    // The newest modification date among "package.json", ".git/index" and "src" directly inside
    // `projectDir` (the entries themselves, not followed when they are links); nullopt when none
    // of them can be read.
    static std::optional<Date> newestActivity(const std::string& projectDir);

    // True when `name` holds at least two ".", no space, and begins neither with "com.apple." nor
    // with "group." (case-sensitive): a name that looks like a third-party bundle identifier.
    static bool isLeftoverID(std::string_view name);

    using CopiesLookup = std::function<std::vector<std::string>(const std::string& bundleID)>;

    // True when `bundleDir` (a data folder or preferences file named after a bundle identifier,
    // such as ".../com.example.tool" or ".../com.example.tool.plist") belongs to an app that is no
    // longer installed: its name passes isLeftoverID and every copy `copies` returns lies in a
    // Trash (or there is none). `copies` is not called when the name fails isLeftoverID. Each copy's
    // path is normalised (".", ".." and repeated slashes removed, lexically) and then tested with
    // the desktop Trash (platform::Trash::isInTrash: the home Trash or another volume's Trash).
    // Reads the disk only to resolve copies' folders; may be called from any thread. An entry of
    // an XDG data folder (GoneApps::isInDataFolder) is one only when `gone` knows its name; a
    // launcher entry or icon (GoneApps::isInLauncherFolder) only when `gone` holds it as left behind.
    static bool isUninstalledApp(const std::string& bundleDir, const CopiesLookup& copies, const GoneApps& gone);
    // The same against a given Trash (tests use a Trash folder of their own).
    static bool isUninstalledApp(const std::string& bundleDir, const CopiesLookup& copies, const GoneApps& gone,
                                 const platform::Trash& trash);
};

}  // namespace quillmoor
