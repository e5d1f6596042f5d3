import QtQuick
import com.veltrope.vt

// A round gauge: a needle turned to its value over tick marks and labels
// along the rim. Angles are degrees clockwise from the top; the values from
// the minimum to the maximum spread from minimumValueAngle to
// maximumValueAngle. Its parts are components a gauge may replace; the
// tick marks and labels are laid out by CircularTickmarkLabel.
Item {
    id: gauge

    property alias minimumValue: range.minimumValue
    property alias maximumValue: range.maximumValue
    property alias value: range.value
    property alias stepSize: range.stepSize

    readonly property real outerRadius: Math.min(width, height) / 2
    property real minimumValueAngle: -145
    property real maximumValueAngle: 145
    // The needle's angle for the value, bounded to the range.
    readonly property real needleAngle: valueToAngle(range.value)

    property real tickmarkStepSize: 10
    property real tickmarkInset: 0
    property int minorTickmarkCount: 4
    property real minorTickmarkInset: 0
    // 0: no labels.
    property real labelStepSize: tickmarkStepSize
    property real labelInset: outerRadius * 0.19

    property Component gaugeBackground: Rectangle {
        width: gauge.outerRadius * 2
        height: width
        radius: gauge.outerRadius
        color: "#60000000"
    }
    property Component tickmark: Rectangle {
        objectName: "tickmark"
        width: gauge.outerRadius * 0.02
        height: gauge.outerRadius * 0.06
        antialiasing: true
        color: "#c8c8c8"
    }
    property Component minorTickmark: Rectangle {
        objectName: "minorTickmark"
        width: gauge.outerRadius * 0.01
        height: gauge.outerRadius * 0.03
        antialiasing: true
        color: "#c8c8c8"
    }
    property Component tickmarkLabel: Text {
        objectName: "tickmarkLabel"
        text: parent ? parent.text : ""
        textFormat: Text.PlainText
        font.pixelSize: Math.max(6, gauge.outerRadius * 0.12)
        color: "#c8c8c8"
    }
    property Component needle: Rectangle {
        width: gauge.outerRadius * 0.08
        height: gauge.outerRadius * 0.8
        radius: width / 2
        antialiasing: true
        color: "white"
    }
    property Component foreground: null

    function valueToAngle(v) {
        const span = range.maximumValue - range.minimumValue;
        if (!(span > 0))
            return minimumValueAngle;
        return (v - range.minimumValue) / span * (maximumValueAngle - minimumValueAngle) + minimumValueAngle;
    }

    RangeModel {
        id: range
        minimumValue: 0
        maximumValue: 100
        stepSize: 0
        value: minimumValue
    }

    Loader {
        anchors.centerIn: parent
        sourceComponent: gauge.gaugeBackground
    }

    CircularTickmarkLabel {
        anchors.fill: parent
        gauge: gauge
    }

    Loader {
        id: needleLoader
        objectName: "needle"
        x: gauge.width / 2 - width / 2
        y: gauge.height / 2 - height
        sourceComponent: gauge.needle
        transform: Rotation {
            origin.x: needleLoader.width / 2
            origin.y: needleLoader.height
            angle: gauge.needleAngle
        }
    }

    Loader {
        anchors.fill: parent
        sourceComponent: gauge.foreground
    }
}
