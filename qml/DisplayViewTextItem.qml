import QtQuick
import QtQuick.Controls.Material
import com.veltrope.vt

// A display item showing a title and a value.
CTextViewAdaptor {
    id: item

    width: 100
    height: 100
    clip: true

    Rectangle {
        anchors.fill: parent
        radius: Math.min(10, item.height / 10)
        color: item.Material.background
        opacity: 0.5
    }

    Text {
        id: titleText
        x: 8
        y: Math.min(8, item.height * 0.1)
        width: item.width - 16
        height: Math.min(25, item.height / 6)
        text: item.placed ? item.title : ""
        textFormat: Text.PlainText
        color: item.Material.foreground
        font.family: "Roboto"
        font.pointSize: 20
        minimumPointSize: 5
        fontSizeMode: Text.Fit
    }

    Text {
        x: 8
        y: titleText.y
        width: item.width - 16
        height: item.height
        text: item.placed ? item.value : ""
        textFormat: Text.PlainText
        color: item.Material.foreground
        font.family: "Roboto"
        font.bold: true
        font.pointSize: 300
        minimumPointSize: 10
        fontSizeMode: Text.Fit
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    // The item's menu: a right or task button press (accepted only when the
    // menu has entries) or a long press on a touch screen.
    MouseArea {
        anchors.fill: parent
        enabled: item.interactive
        acceptedButtons: Qt.RightButton | Qt.TaskButton
        onPressed: mouse => mouse.accepted = item.onRightClick(mouse.x, mouse.y)
    }
    TapHandler {
        enabled: item.interactive
        acceptedDevices: PointerDevice.TouchScreen
        onLongPressed: item.onRightClick(point.position.x, point.position.y)
    }
}
