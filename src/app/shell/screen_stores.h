// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The stores the screens keep while the app runs, put on the context's shelf by the shell (the
// one place that knows every screen): the duplicates search and its result, the explore screen's
// walked folders, when files were last opened, whether apps run, the decoded app icons, and the
// raccoon's cells and moments. With them the engine hooks that make the app icons reachable as
// "image://appicon/..." and the raccoon's cells as "image://mascot/...". Once per context, before
// it is installed on an engine; tests replace a store by putting their own.

namespace quillmoor {

class AppContext;

void stockScreenStores(AppContext& context);

}  // namespace quillmoor
