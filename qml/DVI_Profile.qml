import QtQuick
import QtQuick.Controls
import com.veltrope.vt

// Profiles of routes and tracks in bands: the window of a profile item. A
// press or drag puts the cursor on a curve, whose value the label shows; a
// right press, or the menu button after touch, opens the item's menu.
CDVI_ProfileWindow {
    id: profile

    readonly property real interactive_control_opacity: parent && parent.interactive_control_opacity !== undefined
        ? parent.interactive_control_opacity : 0
    readonly property bool arranging_layout: parent ? parent.arranging === true : false

    Rectangle {
        objectName: "label"
        color: "#C0C0C0C0"
        radius: 4
        y: 0
        width: labelText.width + 6
        height: labelText.height + 4
        x: Math.max(0, Math.min(profile.clicked_x - width / 2, profile.width - width))
        visible: profile.interactive && profile.label !== "" && profile.clicked_x >= 0

        Text {
            id: labelText
            anchors.centerIn: parent
            text: profile.label
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
        }
    }

    MouseArea {
        objectName: "mouseArea"
        anchors.fill: parent
        visible: profile.interactive
        acceptedButtons: Qt.LeftButton | Qt.MiddleButton | Qt.RightButton | Qt.TaskButton
        onPressed: (mouse) => { mouse.accepted = profile.onPressed(mouse.button, mouse.x, mouse.y) }
        onPositionChanged: (mouse) => profile.onMouseDragged(mouse.x, mouse.y)
    }

    Button {
        id: menuButton
        objectName: "menuButton"
        // The keys stay with the page's chart.
        focusPolicy: Qt.NoFocus
        x: 5
        y: profile.height - height - 5
        width: 32
        height: 32
        flat: true
        background: null
        icon.source: "qrc:/MarkToolPopup.png"
        icon.color: "transparent"
        opacity: profile.interactive_control_opacity
        visible: profile.interactive && profile.showMenu && !profile.arranging_layout
        onClicked: profile.menuButtonClicked(menuButton)
    }
}
