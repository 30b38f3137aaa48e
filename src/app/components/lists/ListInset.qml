// SPDX-License-Identifier: GPL-3.0-or-later
pragma Singleton
import QtQuick

// The one rule for where a list's rows sit across the column they are in. A row is as wide as
// the list, and its highlight (hover, tick, cursor, opened) covers the row and nothing more, so it
// never reaches past the column's edges or the header above it. The row's content starts `text`
// in from the highlight's edge, and a column header's labels start as far in from the list's edge,
// so the names under a header line up with it. A list in a card keeps `edge` from the card's sides.
QtObject {
    // From the card's side to the list's, for a list filling a card.
    readonly property int edge: 4
    // From the highlight's edge to the row's first and last text; a header's labels are as far in.
    readonly property int text: 10
    // The highlight's corners.
    readonly property int radius: 6
}
