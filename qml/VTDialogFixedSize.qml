import QtQuick
import QtQuick.Controls

// The frame of a dialog sized by its contents (see VTDialogFrame): the
// contents scroll in "dlgFocusScope", at least as wide as the smaller of
// 300 and the safe area, with the footer below them at the right.
VTDialogFrame {
    id: frame
    objectName: "dlgFixedSize"

    default property alias contents: column.data
    property alias footer: footerRow.data
    readonly property real footerSpace: footerRow.implicitHeight > 0 ? footerRow.implicitHeight + 8 : 0

    dlgWidth: Math.min(Math.max(scroll.implicitWidth, footerRow.implicitWidth) + 2 * margins, safeArea.width)
    dlgHeight: Math.min(scroll.implicitHeight + footerSpace + 2 * margins + 2 + titleBarHeight, safeArea.height)

    bodyData: Item {
        anchors.fill: parent
        anchors.margins: frame.margins

        ScrollView {
            id: scroll
            objectName: "dlgFocusScope"
            focus: true
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: footerRow.top
            anchors.bottomMargin: frame.footerSpace - footerRow.implicitHeight
            implicitWidth: Math.max(Math.min(300, frame.safeArea.width - 2 * frame.margins), column.implicitWidth)
            implicitHeight: column.implicitHeight
            contentWidth: column.implicitWidth
            contentHeight: column.implicitHeight

            Column {
                id: column
                spacing: 8
            }
        }

        Row {
            id: footerRow
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            spacing: 8
        }
    }
}
