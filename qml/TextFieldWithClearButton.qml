import QtQuick
import QtQuick.Controls

// A text field with a clear button "✖" at its end, shown while the field
// holds text: it empties the field and gives it the focus back.
TextField {
    id: field

    rightPadding: clearButton.visible ? clearButton.width + 4 : leftPadding

    ToolButton {
        id: clearButton
        objectName: "clearButton"
        visible: field.text !== ""
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        flat: true
        focusPolicy: Qt.NoFocus
        text: "✖"
        onClicked: {
            field.clear()
            field.forceActiveFocus()
        }
    }
}
