import QtQuick
import QtQuick.Controls.Material

// The frame of a dialog the user can resize too (see VTDialogFrame): the
// contents fill "dlgFocusScope", the box less its margins and title bar.
// The handle at the lower right resizes the box from its upper left corner,
// at least 200 x 200 and never past the safe area, and marks the dialog's
// position changed.
VTDialogFrame {
    id: frame
    objectName: "dlgVariableSize"

    default property alias contents: scope.data
    property bool resizable: true

    dlgWidth: Math.min(scope.implicitWidth + 2 * margins, safeArea.width)
    dlgHeight: Math.min(scope.implicitHeight + 2 * margins + titleBarHeight, safeArea.height)
    boxRadius: dlgWidth >= safeArea.width && dlgHeight >= safeArea.height ? 0 : 6

    bodyData: [
        FocusScope {
            id: scope
            objectName: "dlgFocusScope"
            focus: true
            clip: true
            anchors.fill: parent
            anchors.margins: frame.margins
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        },
        Item {
            objectName: "dlgResizeHandle"
            visible: frame.resizable
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            width: 24
            height: 24

            // Three diagonal strokes.
            Repeater {
                model: 3
                Rectangle {
                    x: 6 + index * 5
                    y: 22 - index * 5
                    width: 2
                    height: 16 - index * 5 * 1.4
                    rotation: 45
                    transformOrigin: Item.Bottom
                    color: frame.Material.foreground
                }
            }

            MouseArea {
                property point pressedAt
                property real startWidth
                property real startHeight

                anchors.fill: parent
                cursorShape: Qt.SizeFDiagCursor
                onPressed: (mouse) => {
                    // The box's corner stays where it is: a box never moved
                    // would otherwise stay centred and grow away from the
                    // handle.
                    frame.dlgX = frame.dlgX
                    frame.dlgY = frame.dlgY
                    pressedAt = mapToItem(frame.safeArea, mouse.x, mouse.y)
                    startWidth = frame.dlgWidth
                    startHeight = frame.dlgHeight
                    frame.dialog.changedPosition = true
                }
                onPositionChanged: (mouse) => {
                    const at = mapToItem(frame.safeArea, mouse.x, mouse.y)
                    frame.dlgWidth = Math.min(Math.max(200, startWidth + at.x - pressedAt.x),
                                              frame.safeArea.width - frame.dlgX)
                    frame.dlgHeight = Math.min(Math.max(200, startHeight + at.y - pressedAt.y),
                                               frame.safeArea.height - frame.dlgY)
                }
            }
        }
    ]
}
