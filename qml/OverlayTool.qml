import QtQuick
import QtQuick.Controls
import com.veltrope.vt

// The floating item of a chart tool over its chart window: the label above
// the edited point, the button of the object's action sheet bottom left and
// the handle that drags the object bottom right. Shown, and faded, with the
// page's interactive controls.
COverlayToolItem {
    id: tool

    width: 120
    height: 63
    x: -1000
    y: -1000
    visible: parent ? parent.controlsVisible === true : false
    opacity: parent && parent.controlOpacity !== undefined ? parent.controlOpacity : 0

    Rectangle {
        objectName: "labelBox"
        visible: tool.label !== ""
        width: labelText.implicitWidth + 6
        height: labelText.implicitHeight + 4
        anchors.horizontalCenter: parent.horizontalCenter
        y: 10 - height
        radius: 4
        color: "#C0C0C0C0"

        Text {
            id: labelText
            objectName: "labelText"
            anchors.centerIn: parent
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: tool.label
        }
    }

    AbstractButton {
        objectName: "popupButton"
        visible: tool.showButtons
        width: 32
        height: 32
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        focusPolicy: Qt.NoFocus
        contentItem: Image {
            source: "qrc:/MarkToolPopup.png"
        }
        onClicked: tool.onClickPopup()
    }

    Image {
        objectName: "handle"
        visible: tool.showButtons || tool.locked
        width: 32
        height: 32
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        source: tool.locked ? "qrc:/MarkToolLocked.png" : "qrc:/MarkToolMove.png"

        // The item follows the pointer by its offset from the press.
        MouseArea {
            objectName: "handleArea"
            anchors.fill: parent
            enabled: !tool.locked

            property point pressedAt

            onPressed: (mouse) => {
                pressedAt = Qt.point(mouse.x, mouse.y)
                tool.dragging = true
            }
            onPositionChanged: (mouse) => {
                tool.x += mouse.x - pressedAt.x
                tool.y += mouse.y - pressedAt.y
                tool.onMoved()
            }
            onReleased: tool.dragging = false
            onCanceled: tool.dragging = false
        }
    }
}
