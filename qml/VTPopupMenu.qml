import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import com.veltrope.vt 1.0

// A menu shown as a pop-up at this item's place: built, once complete, from
// the entries the program put into the model. Closing it, chosen or not,
// closes the pop-up. The menu and its submenus keep clear of the window's
// edges, shadow and all: moved in, flipped to the other side, or shrunk
// and scrolled when the window is too small.
CVTPopupMenu {
    id: root

    // Appearance codes of the entries.
    readonly property int green: 1
    readonly property int caution: 2
    readonly property int disabled: 3
    readonly property int hidden: 4
    readonly property int current: 5
    readonly property int separator: 6
    // Room left between a menu and the window's edges.
    readonly property real edgeClearance: 8
    // Roles of the model.
    readonly property int textRole: 256
    readonly property int iconRole: 258
    readonly property int appearanceRole: 262

    // The index of the entry chosen, run once the menu has closed: the menu
    // hands the keyboard focus back as it closes, which would take it from a
    // dialog the entry opens.
    property var chosenIndex: null

    // The entries, handed over by the program before completion.
    CTreeModel {}

    // A menu's entries. They scroll once they need more than the room
    // between the menu's margins (the style's list compares them with the
    // whole window, and a menu shrunk to that room would cut its last ones).
    component EntryList: ListView {
        required property Menu owner
        implicitHeight: contentHeight
        model: owner.contentModel
        interactive: Window.window !== null
            && contentHeight + owner.topPadding + owner.bottomPadding
               > Window.window.height - owner.topMargin - owner.bottomMargin
        clip: true
        currentIndex: owner.currentIndex
        ScrollIndicator.vertical: ScrollIndicator {}
    }

    Menu {
        id: menu
        objectName: "popupMenu"
        visible: true
        cascade: true
        focus: true
        margins: root.edgeClearance
        contentItem: EntryList { owner: menu }
        onClosed: {
            if (root.chosenIndex !== null)
                root.itemTriggered(root.chosenIndex)
            root.closeMenu()
        }
    }

    Component {
        id: submenuComponent
        Menu {
            id: submenu
            cascade: true
            margins: root.edgeClearance
            contentItem: EntryList { owner: submenu }
        }
    }

    Component {
        id: separatorComponent
        MenuSeparator {}
    }

    Component {
        id: entryComponent
        MenuItem {
            id: entry
            property var modelIndex
            property int appearance: 0
            topPadding: root.itemPadding
            bottomPadding: root.itemPadding
            enabled: appearance !== root.disabled
            highlighted: appearance === root.current
            font.bold: appearance === root.current
            icon.color: "grey"
            onTriggered: root.chosenIndex = modelIndex
            Component.onCompleted: {
                if (appearance === root.green)
                    Material.foreground = Material.color(Material.Green)
                else if (appearance === root.caution)
                    Material.foreground = Material.color(Material.DeepOrange)
            }

            // The current choice keeps a mark of its own: the menu takes
            // the highlight away as the pointer passes over the entries.
            Rectangle {
                objectName: "currentMark"
                visible: entry.appearance === root.current
                width: 4
                height: entry.height
                color: entry.Material.accent
            }

            // The right and the task button choose too.
            TapHandler {
                acceptedButtons: Qt.RightButton | Qt.TaskButton
                onTapped: entry.triggered()
            }
        }
    }

    // Adds the rows below the model's index to the menu, row by row.
    function build(parentMenu, parentIndex) {
        const model = root.model
        for (let row = 0; row < model.rowCount(parentIndex); ++row) {
            const index = model.index(row, 0, parentIndex)
            const text = model.data(index, root.textRole)
            const icon = model.data(index, root.iconRole)
            const appearance = model.data(index, root.appearanceRole)
            if (model.rowCount(index) > 0) {
                const submenu = submenuComponent.createObject(parentMenu, { title: text })
                parentMenu.addMenu(submenu)
                const title = parentMenu.itemAt(parentMenu.count - 1)
                title.topPadding = Qt.binding(() => root.itemPadding)
                title.bottomPadding = Qt.binding(() => root.itemPadding)
                title.icon.source = icon
                title.icon.color = "grey"
                build(submenu, index)
            } else if (appearance === root.separator) {
                parentMenu.addItem(separatorComponent.createObject(parentMenu.contentItem))
            } else if (appearance !== root.hidden) {
                const item = entryComponent.createObject(parentMenu.contentItem,
                    { text: text, modelIndex: index, appearance: appearance })
                item.icon.source = icon
                parentMenu.addItem(item)
            }
        }
    }

    // The model's root: the invalid index.
    Component.onCompleted: build(menu, model.index(-1, -1))
}
