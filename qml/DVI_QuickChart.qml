import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import com.veltrope.vt

// A chart on a page: the window of a chart item. Touches, presses, wheel
// turns and keys go to the item; a button (or "M") opens the map list,
// another locks the chart on the GPS, and a scale bar shows the scale at
// the middle.
CDVI_QuickChart_Window {
    id: chart

    readonly property bool arranging: parent ? parent.arranging === true : false
    readonly property bool controlsVisible: parent ? parent.interactive_controls_visible === true && !arranging : false
    readonly property real controlOpacity: parent && parent.interactive_control_opacity !== undefined
        ? parent.interactive_control_opacity : 0

    focus: true
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_M && !chart.arranging) {
            if (!event.isAutoRepeat)
                chart.onClickedMaps(mapsButton)
            event.accepted = true
        } else {
            event.accepted = chart.onKeyPressed(event.key, event.isAutoRepeat)
        }
    }

    // One finger pans, two pinch; a third is ignored and leaves the gesture
    // as it was.
    MultiPointTouchArea {
        objectName: "touchArea"
        anchors.fill: parent
        mouseEnabled: false

        property int count: 0

        onTouchUpdated: (touchPoints) => {
            const down = []
            for (let i = 0; i < touchPoints.length; ++i) {
                if (touchPoints[i].pressed)
                    down.push(touchPoints[i])
            }
            const c = down.length
            const p = count
            if (c > 2)
                return
            if (p === 0 && c === 1)
                chart.onSingleTouchDown(down[0].x, down[0].y)
            else if (p === 1 && c === 0)
                chart.onSingleTouchUp()
            else if (p === 1 && c === 1)
                chart.onSingleTouchMove(down[0].x, down[0].y)
            if (c === 2) {
                const cx = (down[0].x + down[1].x) / 2
                const cy = (down[0].y + down[1].y) / 2
                const dx = down[1].x - down[0].x
                const dy = down[1].y - down[0].y
                if (p < 2)
                    chart.onPinchBegin(cx, cy, dx * dx + dy * dy)
                else
                    chart.onPinchMove(cx, cy, dx * dx + dy * dy)
            } else if (p === 2) {
                chart.onPinchEnd()
            }
            count = c
        }
    }

    // Wheel turns without a scroll gesture: a mouse wheel zooms, a trackpad
    // (small steps) pans. A step of exactly 120 means a mouse wheel again.
    MouseArea {
        objectName: "wheelArea"
        anchors.fill: parent
        acceptedButtons: Qt.NoButton

        property bool hasTrackpad: false

        onWheel: (wheel) => {
            const dx = wheel.angleDelta.x
            const dy = wheel.angleDelta.y
            const squared = dx * dx + dy * dy
            if (squared === 14400)
                hasTrackpad = false
            else if (squared < 484)
                hasTrackpad = true
            if (hasTrackpad)
                chart.onScrollGesture(Qt.point(dx, dy), true)
            else
                chart.onMouseWheel(-dy, wheel.x, wheel.y)
        }
    }

    // Mouse buttons, and scroll gestures. Presses made from touches go on to
    // the touch area.
    MouseArea {
        objectName: "mouseArea"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.MiddleButton | Qt.RightButton | Qt.TaskButton

        onPressed: (mouse) => {
            chart.forceActiveFocus()
            mouse.accepted = mouse.source === Qt.MouseEventNotSynthesized
                && chart.onPressed(mouse.button, mouse.x, mouse.y)
        }
        onPressAndHold: (mouse) => chart.onPressAndHold(mouse.button, mouse.x, mouse.y)
        onReleased: (mouse) => chart.onReleased(mouse.button, mouse.x, mouse.y)
        onPositionChanged: (mouse) => chart.onMouseDragged(mouse.x, mouse.y)
        onWheel: (wheel) => {
            if (wheel.pixelDelta.x !== 0 || wheel.pixelDelta.y !== 0)
                chart.onScrollGesture(wheel.pixelDelta, wheel.inverted)
            else
                wheel.accepted = false
        }
    }

    Rectangle {
        objectName: "scaleBar"
        visible: chart.scaleBarWidth > 0
        width: chart.scaleBarWidth
        height: 25
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 25
        border.width: 1
        border.color: chart.Material.foreground
        color: Qt.rgba(chart.Material.background.r, chart.Material.background.g, chart.Material.background.b, 0.5)

        Text {
            anchors.centerIn: parent
            text: chart.scaleBarText
            textFormat: Text.PlainText
            color: chart.Material.foreground
        }
    }

    RoundButton {
        id: mapsButton
        objectName: "mapsButton"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.leftMargin: 10 + Math.max(chart.safeAreaLeft, chart.safeAreaBottomLeft)
        anchors.bottomMargin: 10 + Math.max(chart.safeAreaBottom, chart.safeAreaBottomLeft)
        visible: chart.controlsVisible
        opacity: chart.controlOpacity * (hovered ? 0.9 : 0.8)
        focusPolicy: Qt.NoFocus
        icon.source: "qrc:/OpenMap.png"
        icon.color: "transparent"
        icon.width: 32
        icon.height: 32
        onClicked: chart.onClickedMaps(mapsButton)
    }

    RoundButton {
        id: lockButton
        objectName: "lockGPSButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 10 + Math.max(chart.safeAreaRight, chart.safeAreaBottomRight)
        anchors.bottomMargin: 10 + Math.max(chart.safeAreaBottom, chart.safeAreaBottomRight)
        visible: chart.controlsVisible
        opacity: chart.controlOpacity * (hovered ? 0.9 : 0.8)
        focusPolicy: Qt.NoFocus
        icon.source: chart.gpsLockedOn ? "qrc:/LockGPSon.svg" : "qrc:/LockGPS.svg"
        icon.color: "transparent"
        icon.width: 32
        icon.height: 32
        onClicked: chart.onClickedLockGPS()
    }
}
