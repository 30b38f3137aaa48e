// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QQmlApplicationEngine;
class QQuickWindow;

namespace quillmoor {

// The address of the main window's QML file inside the application's resources.
inline constexpr const char* mainWindowUrl = "qrc:/qml/Quillmoor/shell/MainWindow.qml";

// Creates the application object, loads the main window and runs the event loop until the user
// quits. Returns the process exit code (1 when the main window fails to load).
int runApplication(int argc, char** argv);

// The same, calling `mainWindowShown` with the main window once it is loaded (before its first
// frame), so the start-up benchmark can time the real start.
int runApplication(int argc, char** argv, const std::function<void(QQuickWindow*)>& mainWindowShown);

}  // namespace quillmoor
