import QtQuick
import QtQuick.Controls.Material
import com.veltrope.vt

// A display item that is a button. It shows and fades with the page's
// on-screen controls; its label shows beside the icon only where it fits
// whole.
DisplayViewButton {
    id: item

    TextMetrics {
        id: labelMetrics
        font: button.font
        text: item.label
    }

    RoundButton {
        id: button
        objectName: "button"
        width: item.width
        height: Math.min(item.height, 80)
        radius: Math.min(10, item.height / 10)
        visible: item.parent ? item.parent.interactive_controls_visible === true : false
        opacity: item.parent && item.parent.interactive_control_opacity !== undefined
            ? item.parent.interactive_control_opacity : 0
        text: item.label
        icon.source: item.icon
        icon.width: item.iconWidth
        icon.color: "transparent"
        display: labelMetrics.advanceWidth + item.iconWidth + spacing > availableWidth ? AbstractButton.IconOnly
                                                                                      : AbstractButton.TextBesideIcon
        Material.foreground: item.color.valid ? item.color : item.Material.foreground
        onClicked: item.onClicked()
    }
}
