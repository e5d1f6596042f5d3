import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import com.veltrope.vt

// The race start countdown: its length with "Start" and "Stop", a start at
// a local time of day, the page shown after the start and a new track at
// the start. "Start" is highlighted until a time of day is edited, then
// "Set Start-At time" is. Both close the dialog; like accept they keep
// "New Track at Start" as checked.
CDlg_start_settings {
    id: dialog

    property bool highlightStartButton: true

    function number(field) {
        return parseInt(field.text, 10) || 0
    }
    function writeNewTrack() {
        dialog.new_track_at_start = newTrackBox.checked
    }

    component StartAtField: TextField {
        Layout.preferredWidth: 30
        inputMethodHints: Qt.ImhDigitsOnly
        validator: IntValidator { bottom: 0 }
    }

    anchors.fill: parent

    VTDialogFixedSize {
        id: frame
        title: "Start timer settings"
        help: "timerSettings"

        // Filled once: later changes of the dialog leave what the user typed.
        Component.onCompleted: {
            minutesField.text = dialog.period_minutes
            hourField.text = dialog.start_at_hour
            minuteField.text = dialog.start_at_minute
            secondField.text = dialog.start_at_second
            newTrackBox.checked = dialog.new_track_at_start
        }

        onAccepted: {
            dialog.period_minutes = dialog.number(minutesField)
            dialog.writeNewTrack()
        }

        RowLayout {
            Label { text: "Countdown: " }
            Button {
                objectName: "minutesDown"
                text: "(-)"
                onClicked: {
                    minutesField.text = Math.max(0, dialog.number(minutesField) - 1)
                    dialog.highlightStartButton = true
                }
            }
            TextField {
                id: minutesField
                objectName: "minutesField"
                Layout.preferredWidth: 40
                inputMethodHints: Qt.ImhDigitsOnly
                validator: IntValidator { bottom: 0 }
                onTextEdited: dialog.highlightStartButton = true
            }
            Button {
                objectName: "minutesUp"
                text: "(+)"
                onClicked: {
                    minutesField.text = dialog.number(minutesField) + 1
                    dialog.highlightStartButton = true
                }
            }
            Label { text: "minutes" }
        }
        Row {
            spacing: 15
            Button {
                objectName: "startButton"
                text: "Start"
                highlighted: dialog.highlightStartButton
                onClicked: {
                    dialog.period_minutes = dialog.number(minutesField)
                    dialog.writeNewTrack()
                    dialog.onClickedStart()
                }
            }
            Button {
                objectName: "stopButton"
                text: "Stop"
                onClicked: {
                    dialog.period_minutes = dialog.number(minutesField)
                    dialog.onClickedStop()
                }
            }
        }
        Label { text: "Start-at: " }
        GridLayout {
            columns: 3

            Label { text: "24 Hour: " }
            Label { text: "Minute: " }
            Label { text: "Second: " }
            StartAtField {
                id: hourField
                objectName: "hourField"
                onTextEdited: dialog.highlightStartButton = false
            }
            StartAtField {
                id: minuteField
                objectName: "minuteField"
                onTextEdited: dialog.highlightStartButton = false
            }
            StartAtField {
                id: secondField
                objectName: "secondField"
                onTextEdited: dialog.highlightStartButton = false
            }
            Button {
                objectName: "startAtButton"
                Layout.columnSpan: 3
                text: "Set Start-At time"
                highlighted: !dialog.highlightStartButton
                onClicked: {
                    dialog.start_at_hour = dialog.number(hourField)
                    dialog.start_at_minute = dialog.number(minuteField)
                    dialog.start_at_second = dialog.number(secondField)
                    dialog.writeNewTrack()
                    dialog.onClickedStartAt()
                }
            }
        }
        CheckBox {
            id: pageBox
            objectName: "pageBox"
            text: "Change page after start"
            checked: dialog.page_after_start !== ""
            onToggled: {
                if (!checked)
                    dialog.page_after_start = ""
            }
        }
        RowLayout {
            visible: pageBox.checked
            Label {
                objectName: "pageLabel"
                font.italic: true
                text: dialog.page_after_start
            }
            Button {
                id: chooseButton
                objectName: "chooseButton"
                text: "Choose"
                onClicked: dialog.onClickedChooseLayout(chooseButton)
            }
        }
        CheckBox {
            id: newTrackBox
            objectName: "newTrackBox"
            text: "New Track at Start"
        }
    }
}
