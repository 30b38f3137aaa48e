// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// The raccoon cheering a clean in the clean toast: delighted, then laughing, then idle.
MascotView {
    id: cheer

    decorative: true
    mood: model.mood

    CheerModel {
        id: model
        objectName: "cheerModel"
    }
}
