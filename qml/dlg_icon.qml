import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import com.veltrope.vt

// The icon picker: a grid of 25 colours (12 full hues, 12 pale ones, one
// grey) and the icon list with the icon drawn in the chosen colour.
CDlg_icon {
    id: dialog

    anchors.fill: parent

    VTDialogFixedSize {
        id: frame
        title: "Change Icon"

        onAccepted: dialog.icon_index = iconCombo.currentIndex

        ColourGrid {
            dialog: dialog
            colours: {
                let list = []
                for (let i = 0; i < 12; ++i)
                    list.push(Qt.hsla(i / 12, 1, 0.5, 1))
                for (let i = 0; i < 12; ++i)
                    list.push(Qt.hsla(i / 12, 0.5, 0.5, 1))
                list.push(Qt.hsla(0, 0, 0.5, 1))
                return list
            }
        }
        RowLayout {
            CPaintedIcon {
                objectName: "iconPreview"
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
                iconName: dialog.icon_list[iconCombo.currentIndex] || ""
                iconColor: dialog.selectedColor
            }
            ComboBox {
                id: iconCombo
                objectName: "iconCombo"
                Layout.preferredWidth: 150
                model: dialog.icon_labels
                currentIndex: dialog.icon_index
            }
        }
    }
}
