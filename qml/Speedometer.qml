import QtQuick
import QtQuick.Controls.Material
import com.veltrope.vt
import "Utils.js" as Utils

// A speedometer: the needle over a scale from 0 to its top, the arc of
// recent speeds, and the caption below the middle.
CSpeedometer {
    id: speedometer

    width: 100
    height: 100

    function updated_range() {
        rangeArc.requestPaint();
    }

    CircularGauge {
        id: gauge
        objectName: "gauge"
        anchors.fill: parent
        minimumValue: 0
        maximumValue: speedometer.topSpeed
        value: speedometer.value
        tickmarkStepSize: speedometer.majorStepSize
        labelStepSize: speedometer.stepSize
        foreground: Item {
            Rectangle {
                anchors.centerIn: parent
                width: gauge.outerRadius * 0.2
                height: width
                radius: width / 2
                color: "#FF8090B0"
            }
            Text {
                objectName: "title"
                x: (parent.width - width) / 2
                y: parent.height / 2 + gauge.outerRadius * 0.4
                width: gauge.outerRadius * 0.8
                height: gauge.outerRadius * 0.25
                text: speedometer.title
                textFormat: Text.PlainText
                color: "white"
                font.family: "Roboto"
                font.bold: true
                font.pointSize: 20
                minimumPointSize: 5
                fontSizeMode: Text.Fit
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }

    Canvas {
        id: rangeArc
        objectName: "rangeArc"
        anchors.fill: parent
        visible: speedometer.maxValue > 0
        onPaint: {
            const context = getContext("2d");
            context.reset();
            context.strokeStyle = speedometer.Material.accent;
            context.lineWidth = gauge.outerRadius * 0.02;
            context.beginPath();
            context.arc(width / 2, height / 2, gauge.outerRadius * 0.99,
                Utils.painterAngle(gauge.valueToAngle(speedometer.minValue)),
                Utils.painterAngle(gauge.valueToAngle(speedometer.maxValue)), false);
            context.stroke();
        }
    }
}
