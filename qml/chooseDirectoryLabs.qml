import QtQuick
import QtQuick.Dialogs
import com.veltrope.vt

// The folder chooser: Qt Quick's folder dialog, open from the start in the
// remembered folder. Accepted, the folder goes to choose; cancelled, the
// dialog closes with 1.
CDlgChooseFolder {
    id: dialog

    Component.onCompleted: folderDialog.open()
    // No frame collapses: the dialog goes as soon as it closes.
    onRemoveDialog: dialog.destroyDialog()

    FolderDialog {
        id: folderDialog
        objectName: "folderDialog"
        modality: Qt.WindowModal
        currentFolder: dialog.directory
        onAccepted: dialog.choose(folderDialog.selectedFolder)
        onRejected: dialog.closeDialog(1)
    }
}
