// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The tray's link to the session loader: the popover and the free-space poller follow the loader's
// session from the moment it exists, the popover knows when loading failed, and its "Scan now"
// (also the tray menu's "Scan Now") loads the session with a rescan while there is none. The
// popover's raccoon judges the free space against the user's low-space threshold, as the alert does.
//
// Thread: GUI thread. The poller must outlive the popover (each connection ends with the object that
// receives it).

namespace quillmoor {

class AlertScheduler;
class FreeSpace;
class PopoverModel;
class SessionLoader;

void followSessionLoader(SessionLoader& loader, PopoverModel& popover, FreeSpace& freeSpace);
// The popover takes the alert settings' threshold now and at each change of the settings.
void followAlertThreshold(AlertScheduler& alerts, PopoverModel& popover);

}  // namespace quillmoor
