// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The running app's daily refresh and weekly automatic clean: one RefreshScheduler, started as
// soon as the loader holds its session (and never when the session could not be built).
//
// Thread: GUI thread.

#include <functional>
#include <memory>

#include "core/session/refresh_scheduler.h"

class QQmlApplicationEngine;

namespace quillmoor {

class SessionLoader;

// A scheduler on `sources` that starts with the loader's session. Keep it no longer than `loader`.
std::unique_ptr<RefreshScheduler> startRefreshWithSession(SessionLoader& loader, RefreshScheduler::Sources sources,
                                                          std::shared_ptr<platform::UserDefaults> defaults);

// The same on the live clock, mains power and idle time, asking `engine` whether the main window is
// on screen.
std::unique_ptr<RefreshScheduler> startRefreshWithSession(SessionLoader& loader, const QQmlApplicationEngine& engine,
                                                          std::shared_ptr<platform::UserDefaults> defaults);

// Whether the main window loaded by `engine` is shown and not minimised: a clean result in it is
// on screen.
bool mainWindowOnScreen(const QQmlApplicationEngine& engine);

}  // namespace quillmoor
