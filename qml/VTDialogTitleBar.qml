import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The title bar of the dialog frames, in the primary colour: the back
// button, the title, the help, menu, accept and close buttons, each shown
// as its property says. Dragging the bar (not its buttons) reports the
// distance from the press in the coordinates of `dragSpace`.
Rectangle {
    id: bar

    property string title
    property string help
    property bool showRejectButton
    property bool showAcceptButton
    property bool showMenuButton: false
    property bool showCloseButton
    property Item dragSpace

    signal backClicked()
    signal helpClicked()
    signal menuClicked(Item button)
    signal acceptClicked()
    signal closeClicked()
    signal dragStarted()
    signal dragged(real dx, real dy)

    height: 40
    color: Material.primary

    MouseArea {
        property point pressedAt
        property bool dragging: false

        anchors.fill: parent
        onPressed: (mouse) => {
            pressedAt = mapToItem(bar.dragSpace, mouse.x, mouse.y)
            dragging = false
        }
        onPositionChanged: (mouse) => {
            const at = mapToItem(bar.dragSpace, mouse.x, mouse.y)
            if (!dragging) {
                dragging = true
                bar.dragStarted()
            }
            bar.dragged(at.x - pressedAt.x, at.y - pressedAt.y)
        }
    }

    Row {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        spacing: 4

        Image {
            objectName: "dlgBackButton"
            visible: bar.showRejectButton
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            sourceSize: Qt.size(32, 32)
            source: backArea.containsMouse ? "qrc:/Rounded_Button_Arrow_Left_Red_n.svg"
                                           : "qrc:/Rounded_Arrow_Left_white_n.svg"
            MouseArea {
                id: backArea
                anchors.fill: parent
                hoverEnabled: true
                onClicked: bar.backClicked()
            }
        }

        Label {
            objectName: "dlgTitle"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - x - buttons.width - parent.rightPadding
            leftPadding: bar.showRejectButton ? 0 : 8
            text: bar.title
            color: "white"
            font.bold: true
            elide: Text.ElideRight
        }

        Row {
            id: buttons
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4

            Image {
                objectName: "dlgHelpButton"
                visible: bar.help !== ""
                width: 32
                height: 32
                sourceSize: Qt.size(32, 32)
                source: "qrc:/Help.svg"
                MouseArea {
                    anchors.fill: parent
                    onClicked: bar.helpClicked()
                }
            }
            Image {
                id: menuButton
                objectName: "dlgMenuButton"
                visible: bar.showMenuButton
                width: 32
                height: 32
                sourceSize: Qt.size(32, 32)
                source: "qrc:/menubutton.svg"
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onClicked: bar.menuClicked(menuButton)
                }
            }
            Rectangle {
                objectName: "dlgAcceptButton"
                visible: bar.showAcceptButton
                width: 32
                height: 32
                radius: 16
                color: Material.accent
                Image {
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    sourceSize: Qt.size(24, 24)
                    source: "qrc:/checkmark.svg"
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: bar.acceptClicked()
                }
            }
            Image {
                objectName: "dlgCloseButton"
                visible: bar.showCloseButton
                width: 24
                height: 24
                sourceSize: Qt.size(24, 24)
                source: "qrc:/red_x.svg"
                MouseArea {
                    anchors.fill: parent
                    onClicked: bar.closeClicked()
                }
            }
        }
    }
}
