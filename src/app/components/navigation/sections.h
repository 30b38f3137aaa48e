// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What screens and the shell say to each other: the main window's sections (a screen asks for one
// by number), Full Disk Access as last probed, and a request to show one removed app's leftovers.
// QML knows the numbers as Navigation.SectionId and Navigation.AccessState.

#include <QString>

#include "support/date.h"

namespace quillmoor::nav {

// The seven sections of the main window, in sidebar order.
enum class Section { overview, cleanup, storage, apps, largeFiles, duplicates, explore };
inline constexpr int sectionCount = 7;

// Full Disk Access as last probed: unknown until the first probe has ended.
enum class Access { unknown, denied, granted };

// A request to show the leftovers of one removed app on the Apps screen. `asked` says which check
// of the installed apps may settle it: only one started at or after it; with `distantPast` the
// check already running counts too.
struct LeftoverFocus {
    QString id;
    Date asked;
    bool operator==(const LeftoverFocus&) const = default;
};
inline constexpr Date distantPast = Date::fromReference(-63113904000.0);

}  // namespace quillmoor::nav
