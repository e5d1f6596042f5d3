import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtQuick.Window
import Qt.labs.settings
import com.veltrope.vt

ApplicationWindow {
    id: mainWindow

    // 0 light, 1 dark, 2 as the system; kept in the window's settings.
    property alias material_theme: settings.theme
    // The on-screen controls fade out after a while without interaction.
    property real controlOpacity: 1.0
    property real unlockOpacity: 0.0
    property int fadeTime: 200
    property bool inactivityTimeoutEnabled: true
    property bool locked: false
    property bool transitionInProgress: false
    property Item currentPage: dv_page1
    readonly property bool controlsVisible: controlOpacity > 0.1

    // Room for every dialog and for a menu's entries to scroll in.
    minimumWidth: 360
    minimumHeight: 360
    visible: true
    visibility: theApp.fullScreen ? Window.FullScreen : Window.AutomaticVisibility
    title: "Ostrel"
    font.pixelSize: 15
    font.capitalization: Font.MixedCase
    Material.theme: material_theme === 0 ? Material.Light : material_theme === 1 ? Material.Dark : Material.System

    Behavior on controlOpacity {
        NumberAnimation { duration: mainWindow.fadeTime }
    }
    Behavior on unlockOpacity {
        NumberAnimation { duration: mainWindow.fadeTime }
    }

    onWidthChanged: theApp.widthOrHeightChanged()
    onHeightChanged: theApp.widthOrHeightChanged()
    onActiveFocusItemChanged: {
        if (activeFocusItem === contentItem.parent)
            contentItem.forceActiveFocus()
    }
    // The open dialogs' edits are kept first; the window may stay to ask.
    onClosing: (close) => {
        close.accepted = dialogEdits.readyToClose()
        if (close.accepted)
            storePlacement()
    }

    // Shows the controls (or, while locked, the Unlock button) and restarts
    // the time after which they fade.
    function interaction() {
        fadeTime = 200
        if (locked) {
            unlockOpacity = 1.0
            controlOpacity = 0.0
        } else {
            controlOpacity = 1.0
            unlockOpacity = 0.0
        }
        if (inactivityTimeoutEnabled)
            interactionTimer.restart()
    }

    function restorePlacement() {
        if (theApp.fullScreen)
            return
        const availableWidth = Screen.desktopAvailableWidth
        const availableHeight = Screen.desktopAvailableHeight
        if (settings.w > 0 && settings.desktopAvailableWidth === availableWidth
                && settings.desktopAvailableHeight === availableHeight) {
            width = Math.min(settings.w < 640 ? 1024 : settings.w, availableWidth)
            height = Math.min(settings.h < 480 ? 768 : settings.h, availableHeight)
            x = settings.x
            y = settings.y
        } else {
            width = Math.min(1024, availableWidth)
            height = Math.min(768, availableHeight)
            x = (availableWidth - width) / 2
            y = (availableHeight - height) / 2
        }
    }

    function storePlacement() {
        settings.windowMaximized = visibility === Window.Maximized
        if (visibility !== Window.Windowed)
            return
        settings.x = x
        settings.y = y
        settings.w = width
        settings.h = height
        settings.desktopAvailableWidth = Screen.desktopAvailableWidth
        settings.desktopAvailableHeight = Screen.desktopAvailableHeight
    }

    Component.onCompleted: {
        restorePlacement()
        if (settings.windowMaximized && !theApp.fullScreen)
            showMaximized()
        interaction()
        theApp.attachCurrentPageToItem(dv_page1, dv_page2)
    }

    Settings {
        id: settings
        property int x: 0
        property int y: 0
        property int w: 0
        property int h: 0
        property int theme: 2
        property int desktopAvailableWidth: 0
        property int desktopAvailableHeight: 0
        property alias uiTimeout: theApp.uiControlsTimeout_ms
        property bool windowMaximized: false
    }

    CVeltropeAppModel {
        id: theApp
        objectName: "theApp"
        darkTheme: mainWindow.Material.theme === Material.Dark

        onTransition: (old_item, new_item, slide_direction) => {
            new_item.x = mainWindow.width * slide_direction
            animationOf(new_item).to = 0
            animationOf(old_item).to = -mainWindow.width * slide_direction
            animationOf(new_item).restart()
            animationOf(old_item).restart()
            mainWindow.transitionInProgress = true
            mainWindow.currentPage = new_item
        }
        onSetInteractive: mainWindow.interaction()
        onStatusTextChanged: {
            if (statusText !== "")
                statusTimer.restart()
            else
                statusTimer.stop()
        }
        onEnableInactivityTimeout: (enable_timeout) => {
            mainWindow.inactivityTimeoutEnabled = enable_timeout
            if (enable_timeout) {
                interactionTimer.restart()
                pageScope.forceActiveFocus()
            } else {
                mainWindow.interaction()
                interactionTimer.stop()
            }
        }
        onScreenLocked: {
            mainWindow.locked = true
            mainWindow.interaction()
        }

        function animationOf(item) {
            return item === dv_page1 ? slide1 : slide2
        }
    }

    Timer {
        id: interactionTimer
        interval: theApp.uiControlsTimeout_ms
        onTriggered: {
            if (!mainWindow.inactivityTimeoutEnabled)
                return
            mainWindow.fadeTime = 3000
            mainWindow.controlOpacity = 0.0
            mainWindow.unlockOpacity = 0.0
        }
    }

    Rectangle {
        anchors.fill: parent
        color: mainWindow.Material.background
        Rectangle {
            anchors.fill: parent
            color: "#40808080"
        }
    }

    FocusScope {
        id: pageScope
        objectName: "pageScope"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: controlBar.bottom
        anchors.bottom: parent.bottom
        focus: true

        Keys.onPressed: (event) => {
            if (mainWindow.transitionInProgress)
                return
            if (event.key === Qt.Key_PageDown || event.key === Qt.Key_MediaNext) {
                theApp.nextPage()
                event.accepted = true
            } else if (event.key === Qt.Key_PageUp || event.key === Qt.Key_MediaPrevious) {
                theApp.previousPage()
                event.accepted = true
            } else if (event.key === Qt.Key_Q && !theApp.showDoneButton) {
                if (!event.isAutoRepeat)
                    theApp.onMenuButtonClicked(menuButton)
                event.accepted = true
            } else if (event.key === Qt.Key_L && !theApp.showDoneButton) {
                if (!event.isAutoRepeat)
                    theApp.showOverlaysList(overlaysButton)
                event.accepted = true
            }
        }

        DisplayViewPage {
            id: dv_page1
            objectName: "dv_page1"
            width: pageScope.width
            height: pageScope.height
            interactive_controls_visible: mainWindow.controlsVisible
            interactive_control_opacity: mainWindow.controlOpacity

            NumberAnimation {
                id: slide1
                target: dv_page1
                property: "x"
                duration: 200
                onFinished: {
                    if (dv_page1.x !== 0)
                        theApp.detachItem(dv_page1)
                    else
                        dv_page1.animationFinished()
                    mainWindow.transitionInProgress = false
                    mainWindow.interaction()
                }
            }
        }

        DisplayViewPage {
            id: dv_page2
            objectName: "dv_page2"
            x: -mainWindow.width
            width: pageScope.width
            height: pageScope.height
            interactive_controls_visible: mainWindow.controlsVisible
            interactive_control_opacity: mainWindow.controlOpacity

            NumberAnimation {
                id: slide2
                target: dv_page2
                property: "x"
                duration: 200
                onFinished: {
                    if (dv_page2.x !== 0)
                        theApp.detachItem(dv_page2)
                    else
                        dv_page2.animationFinished()
                }
            }
        }
    }

    // A button of the control bar; a right or task-button click acts as a
    // click.
    component EdgeButton: RoundButton {
        id: edgeButton
        signal activated()
        flat: true
        // The keys stay with the pages.
        focusPolicy: Qt.NoFocus
        icon.width: 32
        icon.height: 32
        icon.color: "transparent"
        opacity: mainWindow.controlOpacity * (hovered ? 0.9 : 0.8)
        onClicked: activated()
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.RightButton | Qt.TaskButton
            onClicked: edgeButton.activated()
        }
    }

    // The bar of on-screen controls above the pages: the pages' items keep
    // clear of it, and its background keeps every control readable on any
    // page. Its row keeps the controls clear of each other. None of them
    // takes the focus: the keys stay with the pages.
    Rectangle {
        id: controlBar
        objectName: "controlBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: controlRow.implicitHeight + controlRow.anchors.topMargin
        color: mainWindow.Material.background

        RowLayout {
            id: controlRow
            anchors.fill: parent
            anchors.leftMargin: 4 + Math.max(mainWindow.currentPage.safeAreaLeft, mainWindow.currentPage.safeAreaTopLeft)
            anchors.rightMargin: 4 + Math.max(mainWindow.currentPage.safeAreaRight, mainWindow.currentPage.safeAreaTopRight)
            anchors.topMargin: mainWindow.currentPage.safeAreaTop
            spacing: 4

            EdgeButton {
                id: menuButton
                objectName: "menuButton"
                icon.source: "qrc:/menubutton.svg"
                icon.color: mainWindow.Material.foreground
                visible: !theApp.showDoneButton
                onActivated: theApp.onMenuButtonClicked(menuButton)
            }

            Button {
                id: doneButton
                objectName: "doneButton"
                focusPolicy: Qt.NoFocus
                text: "Done"
                visible: theApp.showDoneButton
                opacity: mainWindow.controlOpacity * (hovered ? 0.9 : 0.8)
                onClicked: theApp.onDoneButton()
            }

            RoundButton {
                id: previousButton
                objectName: "previousButton"
                focusPolicy: Qt.NoFocus
                text: "<<"
                visible: theApp.hasPages
                enabled: !mainWindow.transitionInProgress
                opacity: mainWindow.controlOpacity * (hovered ? 0.9 : 0.7)
                onClicked: theApp.previousPage()
            }

            RoundButton {
                id: nextButton
                objectName: "nextButton"
                focusPolicy: Qt.NoFocus
                text: ">>"
                visible: theApp.hasPages
                enabled: !mainWindow.transitionInProgress
                opacity: mainWindow.controlOpacity * (hovered ? 0.9 : 0.7)
                onClicked: theApp.nextPage()
            }

            // The status line, in the room between the buttons.
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                Rectangle {
                    id: statusPill
                    objectName: "statusPill"
                    visible: theApp.statusText !== ""
                    color: "#C0C0C0C0"
                    radius: 6
                    anchors.centerIn: parent
                    width: Math.min(statusLabel.implicitWidth + 30, parent.width)
                    height: Math.max(24, statusLabel.implicitHeight + 6)

                    Label {
                        id: statusLabel
                        anchors.left: parent.left
                        anchors.right: statusClose.left
                        anchors.leftMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
                        color: "black"
                        text: theApp.statusText
                    }
                    Image {
                        id: statusClose
                        objectName: "statusClose"
                        source: "qrc:/red_x.svg"
                        sourceSize: Qt.size(16, 16)
                        width: 16
                        height: 16
                        visible: mainWindow.controlsVisible
                        anchors.right: parent.right
                        anchors.rightMargin: 4
                        anchors.verticalCenter: parent.verticalCenter
                        MouseArea {
                            anchors.fill: parent
                            anchors.margins: -4
                            onClicked: theApp.clearStatusText()
                        }
                    }
                }
            }

            Button {
                id: pagesButton
                objectName: "pagesButton"
                focusPolicy: Qt.NoFocus
                text: "Pages"
                visible: mainWindow.currentPage.arranging
                opacity: mainWindow.controlOpacity * (hovered ? 0.9 : 0.8)
                onClicked: theApp.onPagesButton(pagesButton)
            }

            EdgeButton {
                id: overlaysButton
                objectName: "overlaysButton"
                icon.source: "qrc:/Overlays.png"
                visible: !mainWindow.currentPage.arranging && !mainWindow.locked
                onActivated: theApp.onOverlaysButtonClicked(overlaysButton)
            }
        }
    }

    // A status text goes after this time (the close button takes it at once).
    Timer {
        id: statusTimer
        objectName: "statusTimer"
        interval: 10000
        onTriggered: theApp.clearStatusText()
    }
    AppBusy {
        objectName: "appBusy"
        anchors.centerIn: parent
        running: theApp.appBusy
        text: theApp.busyText
    }

    // Dialogs and pop-ups are parented here.
    FocusScope {
        id: dlgParent
        objectName: "dlgParent"
        anchors.fill: parent
    }
    CDialogEditsOnClose {
        id: dialogEdits
        dialogs: dlgParent
    }
    // One action per key press, however the window system sends a held
    // key's repeats; while locked no key reaches anything.
    CKeyPresses {
        objectName: "keyPresses"
        window: mainWindow
        locked: mainWindow.locked
    }

    Rectangle {
        objectName: "dimmer"
        anchors.fill: parent
        color: "black"
        opacity: theApp.screenDimmer
        visible: theApp.screenDimmer > 0
    }

    // Every press counts as interaction; while locked, presses, wheel turns
    // and touches reach nothing below.
    MouseArea {
        objectName: "pressWatcher"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onPressed: (mouse) => {
            mainWindow.interaction()
            mouse.accepted = mainWindow.locked
        }
        onWheel: (wheel) => { wheel.accepted = mainWindow.locked }
    }
    MultiPointTouchArea {
        anchors.fill: parent
        enabled: mainWindow.locked
        visible: mainWindow.locked
        mouseEnabled: false
        onPressed: mainWindow.interaction()
    }

    DelayButton {
        id: unlockButton
        objectName: "unlockButton"
        // The keys stay with the pages.
        focusPolicy: Qt.NoFocus
        text: "Unlock"
        delay: 500
        visible: mainWindow.locked
        opacity: mainWindow.unlockOpacity
        anchors.right: controlBar.right
        anchors.verticalCenter: controlBar.verticalCenter
        anchors.rightMargin: 10
        onActivated: {
            mainWindow.locked = false
            checked = false
            mainWindow.interaction()
        }
    }
}
