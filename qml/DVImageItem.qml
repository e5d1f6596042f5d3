import QtQuick
import QtQuick.Controls.Material
import com.veltrope.vt

// A picture item: its picture, or the theme's texture without one.
CImageItem {
    id: item

    width: 100
    height: 100
    clip: true

    Image {
        objectName: "picture"
        anchors.fill: parent
        source: item.imageSource.toString() !== "" ? item.imageSource
              : item.Material.theme === Material.Light ? "qrc:/databackground_320.png" : "qrc:/dark_brushed_metal.jpg"
        fillMode: item.fill ? Image.PreserveAspectCrop : Image.PreserveAspectFit
        cache: false
        asynchronous: false
    }
}
