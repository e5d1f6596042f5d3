import QtQuick
import QtQuick.Controls
import com.veltrope.vt

// What the mark, route and track dialogs share: notes, category, the
// flags, the dates and the buttons View, "Save as..." and Delete. `accept`
// writes the fields into the object; a dialog calls it from its own accept.
CDlg_edit_syncable {
    id: sync

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    function accept() {
        sync.category = categoryField.text
        sync.comment = notesField.text
        sync.is_visible = visibleBox.checked
        sync.is_locked = lockedBox.checked
        sync.do_not_sync = !syncableBox.checked
    }

    Column {
        id: column
        width: sync.width
        spacing: 8

        Label {
            visible: !sync.isTemplate
            text: "Notes: "
        }
        TextArea {
            id: notesField
            objectName: "notes"
            visible: !sync.isTemplate
            width: parent.width
            // Wrapping at words takes a time growing with the square of the
            // longest word; a word longer than any line wraps anywhere.
            wrapMode: /\S{1000}/.test(text) ? TextEdit.WrapAnywhere : TextEdit.Wrap
            text: sync.comment
        }
        Row {
            visible: !sync.isWaypoint
            spacing: 8
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: "Category: "
            }
            TextField {
                id: categoryField
                objectName: "category"
                width: column.width - x
                text: sync.category
            }
        }
        Row {
            visible: !sync.isWaypoint
            CheckBox {
                id: visibleBox
                objectName: "visible"
                visible: !sync.isTemplate
                text: "Visible"
                checked: sync.is_visible
            }
            CheckBox {
                id: lockedBox
                objectName: "locked"
                text: "Locked"
                checked: sync.is_locked
            }
            CheckBox {
                id: syncableBox
                objectName: "syncable"
                text: "Syncable"
                checked: !sync.do_not_sync
            }
        }
        Label {
            objectName: "created"
            visible: !sync.isWaypoint && !sync.isTemplate
            text: "Created: " + sync.created
        }
        Label {
            objectName: "modified"
            visible: !sync.isWaypoint && !sync.isTemplate
            text: "Modified: " + sync.modified
        }
        // Flat: a raised button's shadow needs shaders, which a
        // software-rendered window lacks.
        Row {
            visible: !sync.isTemplate
            spacing: 8
            Button {
                objectName: "view"
                flat: true
                text: "View"
                onClicked: sync.onView()
            }
            Button {
                objectName: "share"
                visible: !sync.isWaypoint
                flat: true
                text: sync.isMobile ? "Share" : "Save as..."
                onClicked: sync.onShare()
            }
            Button {
                id: deleteButton
                objectName: "delete"
                flat: true
                text: "Delete"
                onClicked: {
                    sync.is_locked = lockedBox.checked
                    sync.onDelete(deleteButton)
                }
            }
        }
    }
}
