import QtQuick
import QtQuick.Controls.Material
import com.veltrope.vt

// A wind dial: the needle on a rose turned so that the axis points up, the
// arc of recent directions, the wind speed, and the boat and the mast on
// the rose (a blob in the middle while neither shows).
CWindDial {
    id: dial

    width: 100
    height: 100

    readonly property real radius: Math.min(width, height) / 2
    readonly property color markerFill: "#FF8090B0"

    function updated_range() {
        rangeArc.requestPaint();
    }

    Rectangle {
        anchors.centerIn: parent
        width: dial.radius * 2
        height: width
        radius: dial.radius
        color: "#60000000"
    }

    Canvas {
        id: rangeArc
        objectName: "rangeArc"
        anchors.fill: parent
        visible: dial.range_max > dial.range_min
        onPaint: {
            const context = getContext("2d");
            context.reset();
            context.strokeStyle = dial.Material.accent;
            context.lineWidth = dial.radius * 0.08;
            context.beginPath();
            context.arc(width / 2, height / 2, dial.radius * 0.95, dial.range_min, dial.range_max, false);
            context.stroke();
        }
    }

    CircularGauge {
        id: gauge
        objectName: "gauge"
        anchors.fill: parent
        minimumValue: 0
        maximumValue: 359.99
        value: dial.value
        minimumValueAngle: -dial.axis
        maximumValueAngle: minimumValueAngle + 360
        tickmarkStepSize: 30
        labelStepSize: 30
        minorTickmarkCount: 5
        gaugeBackground: null
        foreground: null
        needle: Rectangle {
            width: dial.radius * 0.06
            height: dial.radius * 0.8
            radius: width / 2
            antialiasing: true
            color: dial.Material.accent
        }
    }

    Text {
        objectName: "title"
        x: 8
        y: dial.height / 2 - dial.radius * 0.62
        width: dial.width - 16
        height: dial.radius * 0.2
        text: dial.title
        textFormat: Text.PlainText
        color: "white"
        font.family: "Roboto"
        font.bold: true
        font.pointSize: 20
        minimumPointSize: 5
        fontSizeMode: Text.Fit
        horizontalAlignment: Text.AlignHCenter
    }

    Text {
        objectName: "speed"
        x: 8
        y: dial.height / 2 + dial.radius * 0.2
        width: dial.width - 16
        height: dial.radius * 0.5
        text: dial.speed
        textFormat: Text.PlainText
        color: "white"
        font.family: "Roboto"
        font.bold: true
        font.pointSize: 300
        minimumPointSize: 10
        fontSizeMode: Text.Fit
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignTop
    }

    // A teardrop pointing to the stern of the mast.
    Canvas {
        objectName: "mast"
        anchors.fill: parent
        visible: dial.mast < 900
        rotation: visible ? dial.mast : 0
        onPaint: {
            const context = getContext("2d");
            const r = dial.radius / 10;
            context.reset();
            context.beginPath();
            context.arc(width / 2, height / 2, r, 2.8018, 0.3398, false);
            context.lineTo(width / 2, height / 2 + 3 * r);
            context.closePath();
            context.fillStyle = dial.markerFill;
            context.fill();
            context.strokeStyle = "white";
            context.lineWidth = 3;
            context.stroke();
        }
    }

    // A boat seen from above, bow up.
    Canvas {
        objectName: "boat"
        anchors.fill: parent
        visible: dial.boat < 900
        rotation: visible ? dial.boat : 0
        onPaint: {
            const context = getContext("2d");
            const b = dial.radius * 0.07;
            const x = width / 2;
            const y = height / 2;
            context.reset();
            context.beginPath();
            context.moveTo(x, y - 3 * b);
            context.lineTo(x + b, y);
            context.lineTo(x + b, y + 2 * b);
            context.lineTo(x - b, y + 2 * b);
            context.lineTo(x - b, y);
            context.closePath();
            context.fillStyle = dial.markerFill;
            context.fill();
            context.strokeStyle = "white";
            context.lineWidth = 3;
            context.stroke();
        }
    }

    Rectangle {
        anchors.centerIn: parent
        width: dial.radius * 0.2
        height: width
        radius: width / 2
        color: dial.markerFill
        visible: dial.mast >= 900 && dial.boat >= 900
    }
}
