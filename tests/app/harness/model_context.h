// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// An app context for a view model a test makes in C++ rather than through QML: the screens' stores
// stocked as the shell stocks them, no app ever running, a silent Trash sound, and an engine the
// model is attached to, so the model finds the context the way one its screen made does.
//
//     ModelContext c;                      // first: it outlives the models attached to it
//     AppsPageModel m;
//     c.attach(m);                         // before the model is given a session
//     m.setSession(t.session.get());

#include <QObject>
#include <QQmlEngine>
#include <memory>

#include "app/app_context.h"

namespace quillmoor::testing {

class ModelContext {
public:
    ModelContext();
    ~ModelContext();
    ModelContext(const ModelContext&) = delete;
    ModelContext& operator=(const ModelContext&) = delete;

    AppContext& context() { return *context_; }
    void attach(QObject& model) const;

private:
    std::unique_ptr<AppContext> context_;
    std::unique_ptr<QQmlEngine> engine_;
};

}  // namespace quillmoor::testing
