import QtQuick
import ostrel.test

// A 300 x 200 dialog on the variable-size frame.
TestVariableDialog {
    anchors.fill: parent

    VTDialogVariableSize {
        title: "Variable"
        dlgWidth: 300
        dlgHeight: 200
    }
}
