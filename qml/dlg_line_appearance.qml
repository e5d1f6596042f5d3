import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import com.veltrope.vt

// The line picker: a grid of 30 colours (12 full hues, 12 dark ones, six
// greys) and, unless the style is negative (colour only), opacity,
// thickness and style.
CDlg_line_appearance {
    id: dialog

    anchors.fill: parent

    VTDialogFixedSize {
        id: frame
        title: dialog.title

        onAccepted: {
            dialog.line_style = styleCombo.currentIndex
            dialog.line_thickness = thicknessSlider.value
            dialog.line_opacity = opacitySlider.value
        }

        ColourGrid {
            dialog: dialog
            colours: {
                let list = []
                for (let i = 0; i < 12; ++i)
                    list.push(Qt.hsla(i / 12, 1, 0.5, 1))
                for (let i = 0; i < 12; ++i)
                    list.push(Qt.hsla(i / 12, 1, 0.25, 1))
                for (let i = 0; i < 6; ++i)
                    list.push(Qt.hsla(0, 0, i / 6, 1))
                return list
            }
        }
        ColumnLayout {
            objectName: "lineControls"
            visible: dialog.line_style >= 0
            width: parent ? parent.width : implicitWidth

            RowLayout {
                Label { text: "Faint" }
                Item { Layout.fillWidth: true }
                Label { text: "Opaque" }
            }
            Slider {
                id: opacitySlider
                objectName: "opacitySlider"
                Layout.fillWidth: true
                from: 0
                to: 1
                value: dialog.line_opacity
            }
            RowLayout {
                Label { text: "Thin" }
                Item { Layout.fillWidth: true }
                Label { text: "Thick" }
            }
            Slider {
                id: thicknessSlider
                objectName: "thicknessSlider"
                Layout.fillWidth: true
                from: 1
                to: 12
                value: dialog.line_thickness
            }
            RowLayout {
                Label { text: "Style: " }
                ComboBox {
                    id: styleCombo
                    objectName: "styleCombo"
                    Layout.preferredWidth: 150
                    model: ["Solid", "Dash", "Dot", "Dash-Dot", "Dash-Dot-Dot"]
                    currentIndex: dialog.line_style
                }
            }
        }
    }
}
