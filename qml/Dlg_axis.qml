import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import com.veltrope.vt

// The course axis of the start line: typed in (stepped by the arrows) and
// set with " Set " (also Return), or taken from one of the current values
// offered. No accept button: back, Escape and Back leave the axis as it
// was.
CDlg_axis_settings {
    id: dialog

    // The typed bearing moved by the step, in 0 to 359.
    function step(degrees) {
        const bearing = ((parseInt(axisField.text, 10) || 0) + degrees) % 360
        axisField.text = String((bearing + 360) % 360).padStart(3, "0")
    }

    anchors.fill: parent

    VTDialogFixedSize {
        id: frame
        title: "Axis settings"
        help: "axis"
        showAcceptButton: false
        defaultButton: setButton

        Component.onCompleted: axisField.text = dialog.axis

        RowLayout {
            anchors.horizontalCenter: parent.horizontalCenter
            Repeater {
                model: [ { text: "<<", step: -10 }, { text: "<", step: -1 },
                         { text: ">", step: 1 }, { text: ">>", step: 10 } ]
                Button {
                    objectName: "step" + modelData.step
                    text: modelData.text
                    onClicked: dialog.step(modelData.step)
                }
            }
        }
        RowLayout {
            anchors.horizontalCenter: parent.horizontalCenter
            TextField {
                id: axisField
                objectName: "axisField"
                Layout.preferredWidth: 30
                inputMethodHints: Qt.ImhDigitsOnly
                validator: IntValidator { bottom: 0 }
            }
            Label {
                objectName: "axisUnits"
                text: dialog.axis_units
            }
            Button {
                id: setButton
                objectName: "setButton"
                text: " Set "
                onClicked: {
                    dialog.axis = axisField.text
                    dialog.closeDialog(0)
                }
            }
        }
        // The choices, each closing with its own code.
        Repeater {
            model: [
                { name: "goTo", text: "Set from Go-To", code: 4, value: "go_to" },
                { name: "cog", text: "Set from COG", code: 3, value: "cog" },
                { name: "heading", text: "Set from Heading", code: 5, value: "heading" },
                { name: "wind", text: "Set from True Wind", code: 2, value: "wind_direction" }
            ]
            RowLayout {
                Button {
                    objectName: modelData.name + "Button"
                    Layout.preferredWidth: 170
                    text: modelData.text
                    enabled: dialog[modelData.value] !== ""
                    onClicked: dialog.closeDialog(modelData.code)
                }
                Label {
                    objectName: modelData.name + "Label"
                    text: dialog[modelData.value]
                }
            }
        }
    }
}
