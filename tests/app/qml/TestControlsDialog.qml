import QtQuick
import QtQuick.Controls
import ostrel.test

// A dialog with a control of every kind, accepting with the accept button
// or, when the test asks, with a button of its own.
TestControlsDialog {
    id: dialog

    anchors.fill: parent

    VTDialogFixedSize {
        id: frame
        title: "Controls"
        showAcceptButton: !dialog.ownButton
        defaultButton: dialog.ownButton ? okButton : null

        TextField {
            objectName: "textField"
        }
        CheckBox {
            objectName: "checkBox"
            text: "Check"
        }
        Button {
            objectName: "button"
            text: "Other"
        }
        ComboBox {
            objectName: "comboBox"
            model: [ "One", "Two" ]
        }
        Slider {
            objectName: "slider"
        }
        TextArea {
            objectName: "textArea"
            width: 200
        }

        footer: [
            Button {
                id: okButton
                objectName: "okButton"
                text: "OK"
                onClicked: frame.accept()
            }
        ]
    }
}
