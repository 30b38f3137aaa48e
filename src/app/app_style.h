// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How every window of the app is drawn. The app and the test harness both call this, so the test
// pictures show what the user sees:
// - the Qt Quick "Basic" style, the only one that draws nothing of the desktop's own (our
//   controls in components/ draw over its templates);
// - the app's font: the desktop's family at 13 px;
// - an application QPalette made from `Colors`, following the appearance, for whatever the style
//   still draws itself (text selection, scroll bars, tool tips, text fields).
//
// Call after the QGuiApplication exists and before an engine imports QtQuick.Controls. Calling it
// again with another context (a test building a new one) moves the palette to follow that one.
// Thread: GUI thread.

namespace quillmoor {

class AppContext;

void setUpAppStyle(AppContext& context);

}  // namespace quillmoor
