// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What screens keep while the app runs (a search's result, the folders walked, the answers about
// running apps...), one store per type. The shell, which knows the screens, makes the stores and
// puts them here; a screen takes its own by type; the shared pieces never name a screen. Stores
// go in the reverse order they came; one put again replaces the former in its place.
//
// Thread: GUI thread.

#include <functional>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

class QQmlEngine;

namespace quillmoor {

class StoreShelf {
public:
    StoreShelf() = default;
    ~StoreShelf() {
        while (!stores_.empty()) stores_.pop_back();
    }
    StoreShelf(const StoreShelf&) = delete;
    StoreShelf& operator=(const StoreShelf&) = delete;

    template <typename T>
    T* put(std::shared_ptr<T> store) {
        T* raw = store.get();
        for (auto& [type, held] : stores_)
            if (type == typeid(T)) {
                held = std::move(store);
                return raw;
            }
        stores_.emplace_back(typeid(T), std::move(store));
        return raw;
    }
    template <typename T>
    T* put(std::unique_ptr<T> store) {
        return put(std::shared_ptr<T>(std::move(store)));
    }

    // The store of type T; nullptr when none was put.
    template <typename T>
    T* get() const {
        for (const auto& [type, held] : stores_)
            if (type == typeid(T)) return static_cast<T*>(held.get());
        return nullptr;
    }

    // What an engine needs to read the stores (image providers); run by AppContext::install.
    using EngineHook = std::function<void(QQmlEngine&)>;
    void onInstall(EngineHook hook) { hooks_.push_back(std::move(hook)); }
    void install(QQmlEngine& engine) const {
        for (const auto& hook : hooks_) hook(engine);
    }

private:
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> stores_;
    std::vector<EngineHook> hooks_;
};

}  // namespace quillmoor
