import QtQuick
import QtQuick.Controls
import Quillmoor

// The main window. Its sections are filled in by the screens as they are built.
ApplicationWindow {
    id: window
    title: "Quillmoor"
    width: 1080
    height: 720
    minimumWidth: 900
    minimumHeight: 600
    visible: true
    color: Colors.windowBackground
}
