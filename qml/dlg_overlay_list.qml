import QtQuick
import QtQuick.Controls
import com.veltrope.vt

// The overlay list on the resizable frame: the search field and, below it,
// the tree of categories with the marks, routes and tracks. The menu
// button opens the list's menu; a right click or a long press on a row
// opens the row's menu.
CDlg_overlay_list {
    id: dialog

    anchors.fill: parent

    VTDialogVariableSize {
        id: frame
        title: "Overlay List"
        help: "overlaysList"
        showAcceptButton: false
        showMenuButton: true
        margins: 2
        dlgWidth: Math.min(500, safeArea.width)
        dlgHeight: Math.min(700, safeArea.height)
        onMenuButtonClicked: (button) => dialog.menuButtonClicked(button)

        Item {
            anchors.fill: parent

            Row {
                id: searchRow
                width: parent.width
                spacing: 6

                Image {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 24
                    height: 24
                    source: "qrc:/Search_Magnifying_Glass_n.svg"
                }
                TextFieldWithClearButton {
                    id: searchField
                    objectName: "searchField"
                    width: searchRow.width - 30
                    placeholderText: "Search overlays"
                    onTextChanged: dialog.onSearchChanged(text)
                    onAccepted: focus = false
                    onEditingFinished: focus = false
                }
            }

            CustomTreeView {
                id: tree
                objectName: "overlayTree"
                anchors.top: searchRow.bottom
                anchors.topMargin: 6
                anchors.bottom: parent.bottom
                width: parent.width
                model: treeModel
            }
        }

        CTreeModel {
            id: treeModel
            objectName: "overlayModel"
            onClickedItem: (index, item) => dialog.itemSelected(index, item)
            onDoubleClickedItem: (index, item) => dialog.itemDoubleClicked(index, item)
            onRightClickedItem: (index, item) => dialog.onRightClickedItem(index, item)
            onClickedCheckbox: (index) => dialog.onClickedCheckbox(index)
        }
    }
}
