// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// The small tile of a file kind: the kind's symbol in its ink on its pale tint, 22 × 22 with
// corners of 6. `kind` is a FileKind name ("video", "image", "audio", "archive", "installer",
// "document", "other"); audio, document and other share one colour pair. Decorative.
Rectangle {
    id: tile

    property string kind: "other"

    implicitWidth: 22
    implicitHeight: 22
    radius: 6
    Accessible.ignored: true
    color: kind === "video" ? Colors.videoTint
         : kind === "image" ? Colors.imageTint
         : kind === "archive" ? Colors.archiveTint
         : kind === "installer" ? Colors.installerTint : Colors.documentTint

    Text {
        anchors.centerIn: parent
        // Stand-ins from the common fonts for the play, photo, note, box, download and page symbols.
        text: tile.kind === "video" ? "\u25B6"
            : tile.kind === "image" ? "\u25A8"
            : tile.kind === "audio" ? "\u266A"
            : tile.kind === "archive" ? "\u25A4"
            : tile.kind === "installer" ? "\u2913"
            : tile.kind === "document" ? "\u2261" : "\u25AF"
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: tile.kind === "video" ? Colors.videoInk
             : tile.kind === "image" ? Colors.imageInk
             : tile.kind === "archive" ? Colors.archiveInk
             : tile.kind === "installer" ? Colors.installerInk : Colors.documentInk
    }
}
