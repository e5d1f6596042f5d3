import QtQuick
import QtQuick.Controls
import com.veltrope.vt

// The edit dialog of a route or of the default route: name, length,
// estimated time, the terrain's ascent, descent and highest point, the
// waypoints' look, the route settings behind the time, and the common
// part.
CDlg_edit_route {
    id: dialog

    anchors.fill: parent

    VTDialogFixedSize {
        id: frame
        title: "Edit Route"
        help: sync.isTemplate ? "overlay_templates" : "gettingStarted_routes"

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
            Label {
                objectName: "distance"
                visible: !sync.isTemplate
                text: "Distance: " + dialog.distance
            }
            Label {
                objectName: "estimatedTime"
                visible: !sync.isTemplate
                text: "Est Time: " + dialog.estimatedTime
            }
            Row {
                objectName: "elevation"
                visible: dialog.hasElevation && !sync.isTemplate
                spacing: 16
                Label {
                    objectName: "ascent"
                    text: "Ascent: " + dialog.ascent
                }
                Label {
                    objectName: "descent"
                    text: "Descent: " + dialog.descent
                }
                Label {
                    objectName: "maxElevation"
                    text: "Max Elev: " + dialog.maxElevation
                }
            }
            Row {
                spacing: 8
                Button {
                    id: appearanceButton
                    objectName: "appearance"
                    flat: true
                    text: "Appearance"
                    onClicked: dialog.clickedAppearance(appearanceButton)
                }
                Button {
                    id: waypointsButton
                    objectName: "waypoints"
                    flat: true
                    text: "Waypoints"
                    onClicked: dialog.clickedWaypoints(waypointsButton)
                }
                Button {
                    id: settingsButton
                    objectName: "settings"
                    flat: true
                    icon.source: "qrc:/settings.svg"
                    onClicked: dialog.clickedSettings(settingsButton)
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
