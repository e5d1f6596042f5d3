import QtQuick
import QtQuick.Controls
import com.veltrope.vt

// The edit dialog of a mark, a waypoint or a template mark. The fields are
// written into the mark on accept, and by View and "Save as..." before they
// act; the accept button shows only while the position text is valid.
CDlg_edit_mark {
    id: dialog

    LoggingCategory {
        id: debugLog
        name: "ostrel.debug"
        defaultLogLevel: LoggingCategory.Info
    }

    anchors.fill: parent

    VTDialogFixedSize {
        id: frame
        title: sync.isWaypoint ? "Edit Waypoint" : "Edit Mark"
        help: sync.isTemplate ? "overlay_templates" : sync.isWaypoint ? "gettingStarted_routes" : "gettingStarted_Marks"
        showAcceptButton: dialog.position_valid

        onAccepted: {
            console.debug(debugLog, "onAccepted")
            sync.accept()
            sync.name = nameField.text
            dialog.position = positionField.text
            dialog.save_alarms(alarmsBox.checked, parseFloat(anchorField.text), parseFloat(proximityField.text))
            dialog.link = linkField.text
        }
        Component.onCompleted: sync.acceptChanges.connect(frame.accepted)

        Column {
            id: contents
            width: Math.min(frame.safeArea.width - 2 * frame.margins, sync.isTemplate ? 300 : 400)
            spacing: 8

            Label {
                text: "Name"
            }
            TextField {
                id: nameField
                objectName: "name"
                width: parent.width
                text: sync.name
            }
            Label {
                visible: !sync.isTemplate
                text: "Position"
            }
            Row {
                visible: !sync.isTemplate
                spacing: 8
                TextField {
                    id: positionField
                    objectName: "position"
                    width: contents.width - 24
                    text: dialog.position
                    onDisplayTextChanged: dialog.validate_position(displayText)
                }
                // The white check mark on a green disc, as the cross is
                // white on a red one.
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    radius: 8
                    color: dialog.position_valid ? "#388e3c" : "transparent"
                    Image {
                        objectName: "positionValidity"
                        anchors.fill: parent
                        sourceSize: Qt.size(16, 16)
                        source: dialog.position_valid ? "qrc:/installed.svg" : "qrc:/red_x.svg"
                    }
                }
            }
            Row {
                visible: !sync.isWaypoint
                spacing: 8
                CheckBox {
                    id: alarmsBox
                    objectName: "alarms"
                    checked: dialog.enable_alarms
                    text: checked ? "" : "Alarms"
                }
                Grid {
                    visible: alarmsBox.checked
                    width: Math.min(200, contents.width - alarmsBox.width - 8)
                    columns: 2
                    spacing: 4
                    verticalItemAlignment: Grid.AlignVCenter
                    Label {
                        text: "Anchor: "
                    }
                    TextField {
                        id: anchorField
                        objectName: "anchor"
                        width: 100
                        placeholderText: "meters"
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        text: dialog.anchor_alarm
                    }
                    Label {
                        text: "Proximity: "
                    }
                    TextField {
                        id: proximityField
                        objectName: "proximity"
                        width: 100
                        placeholderText: "meters"
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        text: dialog.prox_alarm
                    }
                }
            }
            Button {
                id: iconButton
                objectName: "icon"
                flat: true
                text: "Icon"
                onClicked: dialog.clickedIcon(iconButton)
            }
            Row {
                visible: !sync.isTemplate
                spacing: 8
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Link: "
                }
                TextField {
                    id: linkField
                    objectName: "link"
                    width: contents.width - x
                    text: dialog.link
                }
            }
            Dlg_edit_syncable {
                id: sync
                objectName: "sync"
                width: contents.width
            }
        }
    }
}
