import QtQuick
import QtQuick.Controls
import com.veltrope.vt

// A message box on the fixed-size frame: the title, the message and the
// buttons, button 0 highlighted at the right. Return and Enter press
// button 0; Escape and Back report button 1 (also when it is not shown).
CMessageBoxDlg {
    id: dialog

    anchors.fill: parent

    Keys.onEscapePressed: dialog.onButtonClicked(1)
    Keys.onBackPressed: dialog.onButtonClicked(1)

    VTDialogFixedSize {
        title: dialog.title
        showAcceptButton: false
        showRejectButton: false
        defaultButton: button0

        Label {
            objectName: "dlgMessage"
            width: Math.min(300, dialog.width - 2 * 15)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: dialog.message
        }

        // Flat: a raised button's shadow needs shaders, which a
        // software-rendered window lacks, leaving white text on white.
        footer: [
            Button {
                objectName: "button1"
                visible: dialog.button1 !== ""
                flat: true
                text: dialog.button1
                onClicked: dialog.onButtonClicked(1)
            },
            Button {
                objectName: "button2"
                visible: dialog.button2 !== ""
                flat: true
                text: dialog.button2
                onClicked: dialog.onButtonClicked(2)
            },
            Button {
                id: button0
                objectName: "button0"
                flat: true
                highlighted: true
                text: dialog.button0
                onClicked: dialog.onButtonClicked(0)
            }
        ]
    }
}
