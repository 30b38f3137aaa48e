// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Quillmoor

// The raccoon of the overview's cards: its mood follows the session, the last thing the raccoon
// saw happen (fed by a MascotMomentsFeed on the overview) and how long the user has been away.
MascotView {
    id: mascot

    property QtObject session
    readonly property alias moodModel: model

    decorative: false
    mood: model.mood

    OverviewMascotModel {
        id: model
        objectName: "overviewMascotModel"
        session: mascot.session
    }
}
