import QtQuick
import QtQuick.Controls
import com.veltrope.vt

// The find place dialog on the resizable frame: the search field and, below
// it, the tree of what it found. Every change of the text searches again;
// Return or Down moves the focus to the list, where Return or a click
// chooses a row.
CDlgFindPlace {
    id: dialog

    anchors.fill: parent

    // The list takes the keys, its first row current.
    function focusResults() {
        tree.forceActiveFocus()
        if (!tree.currentIndex.valid && tree.rows > 0)
            tree.currentIndex = tree.viewIndex(0, 0)
    }

    VTDialogVariableSize {
        id: frame
        title: "Find Place"
        help: "gettingStarted_search"
        showAcceptButton: false
        dlgWidth: Math.min(350, safeArea.width)
        dlgHeight: Math.min(500, safeArea.height)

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
                    focus: true
                    placeholderText: "Place, Overlay or coordinates"
                    onTextChanged: dialog.onChangedSearch(text)
                    onAccepted: dialog.focusResults()
                    onEditingFinished: focus = false
                    Keys.onDownPressed: dialog.focusResults()
                }
            }

            CustomTreeView {
                id: tree
                objectName: "findPlaceTree"
                anchors.top: searchRow.bottom
                anchors.topMargin: 6
                anchors.bottom: parent.bottom
                width: parent.width
                model: treeModel
            }
        }

        CFindPlaceModel {
            id: treeModel
            objectName: "findPlaceModel"
            onClickedItem: (index, item) => dialog.itemSelected(index, item)
        }
    }
}
