import QtQuick
import QtQuick.Dialogs
import com.veltrope.vt

// The file chooser: Qt Quick's file dialog, opened by saveFile, openFile
// or openMultiFile in the start folder, with the suggested file when
// saving. Accepted, the chosen files go to `urls` and the dialog closes
// with 0; cancelled, it closes with 1.
CDlgQMLFileDialog {
    id: dialog

    onSaveFile: {
        fileDialog.fileMode = FileDialog.SaveFile
        fileDialog.currentFolder = dialog.directory
        fileDialog.selectedFile = dialog.filename
        fileDialog.defaultSuffix = dialog.extension
        fileDialog.open()
    }
    onOpenFile: {
        fileDialog.currentFolder = dialog.directory
        fileDialog.fileMode = FileDialog.OpenFile
        fileDialog.open()
    }
    onOpenMultiFile: {
        fileDialog.currentFolder = dialog.directory
        fileDialog.fileMode = FileDialog.OpenFiles
        fileDialog.open()
    }
    // No frame collapses: the dialog goes as soon as it closes.
    onRemoveDialog: dialog.destroyDialog()

    FileDialog {
        id: fileDialog
        objectName: "fileDialog"
        modality: Qt.WindowModal
        // Qt's own dialog says "Open" whatever the mode.
        acceptLabel: fileMode === FileDialog.SaveFile ? "Save" : "Open"
        nameFilters: dialog.nameFilters
        onAccepted: {
            dialog.urls = fileDialog.selectedFiles
            dialog.closeDialog(0)
        }
        onRejected: dialog.closeDialog(1)
    }
}
