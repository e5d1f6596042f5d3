import QtQuick
import QtQuick.Controls
import com.veltrope.vt

// The pages list on the resizable frame: the tree of screens, pages,
// layers and items. A click, right click or long press on a row opens the
// row's menu; the menu button opens the layout menu.
CDlg_pages_list {
    id: dialog

    anchors.fill: parent

    VTDialogVariableSize {
        id: frame
        title: "Pages List"
        help: "gettingStarted_pages"
        showAcceptButton: false
        showMenuButton: true
        margins: 2
        dlgWidth: Math.min(350, safeArea.width)
        dlgHeight: Math.min(700, safeArea.height)
        onMenuButtonClicked: (button) => dialog.menuButtonClicked(button)

        CustomTreeView {
            id: tree
            objectName: "pagesTree"
            anchors.fill: parent
            model: treeModel
        }

        CTreeModel {
            id: treeModel
            objectName: "pagesModel"
            onClickedItem: (index, item) => dialog.itemSelected(index, item)
            onRightClickedItem: (index, item) => dialog.itemSelected(index, item)
        }
    }
}
