import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import com.veltrope.vt

// The tree of the program's dialogs over a CTreeModel: one row per visible
// node with its expander, check box, icon, texts and button. Clicks and keys
// are reported to the model (onExpanded, onCheckedItem, onToggleCheckstate)
// or emitted as its signals (clickedItem, doubleClickedItem,
// rightClickedItem, clickedItemButton), always with indexes of the model;
// the model asks back through expandItem, setCurrentItem and scrollToTop.
TreeViewTemplate {
    id: treeView

    objectName: "MyTreeView"
    reuseItems: false
    clip: true
    focus: true
    flickableDirection: Flickable.VerticalFlick

    LoggingCategory {
        id: debugLog
        name: "ostrel.debug"
        defaultLogLevel: LoggingCategory.Info
    }

    readonly property QtObject treeModel: typeof model === "object" ? model : null
    readonly property bool scrolling: contentHeight > height
    readonly property color foregroundSelected: Material.foreground
    readonly property color backgroundSelected: Qt.tint(Material.background, "#20008000")

    styleHints.indent: 20
    styleHints.columnPadding: 20
    styleHints.foregroundOdd: Material.foreground
    styleHints.foregroundEven: Material.foreground
    styleHints.foregroundCurrent: Material.foreground
    styleHints.backgroundOdd: Material.background
    styleHints.backgroundEven: Qt.tint(Material.background, "#10808080")
    styleHints.backgroundCurrent: Qt.tint(Material.background, "#20004080")
    styleHints.overlay: Qt.rgba(0, 0, 0, 0.5)
    styleHints.overlayHovered: "transparent"
    styleHints.indicator: "black"
    styleHints.indicatorHovered: "transparent"

    ScrollBar.vertical: ScrollBar {
        objectName: "treeScrollBar"
        visible: treeView.scrolling
        active: treeView.scrolling
    }

    onWidthChanged: forceLayout()
    onHeightChanged: forceLayout()

    // The index in the model of a cell.
    function sourceIndex(col, row) {
        return mapToModel(viewIndex(col, row))
    }

    // The lowest content position: 150 pixels below the last row, or the
    // top while the rows fit the view.
    function bottomContentY() {
        return contentHeight <= height ? 0 : Math.max(0, 150 + contentHeight - height)
    }

    Keys.onPressed: function (event) {
        const current = currentIndex
        switch (event.key) {
        case Qt.Key_Return:
        case Qt.Key_Enter:
            event.accepted = true
            if (event.isAutoRepeat || !current.valid)
                return
            if (!hasChildren(current.row))
                treeModel.clickedItem(currentModelIndex, treeView)
            else if (!isExpanded(current.row)) {
                expand(current.row)
                treeModel.onExpanded(currentModelIndex, true)
            }
            break
        case Qt.Key_Space:
            event.accepted = true
            if (!event.isAutoRepeat && current.valid)
                treeModel.onToggleCheckstate(currentModelIndex)
            break
        case Qt.Key_PageDown:
            event.accepted = true
            contentY = Math.max(0, Math.min(contentY + height - 40, bottomContentY()))
            break
        case Qt.Key_PageUp:
            event.accepted = true
            contentY = Math.max(0, contentY - (height - 30))
            break
        case Qt.Key_Home:
            event.accepted = true
            contentY = 0
            break
        case Qt.Key_End:
            event.accepted = true
            contentY = bottomContentY()
            break
        }
    }

    Connections {
        target: treeView.treeModel
        ignoreUnknownSignals: true

        function onExpandItem(idx) {
            treeView.expand(treeView.mapFromModel(idx).row)
        }

        function onSetCurrentItem(idx) {
            console.log(debugLog, "currentModelIndex: " + idx)
            treeView.currentModelIndex = idx
        }

        function onScrollToTop() {
            treeView.contentY = 0
        }
    }

    delegate: ItemDelegate {
        id: rowItem

        required property var model
        required property int row
        required property int column
        readonly property bool hasChildren: TreeViewTemplate.hasChildren
        readonly property bool isExpanded: TreeViewTemplate.isExpanded
        readonly property int depth: TreeViewTemplate.depth
        readonly property bool isCurrent: treeView.currentIndex.valid && treeView.currentIndex.row === row
        readonly property real extraPadding: treeView.treeModel && treeView.treeModel.extraPadding
                                             ? treeView.treeModel.extraPadding : 0

        implicitWidth: treeView.width > 0 ? treeView.width : 1000
        implicitHeight: 6 + mainText.paintedHeight + (subText.visible ? subText.paintedHeight : 0) + extraPadding
        padding: 0
        focusPolicy: Qt.NoFocus

        function makeCurrent() {
            treeView.forceActiveFocus()
            treeView.currentIndex = treeView.viewIndex(column, row)
        }

        function rightClick() {
            makeCurrent()
            treeView.treeModel.rightClickedItem(treeView.sourceIndex(column, row), content)
        }

        background: Rectangle {
            color: model.appearance === 5 ? treeView.backgroundSelected : treeView.Material.background
            border.width: treeView.activeFocus && rowItem.isCurrent ? 2 : 0
            border.color: treeView.Material.accent
        }

        onClicked: {
            makeCurrent()
            if (hasChildren) {
                console.log(debugLog, "onClicked: toggleExpanded row: " + row)
                treeView.toggleExpanded(row)
                treeView.treeModel.onExpanded(treeView.sourceIndex(column, row), treeView.isExpanded(row))
            } else {
                treeView.treeModel.clickedItem(treeView.sourceIndex(column, row), content)
            }
        }
        onDoubleClicked: treeView.treeModel.doubleClickedItem(treeView.sourceIndex(column, row), content)
        onPressAndHold: rightClick()

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.RightButton
            onClicked: rowItem.rightClick()
        }

        // Check boxes and buttons are made only for the rows that show
        // them: a long list is mostly plain leaves.
        Loader {
            id: expander

            active: rowItem.hasChildren
            x: rowItem.depth * treeView.styleHints.indent
            width: 28
            height: rowItem.height
            sourceComponent: Button {
                objectName: "expander"
                flat: true
                focusPolicy: Qt.NoFocus
                leftPadding: 5
                rightPadding: 5
                icon.source: rowItem.isExpanded ? "qrc:/triangleDown.svg" : "qrc:/triangleFwd.svg"
                icon.width: 18
                icon.height: 18
                onClicked: {
                    treeView.toggleExpanded(rowItem.row)
                    treeView.treeModel.onExpanded(treeView.sourceIndex(rowItem.column, rowItem.row),
                                                  treeView.isExpanded(rowItem.row))
                }
            }
        }

        RowLayout {
            id: content

            objectName: "rowContent"
            x: expander.x + expander.width + 5
            width: rowItem.width - x
            anchors.verticalCenter: parent.verticalCenter
            spacing: 5

            Loader {
                active: rowItem.model.checkbox
                visible: active
                sourceComponent: CheckBox {
                    objectName: "rowCheckBox"
                    focusPolicy: Qt.NoFocus
                    tristate: true
                    checkState: rowItem.model.checkedState
                    indicator.width: 20
                    indicator.height: 20
                    nextCheckState: function () {
                        return checkState === Qt.Checked ? Qt.Unchecked : Qt.Checked
                    }
                    onClicked: {
                        treeView.treeModel.onCheckedItem(treeView.sourceIndex(rowItem.column, rowItem.row), checkState)
                        checkState = Qt.binding(function () { return rowItem.model.checkedState })
                    }
                }
            }

            Image {
                visible: model.icon !== ""
                source: model.icon
                sourceSize.width: 16
                sourceSize.height: 16
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0

                Text {
                    id: mainText

                    Layout.fillWidth: true
                    text: model.text
                    font.pixelSize: 15
                    color: treeView.Material.foreground
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                }

                Text {
                    id: subText

                    Layout.fillWidth: true
                    Layout.leftMargin: 8
                    visible: text !== ""
                    text: model.subtext
                    font.pixelSize: mainText.font.pixelSize * 0.7
                    color: treeView.Material.foreground
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                }
            }

            Loader {
                active: rowItem.model.button !== ""
                visible: active
                Layout.preferredWidth: 40
                Layout.rightMargin: 6
                sourceComponent: Button {
                    objectName: "rowButton"
                    flat: true
                    focusPolicy: Qt.NoFocus
                    background: null
                    icon.source: rowItem.model.button
                    icon.color: "transparent" // the icon's own colours, not the style's tint
                    onClicked: {
                        rowItem.makeCurrent()
                        treeView.treeModel.clickedItemButton(treeView.sourceIndex(rowItem.column, rowItem.row), this)
                    }
                }
            }

            Item {
                visible: treeView.scrolling
                Layout.preferredWidth: 10
            }
        }
    }
}
