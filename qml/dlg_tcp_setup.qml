import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import com.veltrope.vt

// The TCP connection's server. Accept, shown only while the host is given
// and the port is one (1 to 65535), writes the host, the port and the
// instant acquisition.
CDlg_tcp_setup {
    id: dialog

    anchors.fill: parent

    VTDialogFixedSize {
        id: frame
        title: "TCP Settings"
        help: "NMEA"
        showAcceptButton: hostField.text.trim() !== "" && dialog.portNumber(portField.text) > 0

        // Filled once: the fields are the user's from then on.
        Component.onCompleted: {
            hostField.text = dialog.ip_addr
            portField.text = dialog.port
            acquisitionBox.checked = dialog.instant_acquisition
        }
        onAccepted: {
            dialog.ip_addr = hostField.text
            dialog.port = dialog.portNumber(portField.text)
            dialog.instant_acquisition = acquisitionBox.checked
        }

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
            Label { text: "Host/ IP Addr: " }
            TextField {
                id: hostField
                objectName: "hostField"
                Layout.preferredWidth: 150
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhUrlCharactersOnly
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
        RowLayout {
            Label { text: "Instant Acquisition (Vesper): " }
            CheckBox {
                id: acquisitionBox
                objectName: "acquisitionBox"
            }
        }
    }
}
