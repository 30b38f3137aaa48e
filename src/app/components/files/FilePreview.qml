// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// The in-app preview of one item: an image or the start of a text file, else a tile with the
// item's kind and size. Open while `encodedPath` (the item's exact path, percent-encoded) is not
// empty. Left/Up and Right/Down ask for the previous or next item; Space and Esc close, and the
// keyboard goes back to what opened it. Heard by the item's name, described by its details.
Popup {
    id: preview

    property string encodedPath
    readonly property alias model: fileModel

    signal step(int delta)
    signal dismissed()

    objectName: "filePreview"
    parent: Overlay.overlay
    anchors.centerIn: parent
    // Roomy for a picture or text; a compact panel for a tile.
    readonly property bool roomy: ["image", "text", "loading"].includes(fileModel.kind)
    width: parent ? Math.min(parent.width - 80, roomy ? 720 : 420) : 600
    height: parent ? Math.min(parent.height - 80, roomy ? 560 : 260) : 480
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // The item shown: it stays while the preview fades out, so a screen reader never hears the
    // preview renamed or emptied as it goes; it is let go once the preview has closed.
    property string shownPath: encodedPath
    onEncodedPathChanged: {
        if (encodedPath !== "") {
            shownPath = encodedPath
            open()
        } else {
            close()
            if (!visible) shownPath = ""
        }
    }
    onClosed: {
        if (encodedPath !== "") dismissed()
        else shownPath = ""
    }
    Component.onCompleted: if (encodedPath !== "") open()
    HiddenWhileClosed { popup: preview }
    KeyboardReturn { popup: preview }
    PopupAccessible { popup: preview; name: Format.name(fileModel.name); description: fileModel.details }

    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Motion.standardDuration; easing: Motion.standardEasing } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Motion.fadeDuration; easing: Motion.fadeEasing } }

    FilePreviewModel {
        id: fileModel
        encodedPath: preview.shownPath
    }

    background: Rectangle {
        radius: 12
        color: Colors.windowBackground
        border.color: Colors.cardBorder
    }

    contentItem: FocusScope {
        focus: true
        Keys.onSpacePressed: preview.dismissed()
        Keys.onEscapePressed: preview.dismissed()
        Keys.onLeftPressed: preview.step(-1)
        Keys.onUpPressed: preview.step(-1)
        Keys.onRightPressed: preview.step(1)
        Keys.onDownPressed: preview.step(1)

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 16
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        textFormat: Text.PlainText
                        objectName: "previewName"
                        Layout.fillWidth: true
                        text: Format.name(fileModel.name)
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: Colors.primary
                        elide: Text.ElideMiddle
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "previewDetails"
                        text: fileModel.details
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        font.pixelSize: 12
                        color: Colors.secondary
                    }
                }
                BorderedButton {
                    objectName: "previewClose"
                    text: "Done"
                    focusPolicy: Qt.NoFocus
                    help: "Close preview"
                    onClicked: preview.dismissed()
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                Image {
                    id: picture
                    objectName: "previewImage"
                    anchors.fill: parent
                    visible: fileModel.kind === "image"
                    source: fileModel.imageSource
                    asynchronous: true
                    cache: false
                    fillMode: Image.PreserveAspectFit
                    sourceSize.width: Math.ceil(picture.width * Screen.devicePixelRatio)
                    sourceSize.height: Math.ceil(picture.height * Screen.devicePixelRatio)
                    Accessible.role: Accessible.Graphic
                    Accessible.name: fileModel.name
                }

                ScrollView {
                    anchors.fill: parent
                    visible: fileModel.kind === "text"
                    clip: true
                    TextArea {
                        objectName: "previewText"
                        readOnly: true
                        text: fileModel.text
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.NoWrap
                        font.family: "monospace"
                        font.pixelSize: 12
                        color: Colors.primary
                        selectionColor: Colors.accent
                        background: Rectangle { radius: 8; color: Colors.cardFill; border.color: Colors.cardBorder }
                        Accessible.name: fileModel.name
                    }
                }

                // Anything else: a tile with the kind of the item.
                Column {
                    anchors.centerIn: parent
                    spacing: 10
                    visible: fileModel.kind !== "image" && fileModel.kind !== "text"
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 96
                        height: 112
                        radius: 10
                        color: fileModel.kind === "folder" ? Colors.documentTint : Colors.installerTint
                        border.color: Colors.cardBorder
                        Text {
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            width: parent.width - 12
                            horizontalAlignment: Text.AlignHCenter
                            text: fileModel.tileWord
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                            color: fileModel.kind === "folder" ? Colors.documentInk : Colors.installerInk
                        }
                    }
                }
            }
        }
    }
}
