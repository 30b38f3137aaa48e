// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmoor

// Every shared component built so far, as a person should see it, in the appearance the harness
// sets. Tests load it, drive it by objectName and take its picture in light and dark.
Page {
    id: gallery

    // [owner, member] of every named colour; the test fills it from the palette table.
    property var swatches: []
    // Prepared figures of the results and all-clean screens; each shows once a test sets it.
    property DoneModel doneFixture: null
    property AllCleanModel allCleanFixture: null

    width: 820
    implicitHeight: column.implicitHeight + 40
    palette.window: Colors.windowBackground
    palette.windowText: Colors.primary
    palette.text: Colors.primary
    background: Rectangle { color: Colors.windowBackground }

    ColumnLayout {
        id: column
        x: 20
        y: 20
        width: gallery.width - 40
        spacing: 14

        CardLabel { objectName: "galleryTitle"; text: "Components" }

        RowLayout {
            spacing: 14
            Layout.fillWidth: true

            Card {
                objectName: "plainCard"
                padding: 16
                Layout.preferredWidth: 1
                Layout.fillHeight: true
                ColumnLayout {
                    spacing: 6
                    CardLabel { text: "Disk" }
                    Label { text: "Plain card, padding 16"; font.pixelSize: 15; font.weight: Font.DemiBold }
                    Label { text: Format.bytes(1234567890) + " of " + Format.bytes(994662584320); color: Colors.secondary }
                }
            }
            Card {
                objectName: "accentCard"
                accent: true
                padding: 16
                Layout.preferredWidth: 1
                Layout.fillHeight: true
                ColumnLayout {
                    spacing: 6
                    CardLabel { text: "You can safely get back"; color: Colors.heroCaption }
                    Label { text: Format.bytes(4200000000); font.pixelSize: 26; font.weight: Font.Bold }
                    Label { text: Format.countNoun(1234, "file", "files"); color: Colors.secondary }
                }
            }
        }

        Card {
            objectName: "flatCard"
            padding: 0
            Label { text: "A card with padding 0 wraps its own list"; padding: 10 }
        }

        InfoBanner {
            objectName: "largeFilesBanner"
            vertical: 7
            Row {
                spacing: 6
                Label {
                    id: infoSymbol
                    text: "i"
                    width: 14
                    height: 14
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: 10
                    font.bold: true
                    anchors.verticalCenter: parent.verticalCenter
                    background: Rectangle { radius: 7; color: Colors.clear; border.width: 1; border.color: infoSymbol.color }
                }
                Label { text: "3 files over 1 GB · " + Format.bytes(4200000000) + " total"; font.pixelSize: 12 }
            }
        }
        InfoBanner {
            objectName: "kindBanner"
            vertical: 8
            Layout.fillWidth: true
            Label { objectName: "kindText"; text: "Only the 500 largest files of this kind are listed."; font.pixelSize: 12 }
        }
        InfoBanner {
            objectName: "ownColourBanner"
            vertical: 0
            Label { objectName: "ownColourText"; text: "Content with its own colour keeps it"; color: Colors.doneInk; font.pixelSize: 12 }
        }

        CardLabel { text: "Disk" }
        DiskCardModel {
            id: galleryDisk
            total: 994662584320
            available: 181234567890
            Component.onCompleted: setCategoryBytes({ documents: 212e9, applications: 48e9, systemData: 96e9,
                                                      macOS: 21e9, developer: 130e9, otherUsers: 12e9 })
        }
        DiskCardModel { id: galleryFullDisk; total: 500e9; available: 42e9 }
        DiskCard { objectName: "galleryDiskCard"; disk: galleryDisk; volume: "Computer"; Layout.fillWidth: true }
        RowLayout {
            spacing: 10
            HealthPill { disk: galleryDisk }
            HealthPill { disk: galleryFullDisk }
            HealthPill { disk: galleryFullDisk; compact: true }
            PartsBar { parts: galleryFullDisk.parts; Layout.preferredWidth: 200; Layout.preferredHeight: 10 }
            PartSwatch { fill: "stripedLight"; Layout.preferredWidth: 40; Layout.preferredHeight: 10 }
            BusyBar { objectName: "galleryBusyBar"; Layout.preferredWidth: 160 }
        }

        CardLabel { text: "Mascot" }
        Repeater {
            // The raccoon in every mood at the overview's and the toast's sizes, on a card and on
            // the window.
            model: [84, 40]
            delegate: Card {
                id: mascotCard
                required property int modelData
                objectName: "mascotCard" + modelData
                padding: 12
                Layout.fillWidth: true
                Flow {
                    width: mascotCard.width - 24
                    spacing: 10
                    Repeater {
                        model: ["idle", "smile", "heart", "sparkles", "wow", "starEyes", "blush", "sleepy", "dizzy", "laugh"]
                        delegate: Column {
                            required property int index
                            required property string modelData
                            spacing: 2
                            MascotView {
                                objectName: "mascot" + mascotCard.modelData + "-" + modelData
                                size: mascotCard.modelData
                                mood: index
                                anchors.horizontalCenter: parent.horizontalCenter
                            }
                            Text {
                                text: modelData
                                font.pixelSize: 9
                                color: Colors.secondary
                                anchors.horizontalCenter: parent.horizontalCenter
                            }
                        }
                    }
                }
            }
        }
        Flow {
            Layout.fillWidth: true
            spacing: 10
            Repeater {
                model: 10
                delegate: MascotView {
                    required property int index
                    objectName: "bareMascot" + index
                    size: 40
                    mood: index
                }
            }
        }

        CardLabel { text: "Overview mascot" }
        Card {
            // The overview's raccoon with no session: idle, looking ahead, as on the all-tidy card.
            objectName: "overviewMascotCard"
            padding: 12
            Layout.fillWidth: true
            Row {
                spacing: 16
                OverviewMascot { objectName: "overviewMascot84"; size: 84 }
                OverviewMascot { objectName: "overviewMascot40"; size: 40; anchors.verticalCenter: parent.verticalCenter }
                AccessBanner { objectName: "galleryAccessBanner"; width: 520; anchors.verticalCenter: parent.verticalCenter }
            }
        }

        CardLabel { text: "Palette" }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: gallery.swatches
                delegate: Column {
                    required property var modelData
                    width: 88
                    spacing: 2
                    Rectangle {
                        width: 88
                        height: 22
                        radius: 5
                        color: modelData[0] === "" ? Colors[modelData[1]] : Colors[modelData[0]][modelData[1]]
                        border.width: 1
                        border.color: Colors.cardBorder
                    }
                    Text {
                        width: 88
                        text: (modelData[0] === "" ? "" : modelData[0] + ".") + modelData[1]
                        font.pixelSize: 9
                        elide: Text.ElideMiddle
                        color: Colors.secondary
                    }
                }
            }
        }

        CardLabel { text: "Tick boxes and safety chips" }
        Row {
            spacing: 12
            TriStateCheckbox { objectName: "galleryCheckOff"; checkState: "off" }
            TriStateCheckbox { checkState: "on" }
            TriStateCheckbox { checkState: "mixed" }
            TriStateCheckbox { checkState: "on"; size: 14 }
            SafetyChip { safety: "safe" }
            SafetyChip { safety: "review" }
            SafetyChip { safety: "keep" }
        }

        CardLabel { text: "Clean results and all clean"; visible: gallery.doneFixture !== null }
        Loader {
            objectName: "galleryDoneLayer"
            active: gallery.doneFixture !== null
            visible: active
            Layout.fillWidth: true
            Layout.preferredHeight: active ? 620 : 0
            sourceComponent: Card {
                padding: 0
                DoneView {
                    objectName: "galleryDone"
                    width: 780
                    height: 620
                    result: gallery.doneFixture
                }
            }
        }
        Loader {
            objectName: "galleryAllCleanLayer"
            active: gallery.allCleanFixture !== null
            visible: active
            Layout.fillWidth: true
            Layout.preferredHeight: active ? 520 : 0
            sourceComponent: Card {
                padding: 0
                AllCleanView {
                    objectName: "galleryAllClean"
                    width: 780
                    height: 520
                    model: gallery.allCleanFixture
                }
            }
        }

        CardLabel { text: "Outcome and progress strips" }
        // Filled by the test from the engine's own values (long failure lists, names that are not
        // UTF-8, zero and huge byte counts).
        OutcomeModel { id: outcomeFailures; objectName: "outcomeFailures" }
        OutcomeModel { id: outcomeSkipped; objectName: "outcomeSkipped" }
        OutcomeModel { id: outcomeZero; objectName: "outcomeZero" }
        OutcomeModel { id: outcomeHuge; objectName: "outcomeHuge" }
        OutcomeModel { id: outcomeNothing; objectName: "outcomeNothing" }
        ActionProgress { id: progressZero; objectName: "progressZero" }
        ActionProgress { id: progressRunning; objectName: "progressRunning" }
        ActionProgress { id: progressHuge; objectName: "progressHuge" }
        PickOutcomeStrip { objectName: "galleryPickFailures"; outcome: outcomeFailures; Layout.fillWidth: true }
        PickOutcomeStrip { objectName: "galleryPickSkipped"; outcome: outcomeSkipped; busy: true; Layout.fillWidth: true }
        PickOutcomeStrip { objectName: "galleryPickZero"; outcome: outcomeZero; Layout.fillWidth: true }
        PickOutcomeStrip { objectName: "galleryPickHuge"; outcome: outcomeHuge; Layout.fillWidth: true }
        PickOutcomeStrip { objectName: "galleryPickNothing"; outcome: outcomeNothing; Layout.fillWidth: true }
        OutcomeStrip {
            objectName: "galleryOutcomeLong"
            tone: "warning"
            text: "Couldn\u2019t uninstall the app because one of its helpers is still running and holding its files open; quit it and try again"
            actionTitle: "Try Again"
            Layout.fillWidth: true
        }
        ActionProgressStrip { objectName: "galleryProgressZero"; text: "Clearing caches"; progress: progressZero; Layout.fillWidth: true }
        ActionProgressStrip { objectName: "galleryProgressRunning"; text: "Moving 12 files to the Trash"; progress: progressRunning; Layout.fillWidth: true }
        ActionProgressStrip { objectName: "galleryProgressHuge"; text: "Moving a very long list of picked files and folders to the Trash"; progress: progressHuge; Layout.fillWidth: true }

        CardLabel { text: "Controls" }
        Row {
            spacing: 10
            ProminentButton { text: "Clean 1.2 GB" }
            BorderedButton { text: "Scan Again"; symbol: "arrow.clockwise"; compact: true }
            PlainButton { symbol: "ellipsis"; help: "Menu" }
            PlainButton { link: true; text: "Show in Trash" }
            ProminentButton { text: "Delete"; destructive: true }
            CloseButton {}
            SegmentedControl { model: ["All", "Safe", "Review"]; currentIndex: 1; compact: true }
        }
        ToggleSwitch { text: "Weekly space check"; checked: true; Layout.preferredWidth: 280 }
        Row {
            spacing: 10
            SearchField { placeholderText: "Search findings"; width: 220 }
            SegmentedControl { model: ["Size", "Name"] }
            Stepper { objectName: "galleryStepper"; name: "galleryStep"; value: 10; from: 5; to: 25; suffix: "%" }
        }
        CardLabel { text: "Icons" }
        Flow {
            objectName: "galleryIcons"
            Layout.fillWidth: true
            spacing: 10
            Repeater {
                model: IconSet.names
                delegate: Icon { required property string modelData; name: modelData; color: Colors.primary; size: 16 }
            }
        }

        CardLabel { text: "Move to Trash" }
        Row {
            spacing: 8
            Repeater {
                model: ["video", "image", "audio", "archive", "installer", "document", "other"]
                delegate: KindTile { required property string modelData; kind: modelData }
            }
        }
        TrashConfirm { id: galleryTrash; objectName: "galleryTrash" }
        Rectangle {
            implicitWidth: trashSheet.implicitWidth
            implicitHeight: trashSheet.implicitHeight
            radius: 12
            color: Colors.cleanToast.surface
            border.width: 1
            border.color: Colors.cardBorder
            TrashConfirmSheet { id: trashSheet; objectName: "galleryTrashSheet"; confirm: galleryTrash }
        }

        CardLabel { text: "Motion" }
        Label {
            objectName: "motionText"
            text: Motion.reduced ? "Reduce Motion: every change fades in " + Motion.fadeDuration + " ms"
                                 : "standard " + Motion.standardDuration + " ms · hover " + Motion.hoverDuration
                                   + " ms · numbers " + Motion.numberDuration + " ms · result " + Motion.resultDuration + " ms"
            color: Colors.secondary
        }
    }
}
