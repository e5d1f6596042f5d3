import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import com.veltrope.vt

// The route settings: travel speed and the ascent and descent rates of the
// route time estimate, the speed averaging time and the route auto-reverse
// switch, written when accepted.
CDlg_Route_Settings {
    id: dialog

    anchors.fill: parent

    VTDialogFixedSize {
        id: frame
        title: "Route Settings"
        help: "route_settings"

        // Every write notifies the time and the switch, which sets their
        // fields back to them: the fields are read first.
        onAccepted: {
            const fields = [speedField.text, ascentField.text, descentField.text]
            // Whole seconds; a field without a number keeps the time.
            const seconds = parseInt(averagingField.text)
            const reverse = reverseBox.checked
            if (!isNaN(seconds))
                dialog.averaging_time = seconds
            dialog.auto_reverse = reverse
            dialog.acceptSettings(fields[0], fields[1], fields[2])
        }

        Rectangle {
            width: Math.min(grid.implicitWidth + 12, 300)
            height: grid.implicitHeight + 12
            radius: 6
            color: "transparent"
            border.width: 1
            border.color: Material.foreground

            GridLayout {
                id: grid
                x: 6
                y: 6
                width: parent.width - 12
                columns: 3

                Label {
                    Layout.columnSpan: 3
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: "Parameters used to estimate route time, based on total distance, and on total terrain ascent and descent"
                }
                Label { text: "Speed: " }
                TextField {
                    id: speedField
                    objectName: "speedField"
                    Layout.preferredWidth: 60
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    text: dialog.horiz_speed
                }
                Label {
                    objectName: "speedUnits"
                    text: dialog.speed_units
                }
                Label { text: "Ascent: " }
                TextField {
                    id: ascentField
                    objectName: "ascentField"
                    Layout.preferredWidth: 60
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    text: dialog.ascent
                }
                Label {
                    objectName: "ascentUnits"
                    text: dialog.elev_units
                }
                Label { text: "Descent: " }
                TextField {
                    id: descentField
                    objectName: "descentField"
                    Layout.preferredWidth: 60
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    text: dialog.descent
                }
                Label {
                    objectName: "descentUnits"
                    text: dialog.elev_units
                }
            }
        }
        RowLayout {
            Label { text: "Speed averaging time: " }
            TextField {
                id: averagingField
                objectName: "averagingField"
                Layout.preferredWidth: 60
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                text: dialog.averaging_time
            }
            Label { text: "Seconds" }
        }
        CheckBox {
            id: reverseBox
            objectName: "reverseBox"
            text: "Route Auto-reverse at End"
            checked: dialog.auto_reverse
        }
    }
}
