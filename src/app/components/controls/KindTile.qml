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

    Icon {
        anchors.centerIn: parent
        name: tile.kind === "video" ? "play.rectangle"
            : tile.kind === "image" ? "photo"
            : tile.kind === "audio" ? "music.note"
            : tile.kind === "archive" ? "archivebox"
            : tile.kind === "installer" ? "arrow.down.app"
            : tile.kind === "document" ? "doc.text" : "doc"
        size: 14
        color: tile.kind === "video" ? Colors.videoInk
             : tile.kind === "image" ? Colors.imageInk
             : tile.kind === "archive" ? Colors.archiveInk
             : tile.kind === "installer" ? Colors.installerInk : Colors.documentInk
    }
}
