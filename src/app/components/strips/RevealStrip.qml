// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// A screen's strip for "Reveal in Files": the notice's one sentence (that the item is opening while
// the file manager is asked, or with a warning that it showed nothing) and a dismiss button, in
// the screen's column where the reveal was asked. It takes no room while the notice has nothing
// to say. The strip is made anew each time it shows: a row layout that was hidden when its width
// changed is not laid out again when shown, and would draw a long name over the icon and past the
// dismiss button.
Item {
    id: holder

    required property RevealNotice notice
    readonly property string text: notice ? notice.text : ""
    readonly property string tone: notice && notice.waiting ? "" : "warning"

    visible: text.length > 0
    implicitHeight: loader.item ? loader.item.implicitHeight : 0
    Accessible.role: tone === "" ? Accessible.StaticText : Accessible.AlertMessage
    Accessible.name: text

    Loader {
        id: loader
        width: holder.width
        active: holder.visible
        sourceComponent: OutcomeStrip {
            tone: holder.tone
            text: holder.text
            onDismissed: holder.notice.dismiss()
        }
    }
}
