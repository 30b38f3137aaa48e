// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The graphics driver and Qt keep compiled shaders and pipelines under the user's cache folder
// unless told otherwise, where a scan would find them and offer them back as the user's own. Each
// is pointed into our cache folder (`cacheFolder()`), which the scan never offers. Called before
// the first window is made (the caches are written as its first frame is drawn); a value already
// in the environment is kept, so a user's own choice stands.

namespace quillmoor::platform {

void keepGraphicsCachesInOwnFolder();

}  // namespace quillmoor::platform
