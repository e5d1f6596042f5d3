import QtQuick
import QtQuick.Controls
import com.veltrope.vt

// The text-input dialog: the message (when there is one) and the field;
// Return and "Continue" accept. Only accept writes the name.
CDlg_Rename {
    id: dialog

    anchors.fill: parent

    VTDialogFixedSize {
        id: frame
        title: dialog.title

        onAccepted: dialog.name = nameField.text

        Column {
            spacing: 20
            width: Math.min(350, dialog.width - 2 * frame.margins)

            Label {
                objectName: "renameMessage"
                width: parent.width
                visible: dialog.message !== ""
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: dialog.message
            }
            TextFieldWithClearButton {
                id: nameField
                objectName: "renameField"
                focus: true
                x: 30
                width: parent.width - 60
                text: dialog.name
            }
            Button {
                objectName: "renameContinue"
                anchors.right: parent.right
                flat: true
                highlighted: true
                text: "Continue"
                onClicked: frame.accept()
            }
        }
    }
}
