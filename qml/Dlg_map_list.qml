import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import com.veltrope.vt

// The map list on the resizable frame: where the maps come from (the
// device, the maps the account holds, the whole store), which area they
// cover (the view or everywhere), a search when everywhere, and the tree.
// A click on a row opens its map; its button opens its details.
CDlg_map_list {
    id: dialog

    anchors.fill: parent

    VTDialogVariableSize {
        id: frame
        title: "Map List"
        help: "mapList"
        showAcceptButton: false
        showMenuButton: true
        margins: 2
        dlgWidth: Math.min(600, safeArea.width)
        dlgHeight: Math.min(850, safeArea.height)
        onMenuButtonClicked: (button) => dialog.menuButtonClicked(button)

        readonly property bool wide: safeArea.width > 460

        Item {
            anchors.fill: parent

            Column {
                id: controls
                width: parent.width
                spacing: 4

                RowLayout {
                    width: parent.width
                    spacing: 10 + Math.max(0, width - 450) / 10

                    Label {
                        text: "Scope:"
                        visible: frame.safeArea.width > 545
                    }
                    Button {
                        objectName: "mapsOnDevice"
                        Layout.fillWidth: true
                        checkable: true
                        checked: !dialog.show_tolvane
                        font.bold: checked
                        text: frame.wide ? "Maps on Device" : "Maps on\nDevice"
                        onClicked: dialog.clickedMapsOnDevice()
                    }
                    Button {
                        objectName: "myOnlineMaps"
                        Layout.fillWidth: true
                        checkable: true
                        checked: dialog.show_tolvane && dialog.my_maps_only
                        font.bold: checked
                        text: frame.wide ? "My Online Maps" : "My Online\nMaps"
                        onClicked: dialog.clickedMyOnlineMaps()
                    }
                    Button {
                        objectName: "tolvane"
                        Layout.fillWidth: true
                        checkable: true
                        checked: dialog.show_tolvane && !dialog.my_maps_only
                        font.bold: checked
                        text: "Tolvane"
                        onClicked: dialog.clickedTolvane()
                    }
                }

                RowLayout {
                    width: parent.width
                    spacing: 10

                    Label { text: frame.wide ? "Maps Covering:" : "Covering:" }
                    Button {
                        objectName: "currentView"
                        Layout.fillWidth: true
                        checkable: true
                        checked: !dialog.showing_all
                        font.bold: checked
                        text: "Current View"
                        onClicked: dialog.clickedMapsAtView()
                    }
                    Button {
                        objectName: "everywhere"
                        Layout.fillWidth: true
                        checkable: true
                        checked: dialog.showing_all
                        font.bold: checked
                        text: "Everywhere"
                        onClicked: dialog.clickedMapsEverywhere()
                    }
                }

                RowLayout {
                    width: parent.width
                    visible: dialog.showing_all && (!dialog.my_maps_only || !dialog.show_tolvane)

                    TextField {
                        id: searchField
                        objectName: "searchField"
                        Layout.fillWidth: true
                        text: dialog.searchString
                        placeholderText: dialog.show_tolvane ? "Placename, Publisher or Keyword" : "Map Name"
                        onAccepted: if (searchButton.enabled) searchButton.clicked()
                        // A held key searches once: its repeats ask the store nothing more.
                        Keys.onReturnPressed: (event) => event.accepted = event.isAutoRepeat
                        Keys.onEnterPressed: (event) => event.accepted = event.isAutoRepeat
                        onTextChanged: if (text.length === 0) dialog.clickedSearch("")
                    }
                    Button {
                        text: " \u2716 "
                        onClicked: searchField.text = ""
                    }
                    Button {
                        id: searchButton
                        objectName: "searchButton"
                        text: "Search"
                        enabled: searchField.text.length > 2
                        onClicked: dialog.clickedSearch(searchField.text)
                    }
                }
            }

            CustomTreeView {
                id: tree
                objectName: "mapTree"
                anchors.top: controls.bottom
                anchors.topMargin: 4
                anchors.bottom: parent.bottom
                width: parent.width
                model: treeModel
            }
        }

        CTreeModel {
            id: treeModel
            objectName: "mapModel"
            onClickedItem: (index, item) => dialog.itemSelected(index, item)
            onClickedItemButton: (index, item) => dialog.clickedItemButton(index, item)
        }
    }
}
