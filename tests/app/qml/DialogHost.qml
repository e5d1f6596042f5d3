import QtQuick

// A bare window with only the item dialogs grow in, for tests that need a
// dialog but none of the program's pages. Never shown: the software
// renderer would fill large areas on Qt's own thread pool.
Window {
    width: 800
    height: 480

    Item {
        objectName: "dlgParent"
        anchors.fill: parent
    }
}
