import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import com.veltrope.vt

// Signing in to the cloud account: the account name, the hidden password
// and whether to keep it on this device. "Sign In" (or Return) once both
// are filled; only then are the three written. Return in the account
// field moves to the password until both are. Back, Escape and "Cancel"
// answer that the user did not sign in.
CDlg_cloud_sign_in {
    id: dialog

    anchors.fill: parent

    readonly property bool filled: accountField.text.trim() !== "" && passwordField.text !== ""

    function signIn() {
        if (filled)
            frame.accept()
    }

    VTDialogFixedSize {
        id: frame
        title: "Cloud Account"
        showAcceptButton: false
        defaultButton: signInButton

        onAccepted: {
            dialog.identity = accountField.text.trim()
            dialog.credential = passwordField.text
            dialog.remember = rememberBox.checked
        }

        GridLayout {
            columns: 2
            columnSpacing: 10
            rowSpacing: 8
            width: Math.max(implicitWidth, 320)

            Label { text: "Account" }
            TextField {
                id: accountField
                objectName: "accountField"
                Layout.fillWidth: true
                focus: dialog.identity === ""
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                text: dialog.identity
                Keys.onReturnPressed: (event) => accountField.moveToPassword(event)
                Keys.onEnterPressed: (event) => accountField.moveToPassword(event)
                function moveToPassword(event) {
                    if (dialog.filled)
                        event.accepted = false
                    else
                        passwordField.forceActiveFocus()
                }
            }
            Label { text: "Password" }
            TextField {
                id: passwordField
                objectName: "passwordField"
                Layout.fillWidth: true
                focus: dialog.identity !== ""
                echoMode: TextInput.Password
                inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
            }
            CheckBox {
                id: rememberBox
                objectName: "rememberBox"
                Layout.columnSpan: 2
                checked: false
                text: "Remember password on this device"
            }
        }

        footer: [
            Button {
                objectName: "cancelButton"
                flat: true
                text: "Cancel"
                onClicked: frame.reject()
            },
            Button {
                id: signInButton
                objectName: "signInButton"
                flat: true
                highlighted: true
                enabled: dialog.filled
                text: "Sign In"
                onClicked: dialog.signIn()
            }
        ]
    }
}
