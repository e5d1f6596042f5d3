import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import com.veltrope.vt

// The own ship's symbol, the data connection and the NMEA debug log. The
// check boxes and fields are written when the user accepts, the fields only
// when edited (a rounded display written back would move the value); the
// ring count, the colour, the connection and the debug log act at once.
CDlg_gps_setup {
    id: dialog

    // A field's number; not one (NaN) for an empty text, which the dialog
    // then leaves as it was.
    function numberOf(text) {
        return text.trim() === "" ? NaN : Number(text)
    }

    anchors.fill: parent

    VTDialogFixedSize {
        id: frame
        title: "GPS Setup"
        help: "gettingStarted_GPS"

        Component.onCompleted: {
            // The scale is a 32-bit number: shown without its binary tail.
            scaleField.text = scaleField.shown = String(Number(dialog.velocity_vector_scale.toPrecision(6)))
            // A ring of no size starts at the default radius.
            radiusField.shown = dialog.range_ring_radius.toFixed(1)
            radiusField.text = dialog.range_ring_radius > 0 ? radiusField.shown
                                                            : dialog.default_range_ring_radius.toFixed(1)
        }
        onAccepted: {
            dialog.show_vector = vectorBox.checked
            dialog.show_compass = compassBox.checked
            if (scaleField.text !== scaleField.shown)
                dialog.velocity_vector_scale = dialog.numberOf(scaleField.text)
            dialog.show_range_ring = ringBox.checked
            if (radiusField.text !== radiusField.shown)
                dialog.range_ring_radius = dialog.numberOf(radiusField.text)
            // Not offered, the box leaves the setting as it is.
            if (dialog.numberOfbackgroundModes > 0)
                dialog.backgroundMode = backgroundBox.checked ? 1 : 0
        }

        CheckBox {
            id: vectorBox
            objectName: "vectorBox"
            text: "Velocity Vector"
            checked: dialog.show_vector
        }
        RowLayout {
            visible: vectorBox.checked
            Label { text: "Vector Scale: " }
            TextField {
                id: scaleField
                objectName: "scaleField"
                property string shown
                implicitWidth: 30
                inputMethodHints: Qt.ImhDigitsOnly
            }
            Label { text: "minutes" }
        }
        CheckBox {
            id: compassBox
            objectName: "compassBox"
            text: "Compass"
            visible: dialog.has_compass
            checked: dialog.show_compass
        }
        CheckBox {
            id: backgroundBox
            objectName: "backgroundBox"
            text: "Record track in Background"
            visible: dialog.numberOfbackgroundModes > 0
            checked: dialog.backgroundMode !== 0
        }
        CheckBox {
            id: ringBox
            objectName: "ringBox"
            text: "Range Ring"
            checked: dialog.show_range_ring
            onClicked: {
                if (checked && dialog.numRangeRings < 1)
                    dialog.numRangeRings = 1
            }
        }
        RowLayout {
            visible: ringBox.checked
            Label { text: "Radius: " }
            TextField {
                id: radiusField
                objectName: "radiusField"
                property string shown
                implicitWidth: 30
                inputMethodHints: Qt.ImhFormattedNumbersOnly
            }
            Label {
                objectName: "radiusUnits"
                text: dialog.range_ring_units
            }
            Button {
                objectName: "fewerRings"
                text: "-"
                enabled: dialog.numRangeRings > 1
                onClicked: dialog.numRangeRings = dialog.numRangeRings - 1
            }
            Label {
                objectName: "ringCount"
                text: dialog.numRangeRings
            }
            Button {
                objectName: "moreRings"
                text: "+"
                enabled: dialog.numRangeRings < 5
                onClicked: dialog.numRangeRings = dialog.numRangeRings + 1
            }
        }
        RowLayout {
            Label { text: "Color:" }
            CPaintedIcon {
                objectName: "gpsIcon"
                implicitWidth: 32
                implicitHeight: 32
                iconName: "gps_icon2"
                iconColor: dialog.gpsColor
            }
            Button {
                objectName: "colorButton"
                text: "Change"
                onClicked: dialog.onClickedColor(this)
            }
        }
        Button {
            objectName: "connectionButton"
            text: "Data Connection"
            onClicked: dialog.onClickedDataConnection(this)
        }
        Button {
            objectName: "debugButton"
            text: dialog.is_debugging ? "End Debug" : "NMEA Debug"
            visible: dialog.connection_debuggable
            onClicked: dialog.onClickedDebug()
        }
    }
}
