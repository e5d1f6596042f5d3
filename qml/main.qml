import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: mainWindow

    width: 1024
    height: 720
    visible: true
    title: "Ostrel"

    // Dialogs and pop-ups are parented here.
    Item {
        id: dlgParent
        objectName: "dlgParent"
        anchors.fill: parent
    }
}
