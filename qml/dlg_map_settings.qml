import QtQuick
import QtQuick.Controls
import com.veltrope.vt

// The map settings; the check boxes are written when accepted.
CDlg_map_settings {
    id: dialog

    anchors.fill: parent

    VTDialogFixedSize {
        title: "Map Settings"
        help: "mapSettings"

        // Every write notifies all the settings, which sets the boxes back
        // to them: the boxes are read first.
        onAccepted: {
            const chosen = [zoomingBox.checked, scaleBarBox.checked, downloadBox.checked, buttonsBox.checked]
            dialog.change_scale_by_zooming = chosen[0]
            dialog.show_scalebar = chosen[1]
            dialog.automatic_download = chosen[2]
            dialog.use_hardware_buttons = chosen[3]
        }

        CheckBox {
            id: zoomingBox
            objectName: "zoomingBox"
            text: "Change map scale by zooming"
            checked: dialog.change_scale_by_zooming
        }
        CheckBox {
            id: scaleBarBox
            objectName: "scaleBarBox"
            text: "Show scale bar"
            checked: dialog.show_scalebar
        }
        CheckBox {
            id: downloadBox
            objectName: "downloadBox"
            text: "Automatic download"
            checked: dialog.automatic_download
        }
        CheckBox {
            id: buttonsBox
            text: "Use Volume buttons for Zoom"
            visible: dialog.has_hardware_buttons
            checked: dialog.use_hardware_buttons
        }
    }
}
