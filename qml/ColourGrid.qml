import QtQuick

// The colour grid of the pickers: 6 columns of 30 x 30 buttons, each
// bordered while its colour is the dialog's selected one; a click selects
// it.
Grid {
    id: grid

    property var dialog
    property var colours: []

    columns: 6
    columnSpacing: 8
    rowSpacing: 8

    Repeater {
        model: grid.colours

        Rectangle {
            objectName: "colourButton"
            width: 30
            height: 30
            radius: 4
            color: modelData
            border.color: "black"
            border.width: grid.dialog && grid.dialog.isSimilar(modelData, grid.dialog.selectedColor) ? 2 : 0

            MouseArea {
                anchors.fill: parent
                onClicked: grid.dialog.selectedColor = modelData
            }
        }
    }
}
