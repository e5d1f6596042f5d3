import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import com.veltrope.vt

// The edit dialog of a track or of the default track: name, the track's
// statistics and the common part.
CDlg_edit_track {
    id: dialog

    anchors.fill: parent

    VTDialogFixedSize {
        id: frame
        title: "Edit Track"
        help: sync.isTemplate ? "overlay_templates" : "gettingStarted_track"

        onAccepted: {
            sync.accept()
            sync.name = nameField.text
        }
        Component.onCompleted: sync.acceptChanges.connect(frame.accepted)

        Column {
            id: contents
            width: Math.min(frame.safeArea.width - 2 * frame.margins, 400)
            spacing: 8

            Row {
                spacing: 8
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Name: "
                }
                TextField {
                    id: nameField
                    objectName: "name"
                    width: contents.width - x
                    text: sync.name
                }
            }
            // A layout keeps every cell, so an empty value (an average over
            // too short a time) leaves the labels beside their values.
            GridLayout {
                objectName: "statistics"
                visible: !sync.isTemplate
                columns: 4
                columnSpacing: 8
                rowSpacing: 4

                Label { text: "Distance:"; Layout.alignment: Qt.AlignRight }
                Label { objectName: "distance"; text: dialog.distance }
                Label { text: "  Elapsed:"; Layout.alignment: Qt.AlignRight }
                Label { objectName: "elapsed"; text: dialog.elapsed }
                Label { text: "Time Moving:"; Layout.alignment: Qt.AlignRight }
                Label { objectName: "timeMoving"; text: dialog.timeMoving }
                Label { text: "  Avg Speed:"; Layout.alignment: Qt.AlignRight }
                Label { objectName: "avgSpeed"; text: dialog.avgSpeed }
                Label { text: "Moving Spd:"; Layout.alignment: Qt.AlignRight }
                Label { objectName: "avgSpeedMoving"; text: dialog.avgSpeedMoving }
                Label { text: "  Max Speed:"; Layout.alignment: Qt.AlignRight }
                Label { objectName: "maxSpeed"; text: dialog.maxSpeed }
                Label { text: "Ascent:"; Layout.alignment: Qt.AlignRight }
                Label { objectName: "ascent"; text: dialog.ascent }
                Label { text: "  Descent:"; Layout.alignment: Qt.AlignRight }
                Label { objectName: "descent"; text: dialog.descent }
                Label { text: "Max Elev:"; Layout.alignment: Qt.AlignRight }
                Label { objectName: "maxElevation"; text: dialog.maxElevation }
            }
            Button {
                id: appearanceButton
                objectName: "appearance"
                flat: true
                text: "Appearance"
                onClicked: dialog.clickedAppearance(appearanceButton)
            }
            Dlg_edit_syncable {
                id: sync
                objectName: "sync"
                width: contents.width
            }
        }
    }
}
