import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import com.veltrope.vt

// A message box over the whole window: the title, the message and one
// highlighted button. Return and Enter press the button; Escape and Back
// report button 1. Nothing behind the box takes input while it shows.
CMessageBoxDlg {
    id: dialog

    anchors.fill: parent

    Rectangle {
        anchors.fill: parent
        color: "#808080"
        opacity: 0.5
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => wheel.accepted = true
    }

    Pane {
        id: box
        objectName: "dlgbox"

        anchors.centerIn: parent
        width: Math.min(implicitWidth, dialog.width)
        padding: 15

        FocusScope {
            objectName: "dlgFocusScope"
            implicitWidth: column.implicitWidth
            implicitHeight: column.implicitHeight
            focus: true

            Keys.onReturnPressed: dialog.onButtonClicked(0)
            Keys.onEnterPressed: dialog.onButtonClicked(0)
            Keys.onEscapePressed: dialog.onButtonClicked(1)
            Keys.onBackPressed: dialog.onButtonClicked(1)

            ColumnLayout {
                id: column
                spacing: 12

                Label {
                    objectName: "dlgTitle"
                    text: dialog.title
                    font.bold: true
                    font.pixelSize: 18
                }

                Label {
                    objectName: "dlgMessage"
                    Layout.preferredWidth: Math.min(300, dialog.width - 2 * box.padding)
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: dialog.message
                }

                // Flat: a raised button's shadow needs shaders, which a
                // software-rendered window lacks, leaving white text on white.
                Button {
                    objectName: "button0"
                    Layout.alignment: Qt.AlignRight
                    flat: true
                    highlighted: true
                    text: dialog.button0
                    onClicked: dialog.onButtonClicked(0)
                }
            }
        }
    }
}
