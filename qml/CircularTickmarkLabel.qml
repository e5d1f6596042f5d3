import QtQuick
import "Utils.js" as Utils

// The tick marks, minor tick marks and labels of a CircularGauge, each made
// from the gauge's component and laid out along its rim. A mark hangs from
// the rim towards the centre, turned to its value's angle; a label is
// centred on the circle of the label inset. The Loader of a label holds its
// `value` and `text`, which the label component shows.
Item {
    id: marks

    property Item gauge

    readonly property real centreX: width / 2
    readonly property real centreY: height / 2
    readonly property real span: gauge.maximumValue - gauge.minimumValue
    readonly property real minorStep: gauge.tickmarkStepSize / (gauge.minorTickmarkCount + 1)

    // How many values from the minimum, `step` apart, fit in the range.
    function countOf(step) {
        return step > 0 && span >= 0 ? Math.floor(span / step + 1e-6) + 1 : 0;
    }

    Repeater {
        model: marks.countOf(marks.gauge.tickmarkStepSize)
        Loader {
            id: major
            required property int index
            sourceComponent: marks.gauge.tickmark
            x: marks.centreX - width / 2
            y: marks.centreY - marks.gauge.outerRadius + marks.gauge.tickmarkInset
            transform: Rotation {
                origin.x: major.width / 2
                origin.y: marks.gauge.outerRadius - marks.gauge.tickmarkInset
                angle: marks.gauge.valueToAngle(marks.gauge.minimumValue + major.index * marks.gauge.tickmarkStepSize)
            }
        }
    }

    // Every minor step from the minimum but those on a major mark.
    Repeater {
        model: marks.gauge.minorTickmarkCount > 0 ? marks.countOf(marks.minorStep) : 0
        Loader {
            id: minor
            required property int index
            active: index % (marks.gauge.minorTickmarkCount + 1) !== 0
            sourceComponent: marks.gauge.minorTickmark
            x: marks.centreX - width / 2
            y: marks.centreY - marks.gauge.outerRadius + marks.gauge.minorTickmarkInset
            transform: Rotation {
                origin.x: minor.width / 2
                origin.y: marks.gauge.outerRadius - marks.gauge.minorTickmarkInset
                angle: marks.gauge.valueToAngle(marks.gauge.minimumValue + minor.index * marks.minorStep)
            }
        }
    }

    Repeater {
        model: marks.countOf(marks.gauge.labelStepSize)
        Loader {
            id: label
            required property int index
            readonly property real value: marks.gauge.minimumValue + index * marks.gauge.labelStepSize
            // Rounded to thousandths, so that sums of steps read as typed.
            readonly property string text: String(Math.round(value * 1000) / 1000)
            readonly property var at: Utils.pointOnCircle(marks.centreX, marks.centreY,
                marks.gauge.outerRadius - marks.gauge.labelInset, marks.gauge.valueToAngle(value))
            sourceComponent: marks.gauge.tickmarkLabel
            x: at.x - width / 2
            y: at.y - height / 2
        }
    }
}
