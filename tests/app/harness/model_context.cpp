// SPDX-License-Identifier: GPL-3.0-or-later
#include "model_context.h"

#include <string>

#include "app/shell/screen_stores.h"
#include "app/views/apps/running_apps.h"
#include "platform/gui/appearance_source.h"

namespace quillmoor::testing {

ModelContext::ModelContext()
    : context_(
          std::make_unique<AppContext>(std::make_unique<platform::ManualAppearanceSource>(platform::Appearance{}))),
      engine_(std::make_unique<QQmlEngine>()) {
    // Stocked first, since the next line fetches RunningApps from these stores to replace its
    // check.
    stockScreenStores(*context_);
    context_->store<RunningApps>()->setCheck([](const std::string&, const std::string&) { return false; });
    context_->trashSound()->setPlayer([] {});
    context_->install(*engine_);
}

// The engine goes before the context its objects use.
ModelContext::~ModelContext() {
    // Members are destroyed in reverse order of declaration, so this would happen anyway; the
    // explicit reset keeps it true if the fields are reordered.
    engine_.reset();
}

void ModelContext::attach(QObject& model) const {
    // Attach a model once: Qt warns and keeps the first context if the object already has one.
    QQmlEngine::setContextForObject(&model, engine_->rootContext());
}

}  // namespace quillmoor::testing
