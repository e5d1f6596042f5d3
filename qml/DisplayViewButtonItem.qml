import QtQuick
import QtQuick.Controls.Material
import com.veltrope.vt

// A display item that is a button. It shows and fades with the page's
// on-screen controls. Its label shows whole, beside the icon where there is
// room for it, else under it, else not at all. Buttons standing in one
// column (the same left edge and width, as a toolbar) decide alike: each
// makes room for the widest label among them.
DisplayViewButton {
    id: item

    // The widest label of the buttons in this one's column, its own included.
    readonly property real roomWidth: {
        let widest = labelFont.advanceWidth(item.label)
        const siblings = item.parent ? item.parent.children : []
        for (let i = 0; i < siblings.length; ++i) {
            const other = siblings[i]
            if (other !== item && other instanceof DisplayViewButton && other.x === item.x
                    && other.width === item.width)
                widest = Math.max(widest, labelFont.advanceWidth(other.label))
        }
        return widest
    }

    FontMetrics {
        id: labelFont
        font: button.font
    }

    RoundButton {
        id: button
        objectName: "button"
        // The keys stay with the page's chart.
        focusPolicy: Qt.NoFocus

        readonly property real besideSpacing: 6
        readonly property bool fitsBeside: item.roomWidth + item.iconWidth + besideSpacing <= availableWidth
        readonly property bool fitsUnder: item.roomWidth <= availableWidth
                                          && icon.height + labelFont.height <= availableHeight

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
        // Under the icon the label sits close to it.
        spacing: display === AbstractButton.TextUnderIcon ? 0 : besideSpacing
        display: fitsBeside ? AbstractButton.TextBesideIcon
                            : fitsUnder ? AbstractButton.TextUnderIcon : AbstractButton.IconOnly
        Material.foreground: item.color.valid ? item.color : item.Material.foreground
        onClicked: item.onClicked()
    }
}
