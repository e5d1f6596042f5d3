import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import com.veltrope.vt

// What both dialog frames share (VTDialogFixedSize, VTDialogVariableSize):
// over the whole window a grey veil that takes every press and wheel turn,
// the safe area ("safeArea") inside the page's unsafe border, and in it the
// box ("dlgbox") with the title bar above the frame's body (`bodyData`).
//
// The box grows out of the dialog's origin (collapsed: 20 x 20 around it)
// to dlgX, dlgY, dlgWidth x dlgHeight when setExpanded is called, and
// shrinks back when the dialog emits removeDialog; each change takes
// 250 ms, during which isTransitioning is true and the title bar and body
// hide. At the end of the collapse the dialog's destroyDialog is called.
// Dragging the title bar moves the box inside the safe area and marks the
// dialog's position changed. Back, close, Escape and Back reject (close
// code 1), accept, Return and Enter accept (0), each only while its button
// is shown (Escape and Back while the back or the close button is);
// otherwise the key goes on to the items below. An accept the dialog's
// fields refuse leaves it open as it is (CVTDialog::refusesAccept, which
// says why). A dialog closes once: what comes after the first accept or
// reject does nothing, and a key's auto-repeat neither accepts nor rejects
// (the main window's CKeyPresses marks every repeat, and lets none reach
// the dialog below once this one has gone). A dialog that accepts with
// a button of its own names it `defaultButton`: Return and Enter press it
// while it shows and is enabled. The keys come here from whichever control
// has the focus, except a text area of several lines and an open combo box
// list, which keep them (CVTDialog hands them over from buttons, check
// boxes and closed combo boxes, which would take them too).
Item {
    id: frame

    property string title: "Dialog"
    property bool showAcceptButton: true
    property bool showRejectButton: true
    property bool showMenuButton: false
    property bool showCloseButton: false
    property string help: ""
    property Item defaultButton: null
    property real margins: 15
    property bool isTransitioning: true
    property real dlgWidth
    property real dlgHeight
    property real dlgX: (safeArea.width - dlgWidth) / 2
    property real dlgY: (safeArea.height - dlgHeight) / 2
    property alias bodyData: body.data
    property alias boxRadius: box.radius
    readonly property alias titleBarHeight: titleBar.height
    readonly property alias safeArea: safeArea
    readonly property CVTDialog dialog: parent as CVTDialog

    signal accepted()
    signal rejected()
    signal menuButtonClicked(Item button)

    function setExpanded() {
        state = "expanded"
    }
    function accept() {
        if (dialog.closing || dialog.refusesAccept())
            return
        accepted()
        dialog.closeDialog(0)
    }
    function reject() {
        if (dialog.closing)
            return
        rejected()
        dialog.closeDialog(1)
    }
    // Keeps the moved box inside a safe area that changed size.
    function keepInside() {
        if (!dialog || !dialog.changedPosition)
            return
        dlgWidth = Math.min(dlgWidth, safeArea.width)
        dlgHeight = Math.min(dlgHeight, safeArea.height)
        dlgX = Math.max(0, Math.min(dlgX, safeArea.width - dlgWidth))
        dlgY = Math.max(0, Math.min(dlgY, safeArea.height - dlgHeight))
    }

    anchors.fill: parent

    Keys.onReturnPressed: (event) => frame.acceptKey(event)
    Keys.onEnterPressed: (event) => frame.acceptKey(event)
    Keys.onEscapePressed: (event) => frame.rejectKey(event)
    Keys.onBackPressed: (event) => frame.rejectKey(event)
    // Taken without an action: a repeat, or a key while the dialog closes.
    function spentKey(event) {
        return event.isAutoRepeat || (dialog !== null && dialog.closing)
    }
    function acceptKey(event) {
        if (spentKey(event))
            event.accepted = true
        else if (defaultButton && defaultButton.visible && defaultButton.enabled)
            defaultButton.clicked()
        else if (!defaultButton && showAcceptButton)
            accept()
        else
            event.accepted = false
    }
    function rejectKey(event) {
        if (spentKey(event))
            event.accepted = true
        else if (showRejectButton || showCloseButton)
            reject()
        else
            event.accepted = false
    }

    Connections {
        target: frame.dialog
        function onRemoveDialog() { frame.state = "" }
    }

    Rectangle {
        anchors.fill: parent
        color: "#808080"
        opacity: frame.state === "expanded" ? 0.5 : 0
        Behavior on opacity {
            NumberAnimation { duration: 250 }
        }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => wheel.accepted = true
    }

    Item {
        id: safeArea
        objectName: "safeArea"

        anchors.fill: parent
        anchors.leftMargin: frame.dialog ? frame.dialog.safeAreaLeft : 0
        anchors.topMargin: frame.dialog ? frame.dialog.safeAreaTop : 0
        anchors.rightMargin: frame.dialog ? frame.dialog.safeAreaRight : 0
        anchors.bottomMargin: frame.dialog ? frame.dialog.safeAreaBottom : 0
        onWidthChanged: frame.keepInside()
        onHeightChanged: frame.keepInside()

        Rectangle {
            id: box
            objectName: "dlgbox"

            x: (frame.dialog ? frame.dialog.origin.x : 0) - safeArea.x - 10
            y: (frame.dialog ? frame.dialog.origin.y : 0) - safeArea.y - 10
            width: 20
            height: 20
            opacity: 0
            radius: 5
            clip: true
            color: frame.Material.dialogColor
            border.width: 1
            border.color: frame.Material.foreground

            VTDialogTitleBar {
                id: titleBar
                objectName: "dlgTitleBar"
                width: parent.width
                visible: !frame.isTransitioning
                title: frame.title
                help: frame.help
                showRejectButton: frame.showRejectButton
                showAcceptButton: frame.showAcceptButton
                showMenuButton: frame.showMenuButton
                showCloseButton: frame.showCloseButton
                dragSpace: safeArea

                property real startX
                property real startY
                onDragStarted: {
                    startX = frame.dlgX
                    startY = frame.dlgY
                    frame.dialog.changedPosition = true
                }
                onDragged: (dx, dy) => {
                    frame.dlgX = Math.max(0, Math.min(startX + dx, safeArea.width - frame.dlgWidth))
                    frame.dlgY = Math.max(0, Math.min(startY + dy, safeArea.height - frame.dlgHeight))
                }
                onBackClicked: frame.reject()
                onCloseClicked: frame.reject()
                onAcceptClicked: frame.accept()
                onHelpClicked: frame.dialog.onHelp(frame.help)
                onMenuClicked: (button) => frame.menuButtonClicked(button)
            }

            Item {
                id: body
                anchors.fill: parent
                anchors.topMargin: titleBar.height
                visible: !frame.isTransitioning
            }
        }
    }

    states: State {
        name: "expanded"
        PropertyChanges {
            target: box
            x: frame.dlgX
            y: frame.dlgY
            width: frame.dlgWidth
            height: frame.dlgHeight
            opacity: 1
        }
    }

    transitions: [
        Transition {
            id: opening
            from: ""
            to: "expanded"
            NumberAnimation {
                properties: "x,y,width,height,opacity"
                duration: 250
            }
            onRunningChanged: frame.isTransitioning = opening.running || collapsing.running
        },
        // Also from a box still opening.
        Transition {
            id: collapsing
            from: "expanded"
            to: ""
            NumberAnimation {
                properties: "x,y,width,height,opacity"
                duration: 250
            }
            onRunningChanged: {
                frame.isTransitioning = opening.running || collapsing.running
                if (!running && frame.dialog)
                    frame.dialog.destroyDialog()
            }
        }
    ]
}
