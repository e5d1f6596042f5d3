import QtQuick
import com.veltrope.vt

// A page of display items. The main window shows the current page in one
// of two of these and slides between them.
CDisplayViewPage {
    id: page

    // The page's on-screen controls (its buttons) show and fade with these.
    property bool interactive_controls_visible: true
    property real interactive_control_opacity: 1.0

    clip: true
}
