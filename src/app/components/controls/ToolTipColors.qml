// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import Quillmoor

// Puts the engine's shared tool tip (the one every `ToolTip.text` shows) in the menu colours of
// `Colors`. Left to the style, it keeps the light palette it was made with when the desktop turns
// dark after the window opened. One in each window's content; it draws nothing itself.
Item {
    id: colors

    readonly property QtObject tip: ToolTip.toolTip

    visible: false

    Binding { target: colors.tip; property: "palette.toolTipBase"; value: Colors.menuFill }
    Binding { target: colors.tip; property: "palette.toolTipText"; value: Colors.primary }
    Binding { target: colors.tip; property: "palette.dark"; value: Colors.separator }
    // Tips show paths and names: plain text, never markup guessed from a name.
    Binding { target: colors.tip.contentItem; property: "textFormat"; value: Text.PlainText }
}
