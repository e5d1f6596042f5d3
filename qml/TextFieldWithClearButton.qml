import QtQuick
import QtQuick.Controls

// A text field with a flat "✖" at its right end, shown while there is text
// and the field or the button has the focus; it empties the field and
// gives the focus back.
TextField {
    id: field

    selectByMouse: true
    wrapMode: TextInput.Wrap
    rightPadding: clearButton.visible ? clearButton.width : leftPadding

    Button {
        id: clearButton
        objectName: "clearButton"
        anchors.right: parent.right
        anchors.baseline: parent.baseline
        flat: true
        focusPolicy: Qt.NoFocus
        text: "\u2716"
        visible: field.text !== "" && (field.activeFocus || activeFocus)
        onClicked: {
            field.clear()
            field.forceActiveFocus()
        }
    }
}
