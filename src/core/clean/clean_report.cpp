// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/clean/clean_report.h"

#include <vector>

#include "support/byte_math.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {
constexpr const char* dot = " \u00b7 ";  // space, MIDDLE DOT, space
}

void CleanReport::add(const CleanReport& other) {
    deletedBytes = bytes::add(deletedBytes, other.deletedBytes);
    trashedBytes = bytes::add(trashedBytes, other.trashedBytes);
    emptiedBytes = bytes::add(emptiedBytes, other.emptiedBytes);
    measuredFreed = bytes::add(measuredFreed, other.measuredFreed);
    for (const auto& [path, reason] : other.failures) failures[path] = reason;
    cleanedIDs.insert(other.cleanedIDs.begin(), other.cleanedIDs.end());
    permissionDenied.insert(other.permissionDenied.begin(), other.permissionDenied.end());
    for (const auto& [path, removed] : other.partlyRemoved)
        partlyRemoved[path] = bytes::add(partlyRemoved[path], removed);
    for (const auto& [path, left] : other.stayed) stayed[path] = left;
    // The error and its file are replaced as a pair, and a report without an error leaves an
    // earlier one standing.
    if (other.ledgerError) {
        ledgerError = other.ledgerError;
        ledgerFile = other.ledgerFile;
    }
}

std::int64_t CleanReport::cleanedBytes() const {
    return bytes::add(bytes::add(deletedBytes, trashedBytes), emptiedBytes);
}

std::int64_t CleanReport::freedBytes() const {
    return bytes::add(deletedBytes, emptiedBytes);
}

CleanProgress CleanProgress::after(const CleanProgress& delta, int newTotal) const {
    // Starting from a copy keeps this progress's current item and action; the delta's own current,
    // action and total are ignored.
    CleanProgress out = *this;
    out.done += delta.done;
    out.bytesCleaned = bytes::add(out.bytesCleaned, delta.bytesCleaned);
    out.bytesRemoved = bytes::add(out.bytesRemoved, delta.bytesRemoved);
    out.total = newTotal;
    out.cleaned.insert(delta.cleaned.begin(), delta.cleaned.end());
    return out;
}

std::string CleanProgress::displayName(const FindingItem& item) {
    // A name without a slash is shown as it is. With the path "/home/u/app/cache" and the name
    // "code/app" the result is "cache in app".
    if (item.name.find('/') == std::string::npos) return item.name;
    const std::string own(lastComponent(item.path));
    const std::string project(lastComponent(item.name));
    return project.empty() ? own : own + " in " + project;
}

namespace CleanCopy {

std::string summary(std::int64_t freed, std::int64_t trashed, const Format& format) {
    // Tested first, so a clean that neither freed nor moved anything still reads "Freed" with the
    // formatted zero or negative count.
    if (trashed < 1) return "Freed " + format(freed);
    if (freed < 1) return "Moved " + format(trashed) + " to the Trash" + dot + "Empty Trash to free it";
    return "Freed " + format(freed) + dot + format(trashed) + " moved to Trash";
}

std::string progress(const CleanProgress& p, const Format& format) {
    // What was cleaned but is not yet free went to the Trash: 500 cleaned with 200 removed leaves
    // 300 moved.
    const std::int64_t moved = bytes::subtract(p.bytesCleaned, p.bytesRemoved);
    std::vector<std::string> parts;
    // The freed part is dropped only when something was moved and nothing removed. At the start
    // both are 0, so it is shown and the line is never empty.
    if (p.bytesRemoved > 0 || moved <= 0) parts.push_back(format(p.bytesRemoved) + " freed");
    if (moved >= 1) parts.push_back(format(moved) + " to Trash");
    // A batch of one item gets no count.
    if (p.total > 1) parts.push_back(std::to_string(p.done) + " of " + std::to_string(p.total));
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += dot;
        out += part;
    }
    return out;
}

std::string notificationTitle(const CleanReport& report, const Format& format) {
    return "Quillmoor cleaned " + format(report.cleanedBytes());
}

std::string skipReason(const CleanReport& report, const std::string& path, const Format& format) {
    const auto failure = report.failures.find(path);
    const std::string reason = failure == report.failures.end() ? std::string() : failure->second;
    const auto left = report.stayed.find(path);
    // Without files that stayed, the failure text stands alone, and it is empty when the path has
    // no failure either.
    if (left == report.stayed.end() || left->second.files < 1) return reason;
    const std::int64_t files = left->second.files;
    // The dash is added only with a reason after it, so one file left without a failure text ends
    // at "stayed".
    return std::to_string(files) + (files == 1 ? " file (" : " files (") + format(left->second.bytes) + ") stayed" +
           (reason.empty() ? std::string() : " \u2014 " + reason);
}

}  // namespace CleanCopy
}  // namespace quillmoor
