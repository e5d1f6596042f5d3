import QtQuick
import ostrel.test

// A 300 x 200 dialog on the fixed-size frame, its buttons as the test sets.
TestFixedDialog {
    anchors.fill: parent

    VTDialogFixedSize {
        title: "Fixed"
        help: "NMEA"
        showRejectButton: parent.rejectButton
        dlgWidth: 300
        dlgHeight: 200
    }
}
