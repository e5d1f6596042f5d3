import QtQuick
import com.veltrope.vt

// A page of display items. The main window shows the current page in one
// of two of these and slides between them. While the layout is edited a
// mouse area over the items drives the page, which shows its selection.
CDisplayViewPage {
    id: page

    // The page's on-screen controls (its buttons) show and fade with these.
    property bool interactive_controls_visible: true
    property real interactive_control_opacity: 1.0

    clip: true
    focus: true

    Keys.onPressed: function (event) {
        if (event.key === Qt.Key_Escape) {
            event.accepted = typeof theApp !== "undefined" && theApp.fullScreen
            if (event.accepted)
                theApp.fullScreen = false
            return
        }
        event.accepted = page.onKeyPressed(event.key, event.modifiers)
    }

    MouseArea {
        id: editArea
        objectName: "layoutEditArea"
        anchors.fill: parent
        z: 100
        visible: page.arranging
        acceptedButtons: Qt.LeftButton | Qt.RightButton | Qt.BackButton
        onPressed: function (mouse) {
            page.forceActiveFocus()
            if (mouse.button === Qt.LeftButton)
                page.onMouseDown(mouse.x, mouse.y)
            else
                page.rightMouseDown(mouse.x, mouse.y)
        }
        onReleased: function (mouse) {
            if (mouse.button === Qt.LeftButton)
                page.onMouseUp(mouse.x, mouse.y)
        }
        onPositionChanged: function (mouse) {
            page.onMouseDragged(mouse.x, mouse.y)
        }
        onPressAndHold: function (mouse) {
            if (mouse.button !== Qt.RightButton && page.selectedItemLocked)
                page.onMouseHold(mouse.x, mouse.y)
        }
    }

    Rectangle {
        id: selection
        objectName: "selectionBox"
        z: 101
        x: page.selection_box.x
        y: page.selection_box.y
        width: page.selection_box.width
        height: page.selection_box.height
        visible: page.arranging && width > 0
        color: "transparent"
        border.color: "green"
        border.width: 3

        // The kind's name, clear of the item's caption at its top: above
        // the box, below it where the page has no room above, and inside at
        // the bottom (over the menu button) only where it has room on
        // neither side; kept within the page.
        Text {
            objectName: "selectionName"
            readonly property real below: menuButton.visible && menuButton.small
                                          ? menuButton.y + menuButton.height + 2 : selection.height + 2
            readonly property real insideBottom: menuButton.visible && !menuButton.small
                                                 ? menuButton.y - 2 : selection.height - 4
            readonly property bool fitsAbove: height + 2 <= selection.y
            readonly property bool fitsBelow: selection.y + below + height <= page.height
            x: fitsAbove || fitsBelow ? Math.max(-selection.x, Math.min(0, page.width - selection.x - width)) : 4
            y: fitsAbove ? -height - 2 : fitsBelow ? below : insideBottom - height
            text: page.selection_name
            color: "green"
            font.pointSize: 10
            style: Text.Outline
            styleColor: "white"
        }

        // Where a press moves the item, and where it resizes it.
        Image {
            objectName: "moveArrows"
            anchors.centerIn: parent
            visible: !page.selectedItemLocked
            source: "qrc:/movearrows.png"
        }

        Image {
            objectName: "resizeCorner"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 3
            visible: !page.selectedItemLocked
            source: "qrc:/resizecorner.png"
        }

        Image {
            id: menuButton
            readonly property bool small: selection.width < 100 || selection.height < 100
            visible: page.touchInterface
            width: 32
            height: 32
            x: small && selection.x > 0 ? -10 - width : 3
            y: small ? selection.height + 10 : selection.height - height - 3
            source: "qrc:/MarkToolPopup.png"
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    const centre = menuButton.mapToItem(page, menuButton.width / 2, menuButton.height / 2)
                    page.rightMouseDown(centre.x, centre.y)
                }
            }
        }
    }
}
