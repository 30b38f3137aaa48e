// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/app_registry.h"

namespace quillmoor::platform {

// A registry of fixed apps; apps and running flags may change while in use.
class FakeAppRegistry final : public AppRegistry {
public:
    struct App {
        std::string bundleID;
        std::string path;
        std::string displayName;
        bool running = false;
    };

    FakeAppRegistry();
    explicit FakeAppRegistry(std::vector<App> apps);
    ~FakeAppRegistry() override;

    void add(App app);
    void setRunning(const std::string& bundleID, bool running);

    std::vector<std::string> copies(const std::string& bundleID) const override;
    std::optional<std::string> displayName(const std::string& bundleID) const override;
    bool isRunning(const std::string& bundleID) const override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace quillmoor::platform
