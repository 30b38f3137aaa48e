// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// An icon of the set in the strips' default colour and size. Hidden from assistive technology:
// the control around a symbol names it.
Icon {
    color: Colors.secondary
    size: 14
    Accessible.ignored: true
}
