// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// The raccoon cheering a clean in the clean toast: delighted, then laughing, then idle. Each new
// `batch` (empty while no clean is shown) starts the cheer again.
MascotView {
    id: cheer

    property string batch

    decorative: true
    mood: model.mood

    CheerModel {
        id: model
        objectName: "cheerModel"
        batch: cheer.batch
    }
}
