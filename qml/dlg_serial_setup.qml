import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import com.veltrope.vt

// The serial connection's port and baud rate. Accept writes both choices.
CDlg_serial_setup {
    id: dialog

    anchors.fill: parent

    VTDialogFixedSize {
        id: frame
        title: "Serial Port setup"

        // Chosen once: the boxes are the user's from then on.
        Component.onCompleted: {
            portBox.currentIndex = dialog.port_sel
            baudBox.currentIndex = dialog.baud_sel
        }
        onAccepted: {
            dialog.port_sel = portBox.currentIndex
            dialog.baud_sel = baudBox.currentIndex
        }

        GridLayout {
            columns: 2

            Label { text: "Port: " }
            ComboBox {
                id: portBox
                objectName: "portBox"
                implicitWidth: 300
                model: dialog.dataList
            }
            Label { text: "Baud rate: " }
            ComboBox {
                id: baudBox
                objectName: "baudBox"
                implicitWidth: 200
                model: dialog.baudList
            }
        }
    }
}
