import QtQuick
import QtQuick.Controls

// The busy indicator of the main window, with the text of the work under it.
Column {
    property alias running: indicator.running
    property alias text: label.text

    visible: running
    spacing: 8

    BusyIndicator {
        id: indicator
        anchors.horizontalCenter: parent.horizontalCenter
    }
    Label {
        id: label
        visible: text !== ""
        anchors.horizontalCenter: parent.horizontalCenter
    }
}
