// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether OpenGL on this display would be drawn by the processor (Mesa's software rasteriser):
// no GPU device at all, a forced software driver, or an X server without direct rendering (a
// virtual or remote one). There every shader is compiled on the processor the first time a window
// draws with it, hundreds of milliseconds on a first launch.

namespace quillmoor::platform {

// Call with the application object made (it asks the X server); false off X11 and Wayland.
bool openGLIsSoftware();

}  // namespace quillmoor::platform
