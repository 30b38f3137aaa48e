// SPDX-License-Identifier: GPL-3.0-or-later
import Quillmoor

// A button in the plain look of StyledButton, or the link look with `link: true`.
StyledButton {
    property bool link: false

    look: link ? "link" : "plain"
}
