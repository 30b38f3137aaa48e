#!/usr/bin/env bash
# The door check (scripts/check-includes.sh) over a copy of the app's sources: clean as they are,
# failing with the right line on each door broken on purpose, and not fooled by a comment.
#
#   tests/check_includes_test.sh <project folder>
set -u
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src"
cp -r "$root/src/app" "$work/src/"
failed=0

check() { "$root/scripts/check-includes.sh" "$work"; }

if ! out=$(check); then
    echo "the sources as they are break a door:"
    echo "$out"
    failed=1
fi

# Adds `file` (under src/app) with `content`, runs the check and removes the file again. `want`:
# the line the check must print, or "" when it must pass.
case_of() {
    local file=$1 content=$2 want=$3
    printf '%s\n' "$content" >"$work/src/app/$file"
    local out rc
    out=$(check)
    rc=$?
    rm -f "$work/src/app/$file"
    if [[ -z $want ]]; then
        [[ $rc -eq 0 ]] && return
        echo "$file: failed where it should pass: $out"
    else
        [[ $rc -ne 0 && $out == *"$want"* ]] && return
        echo "$file: not caught as \"$want\" (exit $rc): $out"
    fi
    failed=1
}

case_of views/settings/tray_door.cpp '#include "app/tray/tray_item.h"' \
    'TRAY app/views/settings/tray_door.cpp:1 -> app/tray/tray_item.h'
case_of views/storage/storage_door.h '#include "app/views/explore/explore_model.h"' \
    'XSCR app/views/storage/storage_door.h:1 -> app/views/explore/explore_model.h'
case_of components/layout/up_door.h '#include "app/shell/shell_model.h"' \
    'UP   app/components/layout/up_door.h:1 -> app/shell/shell_model.h'
case_of views/storage/Crossing.qml $'import Quillmoor\nItem { LeftoversPage {} }' \
    'XSCR app/views/storage/Crossing.qml:2 -> LeftoversPage'
case_of views/storage/Crossing.qml $'import Quillmoor\nItem { ExploreModel { id: other } }' \
    'XSCR app/views/storage/Crossing.qml:2 -> ExploreModel'
case_of views/storage/Crossing.qml $'import Quillmoor\nItem { property ShellModel model }' \
    'XSCR app/views/storage/Crossing.qml:2 -> ShellModel'
case_of views/storage/Crossing.qml $'import Quillmoor\nItem { property var shell\n    Component.onCompleted: shell.section = 1 }' \
    'SHELL app/views/storage/Crossing.qml:2 -> shell'
case_of views/storage/Crossing.qml $'import Quillmoor\nItem { MenuBarPopover {} }' \
    'TRAY app/views/storage/Crossing.qml:2 -> MenuBarPopover'
case_of views/storage/Crossing.qml $'import Quillmoor\nItem { Text { text: "LeftoversPage" } }' ''
case_of views/storage/Crossing.qml $'import Quillmoor\n// LeftoversPage is another screen\nItem { /* shell */ }' ''
case_of components/strips/Up.qml $'import Quillmoor\nItem { DuplicatesScreen {} }' \
    'UP   app/components/strips/Up.qml:2 -> DuplicatesScreen'
# Reached by a path of its own rather than by the source root or the type's name.
case_of views/settings/tray_door.cpp '#include "../../tray/tray_item.h"' \
    'TRAY app/views/settings/tray_door.cpp:1 -> app/tray/tray_item.h'
case_of components/layout/up_door.h '#include "../../views/explore/explore_model.h"' \
    'UP   app/components/layout/up_door.h:1 -> app/views/explore/explore_model.h'
case_of views/storage/storage_door.h '#include "explore_model.h"' ''
case_of views/storage/Crossing.qml $'import Quillmoor\nItem { Loader { source: "qrc:/qml/Quillmoor/views/explore/ExploreScreen.qml" } }' \
    'XSCR app/views/storage/Crossing.qml:2 -> app/views/explore/ExploreScreen.qml'
case_of views/storage/Crossing.qml $'import Quillmoor\nItem { Component.onCompleted: Qt.createComponent("../../tray/MenuBarPopover.qml") }' \
    'TRAY app/views/storage/Crossing.qml:2 -> app/tray/MenuBarPopover.qml'
case_of components/strips/Up.qml $'import Quillmoor\nLoader { source: \'../../shell/AppShell.qml\' }' \
    'UP   app/components/strips/Up.qml:2 -> app/shell/AppShell.qml'
case_of views/storage/Crossing.qml $'import Quillmoor\nItem { Loader { source: "StorageFilesPage.qml" } }' ''

exit $failed
