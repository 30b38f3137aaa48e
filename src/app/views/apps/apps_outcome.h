// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The result of the Apps screen's last action and the strip that words it: one pure function of
// the outcome (or none) and the uninstall batch that can still be put back (or none).
//
// Thread: any.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "app/components/strips/outcome_strip.h"
#include "core/clean/undo_ledger.h"

namespace quillmoor::AppsOutcome {

using Failures = std::map<std::string, std::string>;

struct Uninstalled {
    std::string app;
    std::int64_t bytes = 0;
    Failures failures;
    bool operator==(const Uninstalled&) const = default;
};
struct NothingMoved {
    std::string app;
    Failures failures;
    bool operator==(const NothingMoved&) const = default;
};
struct NeedsPermission {
    std::string bundlePath;
    bool operator==(const NeedsPermission&) const = default;
};
struct QuitFirst {
    std::string app;
    bool operator==(const QuitFirst&) const = default;
};
struct PartOfSystem {
    std::string app;
    bool operator==(const PartOfSystem&) const = default;
};
// A Flatpak app: its software manager removes it, never us.
struct UseSoftwareManager {
    std::string app;
    bool operator==(const UseSoftwareManager&) const = default;
};
struct Restored {
    std::string app;
    int count = 0;
    std::map<std::string, RestoreSkip> skipped;
    std::map<std::string, std::string> reasons;  // the sentence of each item that could not be moved back
    // Something is where the app itself was (the user installed it again): its old copy cannot go back.
    bool appTaken = false;
    bool operator==(const Restored&) const = default;
};
struct CachesCleared {
    std::string app;
    std::int64_t bytes = 0;
    Failures failures;
    bool operator==(const CachesCleared&) const = default;
};

using Outcome = std::variant<Uninstalled, NothingMoved, NeedsPermission, QuitFirst, PartOfSystem, UseSoftwareManager,
                             Restored, CachesCleared>;

// The uninstall that Undo would put back: its app's name.
struct Pending {
    std::string appName;
    bool operator==(const Pending&) const = default;
};

// What the strip shows; absent when there is nothing to show. `systemName` names the operating
// system ("Debian GNU/Linux"); `home` shortens the detail lines' paths.
std::optional<OutcomeStrip> strip(const std::optional<Outcome>& outcome, const std::optional<Pending>& pending,
                                  const QString& systemName, const std::string& home);

}  // namespace quillmoor::AppsOutcome
