import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import com.veltrope.vt

// The UDP connection's port. Accept, shown only while the port is one (1 to
// 65535), writes it.
CDlg_udp_setup {
    id: dialog

    anchors.fill: parent

    VTDialogFixedSize {
        id: frame
        title: "UDP Settings"
        help: "NMEA"
        showAcceptButton: dialog.portNumber(portField.text) > 0

        Component.onCompleted: portField.text = dialog.port
        onAccepted: dialog.port = dialog.portNumber(portField.text)

        ColumnLayout {
            width: 200

            // Only where the platform names the network the device is on.
            RowLayout {
                objectName: "networkRow"
                visible: dialog.network_name !== ""
                Label { text: "Current network: " }
                Label {
                    objectName: "networkName"
                    text: dialog.network_name
                }
            }
            RowLayout {
                Label { text: "Port: " }
                TextField {
                    id: portField
                    objectName: "portField"
                    Layout.preferredWidth: 50
                    inputMethodHints: Qt.ImhDigitsOnly
                }
            }
        }
    }
}
