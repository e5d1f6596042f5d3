import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import com.veltrope.vt

// "Edit Screen Layout": the screen's name, the window size it is chosen for
// and whether its pages are re-gridded, written when accepted.
CDlg_ScreenSettings {
    id: dialog

    anchors.fill: parent

    VTDialogFixedSize {
        id: frame
        title: "Edit Screen Layout"
        help: "gettingStarted_pages"

        // Every write notifies, which sets the fields back to the dialog's
        // values: the fields are read first.
        onAccepted: {
            const fields = [nameField.text, widthField.text, heightField.text, adjustBox.checked]
            dialog.name = fields[0]
            dialog.screenwidth = fields[1]
            dialog.screenheight = fields[2]
            dialog.adjustGrid = fields[3]
        }

        Column {
            spacing: 20
            width: Math.min(350, dialog.width - 2 * frame.margins)

            Label {
                width: parent.width
                wrapMode: Text.WordWrap
                text: "Name for this screen layout:"
            }
            TextFieldWithClearButton {
                id: nameField
                objectName: "nameField"
                focus: true
                width: parent.width
                text: dialog.name
            }
            Label {
                width: parent.width
                wrapMode: Text.WordWrap
                text: "Selected when the screen/window size is approximately:"
            }
            GridLayout {
                columns: 3

                Label { text: "Width:" }
                TextField {
                    id: widthField
                    objectName: "widthField"
                    Layout.preferredWidth: 80
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    text: dialog.screenwidth
                }
                Label {
                    objectName: "widthUnits"
                    text: dialog.units
                }
                Label { text: "Height:" }
                TextField {
                    id: heightField
                    objectName: "heightField"
                    Layout.preferredWidth: 80
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    text: dialog.screenheight
                }
                Label {
                    objectName: "heightUnits"
                    text: dialog.units
                }
            }
            CheckBox {
                id: adjustBox
                objectName: "adjustBox"
                text: "Adjust pages layout grids"
                checked: dialog.adjustGrid
            }
        }
    }
}
