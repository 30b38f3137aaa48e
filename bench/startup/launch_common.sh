# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the launch benchmarks (sourced, with $work set to a scratch folder): private homes, the
# `qml` tool's peer window, and medians.

# A private home and runtime folder under $work: the app must not find (and hand its launch to) a
# running one.
setHome() {
    export HOME=$work/$1 XDG_DATA_HOME=$work/$1/.local/share XDG_CONFIG_HOME=$work/$1/.config \
        XDG_CACHE_HOME=$work/$1/.cache XDG_RUNTIME_DIR=$work/$1/run
    mkdir -p "$HOME" && mkdir -p -m 700 "$XDG_RUNTIME_DIR"
}

# The bare window Qt's `qml` tool shows as the peer; it logs the time of its first frame and quits.
writePeerQml() {
    cat > "$work/peer.qml" <<'QML'
import QtQuick
Window {
    width: 1080; height: 720; visible: true; color: "#f5f5f7"
    property bool done: false
    onFrameSwapped: if (!done) { done = true; console.log("frame " + Date.now()); Qt.quit() }
}
QML
}

# QMLTOOL: the nanoseconds since the epoch at which the peer window swapped its first frame.
peerFrameNs() {
    echo "$("$1" "$work/peer.qml" 2>&1 | sed -n 's/.*frame \([0-9]*\).*/\1/p')000000"
}

median() { printf '%s\n' $1 | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
