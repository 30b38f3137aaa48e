// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The tray's link to the session loader: the popover and the free-space poller follow the loader's
// session from the moment it exists, the popover knows when loading failed, and its "Scan now"
// (also the tray menu's "Scan Now") loads the session with a rescan while there is none.
//
// Thread: GUI thread. The poller must outlive the popover (each connection ends with the object that
// receives it).

namespace quillmoor {

class FreeSpace;
class PopoverModel;
class SessionLoader;

void followSessionLoader(SessionLoader& loader, PopoverModel& popover, FreeSpace& freeSpace);

}  // namespace quillmoor
