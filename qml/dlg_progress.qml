import QtQuick
import QtQuick.Controls
import com.veltrope.vt

// The progress dialog on the fixed-size frame: the job's message, the bar,
// the time left, the charger hint for long jobs and Cancel. Neither Return
// nor Escape closes it: only the job's end does.
CDlg_progress {
    id: dialog

    anchors.fill: parent

    VTDialogFixedSize {
        id: frame
        title: "Please wait..."
        showAcceptButton: false
        showRejectButton: false

        Label {
            objectName: "progressMessage"
            width: Math.min(400, dialog.width - 2 * frame.margins)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: dialog.message
        }
        ProgressBar {
            objectName: "progressBar"
            width: Math.min(400, dialog.width - 2 * frame.margins)
            value: dialog.progress
        }
        Label {
            objectName: "progressTimeRemaining"
            text: "Estimated time remaining: " + dialog.time_remaining
        }
        Label {
            objectName: "progressChargerHint"
            width: Math.min(400, dialog.width - 2 * frame.margins)
            visible: !dialog.plug_in_message_hidden
            wrapMode: Text.WordWrap
            text: "To ensure successful completion, please plug your device into a charger."
        }

        // Flat, as in the message box.
        footer: [
            Button {
                objectName: "progressCancel"
                visible: dialog.cancelable
                flat: true
                text: "Cancel"
                onClicked: dialog.clickedCancel()
            }
        ]
    }
}
