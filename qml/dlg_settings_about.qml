import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import com.veltrope.vt

// The About box: the program, its version and build, and the maker's site.
CDlg_settings_about {
    id: dialog

    anchors.fill: parent

    VTDialogFixedSize {
        title: "About"
        showAcceptButton: false
        showRejectButton: false
        showCloseButton: true

        ColumnLayout {
            width: Math.max(implicitWidth, 300)
            spacing: 6

            Image {
                Layout.alignment: Qt.AlignHCenter
                source: "qrc:/appicon.png"
                sourceSize.width: 60
                sourceSize.height: 60
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "Ostrel"
                font.bold: true
            }
            Label {
                objectName: "versionLabel"
                Layout.alignment: Qt.AlignHCenter
                text: "Version " + dialog.version
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: dialog.kit
                color: "grey"
                font.pointSize: 10
            }
            Button {
                objectName: "siteLink"
                Layout.alignment: Qt.AlignHCenter
                flat: true
                text: dialog.webSite
                onClicked: dialog.clickLink(dialog.webSite)
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "Charts and instruments for the water."
                font.pointSize: 10
            }
        }
    }
}
