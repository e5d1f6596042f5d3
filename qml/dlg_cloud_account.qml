import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import com.veltrope.vt

// The cloud account: who is signed in (and whether the service accepted
// the password), "Sign In" while nobody is, and "Sign Out", which forgets
// the password on this device.
CDlg_cloud_account {
    id: dialog

    anchors.fill: parent

    VTDialogFixedSize {
        title: "Cloud Account"
        showAcceptButton: false
        showRejectButton: false
        showCloseButton: true

        ColumnLayout {
            width: Math.max(implicitWidth, 300)
            spacing: 8

            Label {
                objectName: "identityLabel"
                Layout.alignment: Qt.AlignHCenter
                font.bold: true
                text: dialog.identity !== "" ? dialog.identity : "No account yet"
            }
            Label {
                objectName: "stateLabel"
                Layout.alignment: Qt.AlignHCenter
                text: dialog.stateText
            }
            Button {
                objectName: "signInButton"
                Layout.alignment: Qt.AlignHCenter
                visible: !dialog.signedIn
                text: "Sign In"
                onClicked: dialog.signIn()
            }
            Button {
                objectName: "signOutButton"
                Layout.alignment: Qt.AlignHCenter
                enabled: dialog.signedIn
                text: "Sign Out"
                onClicked: dialog.signOut()
            }
        }
    }
}
