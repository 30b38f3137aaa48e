// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Why the safety gate refused to let an item be touched. A value: the cleaner records it per item
// and goes on with the next one.

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace quillmoor {

struct GateError {
    enum class Kind {
        denied,            // a place the gate never touches; `detail` is the internal reason code
        ownerRunning,      // the owning application is running; `detail` names it
        outsideHome,       // not strictly inside the home folder, or not an absolute path
        changedSinceScan,  // gone, replaced, changed type or modified after the scan
        notActionable,     // not something its rule (or the pick) allows to be cleaned
    };

    // Codes of `denied` for a picked folder the check could not go through, besides "unreadable":
    // the folder holding it can't be opened, the item itself can't be looked at, or its folders
    // nest deeper than any walk goes.
    static constexpr const char* parentUnreadable = "parentUnreadable";
    static constexpr const char* unreachable = "unreachable";
    static constexpr const char* tooDeep = "tooDeep";

    Kind kind = Kind::notActionable;
    std::string detail;
    // For a picked folder that could not be read through (code "unreadable"): the name of the
    // folder inside it that could not be read, empty for the picked folder itself; absent when
    // the walk stopped for another cause.
    std::optional<std::string> unread;

    static GateError denied(std::string code) { return {Kind::denied, std::move(code), std::nullopt}; }
    static GateError unreadable(std::optional<std::string> folder) {
        return {Kind::denied, "unreadable", std::move(folder)};
    }
    static GateError ownerRunning(std::string name) { return {Kind::ownerRunning, std::move(name), std::nullopt}; }
    static GateError outsideHome() { return {Kind::outsideHome, {}, std::nullopt}; }
    static GateError changedSinceScan() { return {Kind::changedSinceScan, {}, std::nullopt}; }
    static GateError notActionable() { return {Kind::notActionable, {}, std::nullopt}; }

    bool operator==(const GateError&) const = default;
};

// A value or the gate's refusal.
template <typename T>
class GateResult {
public:
    GateResult(T value) : value_(std::move(value)) {}          // NOLINT(google-explicit-constructor)
    GateResult(GateError error) : value_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

    bool ok() const { return value_.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const { return std::get<0>(value_); }
    T& value() { return std::get<0>(value_); }
    const GateError& error() const { return std::get<1>(value_); }

private:
    std::variant<T, GateError> value_;
};

}  // namespace quillmoor
