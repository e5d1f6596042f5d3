import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import com.veltrope.vt

// The details of a map (or of the maps of a folder row): what it is, where
// it lies and its size, with its bulk download, the outlines of its
// downloaded chunks and its deletion.
CDlg_map_details {
    id: dialog

    anchors.fill: parent

    VTDialogFixedSize {
        id: frame
        title: "Map Details"
        showAcceptButton: false
        showRejectButton: false
        showCloseButton: true

        Label {
            objectName: "details"
            width: 300
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: dialog.details
        }
        Label {
            objectName: "path"
            width: 300
            wrapMode: Text.WrapAnywhere
            textFormat: Text.PlainText
            text: dialog.path
        }
        Label {
            objectName: "sizeOnDisk"
            textFormat: Text.PlainText
            text: dialog.sizeOnDisk
        }
        Button {
            id: bulkButton
            objectName: "bulkDownload"
            text: "Bulk Download"
            visible: dialog.bulkDownloadVisible
            onClicked: dialog.bulkDownload(bulkButton)
        }
        Button {
            objectName: "chunkStatus"
            text: "Chunk Download Status"
            visible: dialog.chunkStatusVisible
            onClicked: dialog.showChunks()
        }
        Button {
            id: deleteButton
            objectName: "deleteMaps"
            text: "Delete Map(s)"
            visible: dialog.deleteVisible
            highlighted: true
            onClicked: dialog.deleteMaps(deleteButton)
        }
    }
}
