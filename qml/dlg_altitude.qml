import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import com.veltrope.vt

// The altitude options: a correction of the current altitude, the source
// and the smoothing times. The fields show whole numbers; accept writes
// only those the user changed, so an untouched field keeps the exact value
// behind it.
CDlgAltitudeSettings {
    id: dialog

    // Without a barometer the blend is the GPS alone.
    readonly property int shownMode: !hasBarometer && mode === 3 ? 2 : mode

    // A field's number; not one (NaN) for an empty text, which the dialog
    // refuses as it refuses "1,5" or "abc".
    function numberOf(text) {
        return text.trim() === "" ? NaN : Number(text)
    }

    anchors.fill: parent

    VTDialogFixedSize {
        id: frame
        title: "Altitude"
        help: "altitude"

        Component.onCompleted: {
            altitudeField.text = altitudeField.shown = dialog.altitude.toFixed(0)
            // An unset smoothing time (negative) smooths nothing.
            baroField.text = baroField.shown = Math.max(0, dialog.baro_time_sec).toFixed(0)
            gpsField.text = gpsField.shown = Math.max(0, dialog.gps_time_min).toFixed(0)
        }
        onAccepted: {
            if (altitudeField.text !== altitudeField.shown)
                dialog.altitude = dialog.numberOf(altitudeField.text)
            if (baroField.text !== baroField.shown)
                dialog.baro_time_sec = dialog.numberOf(baroField.text)
            if (gpsField.text !== gpsField.shown)
                dialog.gps_time_min = dialog.numberOf(gpsField.text)
        }

        RowLayout {
            Label { text: "Adjust Current Altitude: " }
            TextField {
                id: altitudeField
                objectName: "altitudeField"
                property string shown
                Layout.preferredWidth: 60
                inputMethodHints: Qt.ImhDigitsOnly
            }
            Label { text: dialog.altitudeUnits }
        }
        Rectangle {
            width: modes.implicitWidth + 12
            height: modes.implicitHeight + 12
            radius: 6
            color: "transparent"
            border.width: 1
            border.color: Material.foreground

            Column {
                id: modes
                x: 6
                y: 6
                Repeater {
                    model: [
                        { text: "No altitude", mode: 0, shown: true },
                        { text: "Barometer", mode: 1, shown: dialog.hasBarometer },
                        { text: "GPS Only", mode: 2, shown: true },
                        { text: "Blend GPS+Baro", mode: 3, shown: dialog.hasBarometer },
                        { text: "Terrain data", mode: 4, shown: true }
                    ]
                    RadioButton {
                        objectName: "mode" + modelData.mode
                        text: modelData.text
                        visible: modelData.shown
                        checked: dialog.shownMode === modelData.mode
                        onClicked: dialog.mode = modelData.mode
                    }
                }
            }
        }
        RowLayout {
            Label { text: "GPS smoothing: " }
            TextField {
                id: gpsField
                objectName: "gpsField"
                property string shown
                Layout.preferredWidth: 35
                inputMethodHints: Qt.ImhDigitsOnly
                enabled: dialog.shownMode === 2 || dialog.shownMode === 3
            }
            Label { text: "(Minutes)" }
        }
        RowLayout {
            visible: dialog.hasBarometer
            Label { text: "Barometer smoothing: " }
            TextField {
                id: baroField
                objectName: "baroField"
                property string shown
                Layout.preferredWidth: 35
                inputMethodHints: Qt.ImhDigitsOnly
                enabled: dialog.shownMode === 1 || dialog.shownMode === 3
            }
            Label { text: "(Seconds)" }
        }
    }
}
