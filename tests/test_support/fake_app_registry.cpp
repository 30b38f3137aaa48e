// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_support/fake_app_registry.h"

#include <mutex>

#include "support/path_text.h"

namespace quillmoor::platform {

// Holds the app list behind one mutex that every change and lookup after construction takes, so
// tests can alter apps while other threads query them. Bundle IDs are compared through asciiLower
// on both sides, so ASCII case does not matter. Lookups scan the list in insertion order and
// return copies, which stay valid after the lock is released.
struct FakeAppRegistry::State {
    mutable std::mutex mutex;
    std::vector<App> apps;
};

FakeAppRegistry::FakeAppRegistry() : state_(std::make_unique<State>()) {}

FakeAppRegistry::FakeAppRegistry(std::vector<App> apps) : FakeAppRegistry() {
    state_->apps = std::move(apps);
}

// Defined here because destroying the unique_ptr needs the complete State.
FakeAppRegistry::~FakeAppRegistry() = default;

void FakeAppRegistry::add(App app) {
    std::lock_guard lock(state_->mutex);
    state_->apps.push_back(std::move(app));
}

// Changes each entry with this ID, since add() accepts duplicates; an unknown ID changes nothing.
void FakeAppRegistry::setRunning(const std::string& bundleID, bool running) {
    std::lock_guard lock(state_->mutex);
    for (auto& app : state_->apps) {
        if (asciiLower(app.bundleID) == asciiLower(bundleID)) app.running = running;
    }
}

std::vector<std::string> FakeAppRegistry::copies(const std::string& bundleID) const {
    std::lock_guard lock(state_->mutex);
    std::vector<std::string> paths;
    for (const auto& app : state_->apps) {
        if (asciiLower(app.bundleID) == asciiLower(bundleID)) paths.push_back(app.path);
    }
    return paths;
}

// With several copies of an app, the one added first gives the name.
std::optional<std::string> FakeAppRegistry::displayName(const std::string& bundleID) const {
    std::lock_guard lock(state_->mutex);
    for (const auto& app : state_->apps) {
        if (asciiLower(app.bundleID) == asciiLower(bundleID)) return app.displayName;
    }
    return std::nullopt;
}

// One running copy is enough, even if others with the same ID are not.
bool FakeAppRegistry::isRunning(const std::string& bundleID) const {
    std::lock_guard lock(state_->mutex);
    for (const auto& app : state_->apps) {
        if (asciiLower(app.bundleID) == asciiLower(bundleID) && app.running) return true;
    }
    return false;
}

}  // namespace quillmoor::platform
