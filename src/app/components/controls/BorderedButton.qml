// SPDX-License-Identifier: GPL-3.0-or-later
import Quillmoor

// A button in the bordered look of StyledButton (which says what the looks are for).
StyledButton {
    look: "bordered"
}
