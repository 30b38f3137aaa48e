// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where an app's icon lies on disk:
//   - a ".app" bundle: "Contents/Resources/<CFBundleIconFile>" of its Info.plist (".icns" added
//     when the name has no extension);
//   - a Flatpak app ("<installation>/app/<id>"): the "Icon=" of its exported desktop file, looked
//     up in the installation's "exports/share/icons/hicolor" (scalable first, then the largest
//     bitmap size), then in the app's own "current/active/export/share/icons/hicolor";
//   - a desktop entry (a path ending in ".desktop", which is what the screens pass for an app of
//     the launcher): its "Icon=", an absolute file or a name in the hicolor theme of the entry's
//     own data folder and of each XDG data folder, then in their "pixmaps".
// Names that are empty, hold "/" or are "." or ".." are never looked up; links are not followed
// for the files read, and an icon found must be a regular file. None when nothing is found.
//
// Thread: any; it reads the disk, so never on the GUI thread.

#include <optional>
#include <string>

namespace quillmoor {

std::optional<std::string> appIconFile(const std::string& appPath);

}  // namespace quillmoor
