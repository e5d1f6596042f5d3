import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import com.veltrope.vt

// The display settings. The theme, brightness and time-out take effect as
// they are chosen, and go back when the dialog is rejected (back button,
// Escape); the check boxes are written when accepted.
CDlg_display_settings {
    id: dialog

    // The time-out's slider position, 0 to 1, for a time-out in ms.
    function timeoutPosition(ms) {
        if (ms < 5000)
            return 0
        if (ms < 10000)
            return 0.2
        if (ms < 30000)
            return 0.4
        if (ms < 60000)
            return 0.6
        if (ms < 120000)
            return 0.7
        if (ms < 1000000)
            return 0.8
        return 1.0
    }
    // The time-out in ms for a slider position; the last step is never.
    function timeoutAt(position) {
        if (position < 0.1)
            return 3000
        if (position < 0.3)
            return 5000
        if (position < 0.5)
            return 10000
        if (position < 0.7)
            return 30000
        if (position < 0.8)
            return 60000
        if (position < 0.9)
            return 120000
        return 2147483647
    }

    anchors.fill: parent

    VTDialogFixedSize {
        id: frame
        title: "Display Settings"
        help: "display"

        Component.onCompleted: {
            brightnessSlider.value = dialog.brightness
            timeoutSlider.value = dialog.timeoutPosition(dialog.uiTimeout)
        }
        onAccepted: {
            dialog.keepAlive = keepAliveBox.checked
            dialog.fullScreen = fullScreenBox.checked
            dialog.showWhenLocked = lockedBox.checked
        }

        RowLayout {
            Label { text: "Appearance: " }
            ComboBox {
                objectName: "themeCombo"
                model: ["Light", "Dark", "System"]
                currentIndex: dialog.theme
                onActivated: (index) => dialog.theme = index
            }
        }
        Label { text: "Brightness" }
        Slider {
            id: brightnessSlider
            objectName: "brightnessSlider"
            width: 250
            from: 0.05
            to: 1
            onMoved: dialog.brightness = value
        }
        Label {
            text: "Backlight"
            visible: dialog.backlight >= 0
        }
        Slider {
            objectName: "backlightSlider"
            width: 250
            from: 0
            to: 1
            value: Math.max(0, dialog.backlight)
            visible: dialog.backlight >= 0
        }
        RowLayout {
            Label { text: "Hide controls after:" }
            Label {
                objectName: "timeoutLabel"
                text: dialog.uiTimeout > 120000 ? "Never" : (dialog.uiTimeout / 1000).toFixed(0) + "s"
            }
        }
        Slider {
            id: timeoutSlider
            objectName: "timeoutSlider"
            width: 250
            from: 0
            to: 1
            onMoved: dialog.uiTimeout = dialog.timeoutAt(value)
        }
        CheckBox {
            id: keepAliveBox
            objectName: "keepAliveBox"
            text: "Keep screen on"
            visible: dialog.hasKeepAlive
            checked: dialog.keepAlive
        }
        CheckBox {
            id: fullScreenBox
            objectName: "fullScreenBox"
            text: "Full Screen"
            visible: dialog.hasFullScreen
            checked: dialog.fullScreen
        }
        CheckBox {
            id: lockedBox
            objectName: "showWhenLockedBox"
            text: "Show When Locked"
            visible: dialog.canShowWhenLocked
            checked: dialog.showWhenLocked
        }
    }
}
