// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The strip the explore, large-files and duplicates screens show after moving picked files to the
// Trash or putting them back: two facts, the batch that can still be undone (`pick`, the
// session's) and what the last move or undo reported (`notice`, the screen's), turned into one
// outcome strip. First matching row wins:
//
//   notice                     pick     tone     text                          action     lines
//   none                       none     none     ""                            none       none
//   none                       present  done     Moved <n noun> to the Trash · <bytes>  Undo  none
//   refused, moved nothing     either   warning  Nothing was moved to the Trash  none     failures
//   refused, moved some        present  done     Moved ...                     Undo       failures
//   refused, moved some        none     none     ""                            none       failures
//   restored                   present  warning <n noun> still in the Trash · <bytes>  Try Again  skipped
//   restored, 1 or more back   none     undone   Put <n noun> back where it was/they were  none  skipped
//   restored, none back        none     undone   Nothing could be put back     none       skipped
//
// Thread: GUI thread.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "app/components/strips/outcome_strip.h"
#include "core/session/quillmoor_session.h"

namespace quillmoor {

struct PickNotice {
    // Some picked items were not moved; `movedAny` tells whether anything was.
    struct Refused {
        std::map<std::string, std::string> failures;
        bool movedAny = false;
        bool operator==(const Refused&) const = default;
    };
    // A batch was put back: `count` items came back; `skipped` stayed in the Trash (`reasons` for
    // those that could not be moved back, as the restore reported them).
    struct Restored {
        std::int64_t count = 0;
        std::string noun;
        std::map<std::string, RestoreSkip> skipped;
        std::map<std::string, std::string> reasons;
        bool operator==(const Restored&) const = default;
    };

    std::variant<Refused, Restored> value;

    static PickNotice refused(std::map<std::string, std::string> failures, bool movedAny);
    static PickNotice restored(std::int64_t count, std::string noun, const RestoreReport& report);
    // `restored` for an undo's report: its count, and the noun its entries' kinds call for.
    static PickNotice restored(const RestoreReport& report);
    bool operator==(const PickNotice&) const = default;
};

namespace PickOutcomeStrip {

// "1 file"; otherwise the number, a space, the noun and "s": "0 files", "3 folders", "12 items".
QString count(std::int64_t n, const QString& noun);

OutcomeStrip content(const std::optional<QuillmoorSession::PickBatch>& pick, const std::optional<PickNotice>& notice,
                     std::string_view home);

// The progress strip: "Moving to the Trash" or "Moving <current> to the Trash".
QString progressText(const std::optional<std::string>& current);

}  // namespace PickOutcomeStrip

}  // namespace quillmoor
