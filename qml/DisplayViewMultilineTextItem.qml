import QtQuick
import QtQuick.Controls.Material
import com.veltrope.vt

// A display item showing a value of several lines and no title.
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
        x: 8
        y: 8
        width: item.width - 16
        height: item.height - 8
        text: item.placed ? item.value : ""
        textFormat: Text.PlainText
        // As the notes area: a word longer than any line wraps anywhere,
        // since wrapping at words takes the square of its length.
        wrapMode: /\S{1000}/.test(text) ? Text.WrapAnywhere : Text.Wrap
        color: item.Material.foreground
        font.family: "Roboto"
        font.bold: true
        font.pointSize: 44
        minimumPointSize: 10
        fontSizeMode: Text.HorizontalFit
    }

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
