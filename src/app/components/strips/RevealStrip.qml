// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// A screen's strip for a reveal that showed nothing: the notice's one sentence with a warning and
// a dismiss button, in the screen's column where the reveal was asked. It takes no room while the
// notice has nothing to say.
OutcomeStrip {
    id: strip

    required property RevealNotice notice

    visible: notice.text.length > 0
    tone: "warning"
    text: notice.text
    Accessible.role: Accessible.AlertMessage
    onDismissed: notice.dismiss()
}
