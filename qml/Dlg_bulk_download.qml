import QtQuick
import QtQuick.Controls
import com.veltrope.vt

// Ways to download a chunked map in bulk: along or inside a route, or the
// whole map when its flags allow.
CDlg_bulk_download {
    id: dialog

    anchors.fill: parent

    VTDialogFixedSize {
        id: frame
        title: "Bulk Download"
        help: "downloadingMaps"
        showAcceptButton: false
        showRejectButton: false
        showCloseButton: true

        Label {
            width: 300
            wrapMode: Text.WordWrap
            font.bold: true
            text: "The best way to bulk download this map is to use the route operations menu."
        }
        Label {
            width: 300
            wrapMode: Text.WordWrap
            text: "You can download the area of map you need along a planned route, or you can use a route as an outline and download all the enclosed area of the map."
        }
        Label {
            width: 300
            wrapMode: Text.WordWrap
            visible: dialog.downloadWholeMapVisible
            text: "Many topo maps are extremely large (many GB). However, you may like to try downloading the whole map, by clicking the button below."
        }
        Button {
            id: wholeButton
            objectName: "downloadWholeMap"
            visible: dialog.downloadWholeMapVisible
            text: "Download whole map"
            onClicked: dialog.downloadWholeMap(wholeButton)
        }
        Label {
            width: 300
            wrapMode: Text.WordWrap
            visible: !dialog.downloadWholeMapVisible
            text: "This map has limited download options. Try downloading along a planned route."
        }
    }
}
